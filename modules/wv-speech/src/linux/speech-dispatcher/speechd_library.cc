#include "src/linux/speech-dispatcher/speechd_library.h"

#include <wv/immortal.h>
#include <wv/posix/library.h>

namespace speech {

// Never closed: libspeechd brings GLib into the process, which cannot be
// unloaded safely.
const SpeechdLibrary* Speechd(std::string* error) {
  static const wv::Immortal<wv::RuntimeLibrary<SpeechdLibrary>> library(
      "libspeechd.so.2", [](wv::DynamicLibrary& library, SpeechdLibrary& l) {
        library.Find("spd_get_default_address", &l.getDefaultAddress);
        library.Find("SPDConnectionAddress__free", &l.freeAddress);
        library.Find("spd_open2", &l.open);
        library.Find("spd_close", &l.close);
        library.Find("spd_get_client_id", &l.getClientId);
        library.Find("spd_say", &l.say);
        library.Find("spd_cancel", &l.cancel);
        library.Find("spd_set_data_mode", &l.setDataMode);
        library.Find("spd_set_notification_on", &l.setNotificationOn);
        library.Find("spd_set_voice_rate", &l.setVoiceRate);
        library.Find("spd_set_output_module", &l.setOutputModule);
        library.Find("spd_set_synthesis_voice", &l.setSynthesisVoice);
        library.Find("spd_execute_command_with_reply", &l.executeCommandWithReply);
      });
  return library->Get(error);
}

}  // namespace speech
