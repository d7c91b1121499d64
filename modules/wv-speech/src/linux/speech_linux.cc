// The Linux speech backend's V8 edge: speak's onEvent functions kept per
// utterance, and the events of the core (speech_core.h) delivered to them on
// the JavaScript thread, each call in a callback scope of its own. The
// delivery's handle keeps the process alive while an utterance waits for its
// terminal event, and not when all have had theirs.
#include <node.h>
#include <uv.h>
#include <wv/callback.h>
#include <wv/immortal.h>
#include <wv/records.h>
#include <wv/teardown.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "cpp/logger/logger.h"
#include "src/linux/engine_choice.h"
#include "src/linux/event_outbox.h"
#include "src/linux/speech_core.h"
#include "src/speech.h"

namespace speech {
namespace {

// The logger level of engine faults, as the README gives it.
constexpr int kFaultLevel = 1;

void LogFault(const std::string& line) { logger::Log(kFaultLevel, ("wv-speech: " + line).c_str()); }

// The speaker thread may still post, and an engine still report, while the
// process exits: neither the outbox nor the core is ever destroyed.
wv::Immortal<EventOutbox> outbox;
wv::Immortal<SpeechCore> core(*outbox, LogFault);

// JavaScript thread only: the onEvent function of every utterance that has
// not had its terminal event yet.
wv::Immortal<std::unordered_map<std::uint64_t, std::unique_ptr<wv::PersistentCallback>>> pending;

uv_async_t async;
bool deliveryOpen = false;
// A libuv handler runs with no context entered; events are delivered in the
// one that set the handle up.
wv::Immortal<v8::Global<v8::Context>> deliveryContext;

uv_handle_t* AsyncHandle() { return reinterpret_cast<uv_handle_t*>(&async); }

const char* TypeName(EventType type) {
  switch (type) {
    case EventType::kStart:
      return "start";
    case EventType::kBoundary:
      return "boundary";
    case EventType::kEnd:
      return "end";
    case EventType::kError:
      return "error";
  }
  return "error";
}

v8::Local<v8::Object> EventObject(v8::Isolate* isolate, const SpeechEvent& event) {
  wv::ObjectBuilder object(isolate);
  object.Set("type", TypeName(event.type))
      .Set("charIndex", static_cast<double>(event.charIndex))
      .Set("charLength", static_cast<double>(event.charLength))
      .Set("elapsedTime", event.elapsedTime)
      .Set("name", event.name)
      .Set("error", event.error);
  return object.object();
}

// Referenced exactly while some utterance waits for its terminal event.
void UpdateKeepAlive() {
  if (pending->empty()) {
    uv_unref(AsyncHandle());
  } else {
    uv_ref(AsyncHandle());
  }
}

// A terminal event's function is taken out of the list before it is called,
// and the list is looked up again for each event: the function may speak,
// cancel or deInit, which changes the list.
void Deliver(uv_async_t*) {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope scope(isolate);
  v8::Context::Scope contextScope(deliveryContext->Get(isolate));
  for (const SpeechEvent& event : outbox->Take()) {
    const auto found = pending->find(event.utterance);
    if (found == pending->end()) continue;
    std::unique_ptr<wv::PersistentCallback> ended;
    wv::PersistentCallback* onEvent = found->second.get();
    if (event.IsTerminal()) {
      ended = std::move(found->second);
      pending->erase(found);
    }
    v8::HandleScope eventScope(isolate);
    v8::Local<v8::Value> argv[] = {EventObject(isolate, event)};
    onEvent->Call(1, argv);
  }
  UpdateKeepAlive();
}

// The environment is ending, and the handle is closed right after this: the
// engine stops, and nothing more is delivered.
void EndDelivery() {
  outbox->Close();
  core->DeInit();
  pending->clear();
  deliveryContext->Reset();
}

// On the loop of the environment that calls, once. Node's own handles have
// started the loop's wakeup descriptor long before, so this does not fail in
// a running host; should it, the utterance is not accepted.
bool OpenDelivery(v8::Isolate* isolate) {
  if (deliveryOpen) return true;
  if (uv_async_init(node::GetCurrentEventLoop(isolate), &async, Deliver) != 0) return false;
  uv_unref(AsyncHandle());
  deliveryContext->Reset(isolate, isolate->GetCurrentContext());
  wv::CloseWithEnvironment(isolate, AsyncHandle(), EndDelivery);
  outbox->Open([] { uv_async_send(&async); });
  deliveryOpen = true;
  return true;
}

}  // namespace

void Init() {
  bool unknown = false;
  const char* setting = std::getenv("WV_SPEECH_ENGINE");
  const std::vector<EngineOption> engines = EnginesFor(setting, &unknown);
  if (unknown) {
    LogFault(std::string("WV_SPEECH_ENGINE=") + setting +
             " names no engine (espeak-ng, speech-dispatcher, none): the default applies");
  }
  core->Init(engines, kInitWait);
}

void DeInit() { core->DeInit(); }

std::uint64_t GetVoices(std::uint64_t known, std::vector<VoiceData>* voices) {
  const VoiceList list = core->Voices();
  if (list.generation == known || !list.voices) return list.generation;
  long long index = 0;
  for (const EngineVoice& voice : *list.voices) {
    voices->push_back({voice.name, voice.lang, voice.voiceURI, true, index++});
  }
  return list.generation;
}

void Speak(std::string text, long long voice, std::string lang, v8::Local<v8::Function> onEvent,
           long long rate) {
  if (!OpenDelivery(v8::Isolate::GetCurrent())) {
    LogFault("no event loop handle for the events: the utterance is not spoken");
    return;
  }
  const std::uint64_t id = core->Speak({std::move(text), voice, std::move(lang), rate});
  auto kept = std::make_unique<wv::PersistentCallback>();
  kept->Keep(onEvent);
  pending->emplace(id, std::move(kept));
  UpdateKeepAlive();
}

void Cancel() { core->Cancel(); }

bool IsSpeaking() { return core->IsSpeaking(); }

}  // namespace speech
