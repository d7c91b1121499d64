#include "src/linux/espeak-ng/espeak_library.h"

#include <wv/immortal.h>
#include <wv/posix/library.h>

#include <optional>

namespace speech {
namespace {

// How much audio espeak-ng synthesizes before each callback: little, so that
// the first samples reach the device soon after the synthesis starts.
constexpr int kCallbackMilliseconds = 10;

// The sink of the synthesis running now: espeak-ng calls back on the thread
// that synthesizes, inside espeak_Synth, and one thread does at a time.
SampleSink* activeSink = nullptr;

// espeak-ng's entry points: those of its one initialisation, and those of
// the library it then gives.
struct EspeakSymbols {
  espeak::InitializeFunction initialize;
  espeak::SetSynthCallbackFunction setSynthCallback;
  EspeakLibrary::Entries entries;
};

void BindEspeak(wv::DynamicLibrary& library, EspeakSymbols& l) {
  library.Find("espeak_Initialize", &l.initialize);
  library.Find("espeak_SetSynthCallback", &l.setSynthCallback);
  library.Find("espeak_Synth", &l.entries.synth);
  library.Find("espeak_SetParameter", &l.entries.setParameter);
  library.Find("espeak_ListVoices", &l.entries.listVoices);
  library.Find("espeak_SetVoiceByName", &l.entries.setVoiceByName);
}

// The library and its one initialisation, or why there is none. Never
// destroyed, so never closed: espeak-ng cannot be initialised again.
class LoadedEspeak {
 public:
  LoadedEspeak() {
    const EspeakSymbols* symbols = library_.Get(&error_);
    if (symbols == nullptr) return;
    // The path null: espeak-ng's own data folder. Without kDontExit a
    // missing data folder would end the process.
    const int sampleRate =
        symbols->initialize(espeak::AudioOutput::kSynchronous, kCallbackMilliseconds, nullptr,
                            espeak::kInitializeDontExit);
    if (sampleRate <= 0) {
      error_ = "espeak-ng could not be initialised (is espeak-ng-data installed?)";
      return;
    }
    symbols->setSynthCallback(&EspeakLibrary::Deliver);
    espeak_.emplace(symbols->entries, static_cast<unsigned>(sampleRate));
  }

  EspeakLibrary* Get(std::string* error) {
    if (!espeak_) *error = error_;
    return espeak_ ? &*espeak_ : nullptr;
  }

 private:
  const wv::RuntimeLibrary<EspeakSymbols> library_{"libespeak-ng.so.1", BindEspeak};
  std::optional<EspeakLibrary> espeak_;
  std::string error_;
};

}  // namespace

EspeakLibrary* EspeakLibrary::Open(std::string* error) {
  static wv::Immortal<LoadedEspeak> loaded;
  return loaded->Get(error);
}

const espeak::Voice* const* EspeakLibrary::ListVoices() { return entries_.listVoices(nullptr); }

bool EspeakLibrary::SetVoice(const std::string& identifier) {
  if (identifier == selectedVoice_) return true;
  if (entries_.setVoiceByName(identifier.c_str()) != espeak::Error::kOk) return false;
  selectedVoice_ = identifier;
  return true;
}

bool EspeakLibrary::SetRate(int wordsPerMinute) {
  return entries_.setParameter(espeak::Parameter::kRate, wordsPerMinute, 0) == espeak::Error::kOk;
}

espeak::Error EspeakLibrary::Synthesize(std::string_view text, SampleSink& sink) {
  activeSink = &sink;
  // The size counts the ending zero byte.
  const espeak::Error result =
      entries_.synth(text.data(), text.size() + 1, 0, espeak::PositionType::kCharacter, 0,
                     espeak::kCharsUtf8, nullptr, nullptr);
  activeSink = nullptr;
  return result;
}

int EspeakLibrary::Deliver(short* samples, int count, espeak::Event* events) {
  if (activeSink == nullptr) return 1;
  const bool goOn =
      activeSink->Take(samples, count > 0 ? static_cast<std::size_t>(count) : 0, events);
  return goOn ? 0 : 1;
}

}  // namespace speech
