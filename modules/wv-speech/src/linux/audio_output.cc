#include "audio_output.h"

#include "audio_devices.h"

namespace speech {

std::unique_ptr<AudioOutput> OpenAudioOutput(unsigned sampleRate, std::string* error) {
  std::string pulseError;
  if (auto output = OpenPulseOutput(sampleRate, &pulseError)) return output;
  std::string alsaError;
  if (auto output = OpenAlsaOutput(sampleRate, &alsaError)) return output;
  *error = "PulseAudio: " + pulseError + "; ALSA: " + alsaError;
  return nullptr;
}

}  // namespace speech
