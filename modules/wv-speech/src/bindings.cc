#include <wv/frame.h>

#include <string>
#include <vector>

#include "cpp/logger/logger.h"
#include "speech.h"

namespace bindings {
namespace {

v8::Local<v8::Object> VoiceObject(v8::Isolate* isolate, const speech::VoiceData& voice) {
  wv::ObjectBuilder object(isolate);
  object.Set("name", voice.name)
      .Set("lang", voice.lang)
      .Set("voiceURI", voice.voiceURI)
      .Set("localService", voice.localService)
      .Set("registerIndex", voice.registerIndex);
  return object.object();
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
  std::vector<speech::VoiceData> voices;
  speech::GetVoices(&voices);
  info.GetReturnValue().Set(wv::ToArray(isolate, voices, VoiceObject));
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
  const std::string firstText = wv::ToUtf8String(info[0]);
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

void Initialize(v8::Local<v8::Object> exports) {
  wv::KeepLoadedUntilExit();
  wv::InstallMethods(exports, {
                                  {"attachLogger", logger::AttachLoggerExport},
                                  {"init", InitExport},
                                  {"deInit", DeInitExport},
                                  {"getVoices", GetVoicesExport},
                                  {"speak", SpeakExport},
                                  {"cancel", CancelExport},
                                  {"isSpeaking", IsSpeakingExport},
                              });
  wv::InstallScriptedExports(exports);
}

}  // namespace bindings

NODE_MODULE(module_name, bindings::Initialize)
