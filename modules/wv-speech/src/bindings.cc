#include <node.h>
#include <wv/frame.h>
#include <wv/immortal.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "cpp/logger/logger.h"
#include "src/speech.h"
#include "src/text_limit.h"

namespace bindings {
namespace {

// The objects of one voice list. Their property names are made once for
// all of them, internalized: the form V8 keeps property names in, so none is
// looked up in its string table again.
class VoiceObjects {
 public:
  explicit VoiceObjects(v8::Isolate* isolate)
      : isolate_(isolate),
        context_(isolate->GetCurrentContext()),
        keys_{Internalized("name"), Internalized("lang"), Internalized("voiceURI"),
              Internalized("localService"), Internalized("registerIndex")} {}

  v8::Local<v8::Object> Make(const speech::VoiceData& voice) const {
    const v8::Local<v8::Value> values[] = {
        Text(voice.name), Text(voice.lang), Text(voice.voiceURI),
        v8::Boolean::New(isolate_, voice.localService),
        v8::Number::New(isolate_, static_cast<double>(voice.registerIndex))};
    static_assert(sizeof(values) == sizeof(keys_), "a value for each property name");
    v8::Local<v8::Object> object = v8::Object::New(isolate_);
    for (std::size_t i = 0; i < std::size(keys_); ++i) {
      // A new plain object takes each property; the answer is not examined.
      object->CreateDataProperty(context_, keys_[i], values[i]).FromMaybe(false);
    }
    return object;
  }

 private:
  v8::Local<v8::String> Internalized(const char* name) const {
    return v8::String::NewFromUtf8(isolate_, name, v8::NewStringType::kInternalized)
        .ToLocalChecked();
  }

  v8::Local<v8::String> Text(const std::string& text) const {
    return v8::String::NewFromUtf8(isolate_, text.data(), v8::NewStringType::kNormal,
                                   static_cast<int>(text.size()))
        .ToLocalChecked();
  }

  v8::Isolate* const isolate_;
  const v8::Local<v8::Context> context_;
  const v8::Local<v8::String> keys_[5];
};

// getVoices' objects for one voice list. Each voice's object is made once
// per list and never handed out; each call returns a new array of shallow
// copies of them, which callers may change freely. The values are strings,
// numbers and booleans, which cannot change, so the copies share them; a
// copy keeps its model's shape (the same properties in the same order, fast
// properties). A call so allocates the array and the objects, and not the
// ~1,000 strings (names and values) that objects made afresh from a list of
// 131 voices would take: those bring on a young-generation collection every
// few dozen calls.
//
// JavaScript thread of the one environment that loads this module. The
// handles are released when that environment ends, while its isolate still
// lives: after that, nothing may touch them (never destroyed, see
// wv/immortal.h, as v8::Global's destructor would reach into a V8 gone by
// then).
class VoiceCache {
 public:
  v8::Local<v8::Array> NewArray(v8::Isolate* isolate) {
    std::vector<speech::VoiceData> voices;
    const std::uint64_t generation = speech::GetVoices(generation_, &voices);
    if (generation != generation_) Rebuild(isolate, generation, voices);
    std::vector<v8::Local<v8::Value>> copies;
    copies.reserve(models_.size());
    for (const v8::Global<v8::Object>& model : models_) {
      copies.push_back(model.Get(isolate)->Clone());
    }
    return v8::Array::New(isolate, copies.data(), copies.size());
  }

 private:
  void Rebuild(v8::Isolate* isolate, std::uint64_t generation,
               const std::vector<speech::VoiceData>& voices) {
    ReleaseWithEnvironment(isolate);
    models_.clear();
    models_.reserve(voices.size());
    v8::HandleScope scope(isolate);
    const VoiceObjects objects(isolate);
    for (const speech::VoiceData& voice : voices) {
      v8::HandleScope voiceScope(isolate);
      models_.emplace_back(isolate, objects.Make(voice));
    }
    generation_ = generation;
  }

  void ReleaseWithEnvironment(v8::Isolate* isolate) {
    if (releaseHooked_) return;
    node::AddEnvironmentCleanupHook(isolate, Release, this);
    releaseHooked_ = true;
  }

  static void Release(void* argument) {
    auto* cache = static_cast<VoiceCache*>(argument);
    cache->models_.clear();
    cache->generation_ = 0;
  }

  std::uint64_t generation_ = 0;
  std::vector<v8::Global<v8::Object>> models_;
  bool releaseHooked_ = false;
};

wv::Immortal<VoiceCache> voiceCache;

// The text is cut at its first U+0000, but its length is judged as given: a
// NUL must not let a text past the engine's limit, so an over-long text
// reaches the engine whole, which refuses it.
std::string SpokenText(v8::Local<v8::String> text) {
  if (static_cast<std::size_t>(text->Length()) > speech::kMaxTextUnits) {
    return wv::WellFormedUtf8(text);
  }
  return wv::ToUtf8String(text);
}

}  // namespace

void InitExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::HandleScope scope(info.GetIsolate());
  speech::Init();
}

void DeInitExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::HandleScope scope(info.GetIsolate());
  speech::DeInit();
}

void GetVoicesExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  info.GetReturnValue().Set(voiceCache->NewArray(isolate));
}

void WhenVoicesInExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  if (!wv::CheckArguments(info, 1, {wv::Expect::kFunction})) return;
  if (speech::WhenVoicesIn(info[0].As<v8::Function>())) return;
  wv::ThrowError(isolate, "Could not set up the notice of the voices on this event loop");
}

// Four arguments pass the count test; the fifth then reads as undefined and
// fails its own test.
void SpeakExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::HandleScope scope(info.GetIsolate());
  if (!wv::CheckArguments(info, 4,
                          {wv::Expect::kString, wv::Expect::kInteger, wv::Expect::kString,
                           wv::Expect::kFunction, wv::Expect::kInteger})) {
    return;
  }
  const std::string firstText = SpokenText(info[0].As<v8::String>());
  const long long firstInteger = wv::ToInteger(info[1]);
  const std::string secondText = wv::ToUtf8String(info[2]);
  const v8::Local<v8::Function> callback = info[3].As<v8::Function>();
  const long long secondInteger = wv::ToInteger(info[4]);
  speech::Speak(firstText, firstInteger, secondText, callback, secondInteger);
}

void CancelExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::HandleScope scope(info.GetIsolate());
  speech::Cancel();
}

void IsSpeakingExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::HandleScope scope(info.GetIsolate());
  info.GetReturnValue().Set(speech::IsSpeaking());
}

void AudioOutputStatusExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  const speech::AudioOutputStatus status = speech::ProbeAudioOutput();
  wv::ObjectBuilder object(isolate);
  object.Set("available", status.available)
      .Set("output", status.output)
      .Set("reason", status.reason);
  info.GetReturnValue().Set(object.object());
}

void Initialize(v8::Local<v8::Object> exports) {
  wv::InstallModule(exports,
                    {
                        {"attachLogger", logger::AttachLoggerExport},
                        {"init", InitExport},
                        {"deInit", DeInitExport},
                        {"getVoices", GetVoicesExport},
                        {"speak", SpeakExport},
                        {"cancel", CancelExport},
                        {"isSpeaking", IsSpeakingExport},
                        {"audioOutputStatus", AudioOutputStatusExport},
                    },
                    // promises.js waits for init()'s voices through it.
                    {{"whenVoicesIn", WhenVoicesInExport}});
}

}  // namespace bindings

NODE_MODULE(module_name, bindings::Initialize)
