// The logger bridge of wv-speech, linked from the module's own source, fed by
// the same producer threads as the ThreadSafeFunction comparison.
#include <nan.h>
#include <wv/frame.h>

#include "cpp/logger/logger.h"
#include "lines/producers.h"

namespace {

bench::Producers producers;

void StartProducers(const v8::FunctionCallbackInfo<v8::Value>& info) {
  const int threads = static_cast<int>(wv::ToInteger(info[0]));
  const long long count = wv::ToInteger(info[1]);
  const bench::Text text = bench::TextFromName(wv::ToUtf8String(info[2]));
  const long long paceNs = wv::ToInteger(info[3]);
  producers.Start(threads, count, text, paceNs, logger::Log);
}

void ProduceExport(const v8::FunctionCallbackInfo<v8::Value>& info) { StartProducers(info); }

void JoinExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  info.GetReturnValue().Set(static_cast<double>(producers.Join()));
}

void BacklogExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  StartProducers(info);
  info.GetReturnValue().Set(static_cast<double>(producers.Join()));
}

void Initialize(v8::Local<v8::Object> exports) {
  wv::InstallMethods(exports, {{"attach", logger::AttachLoggerExport},
                               {"produce", ProduceExport},
                               {"join", JoinExport},
                               {"backlog", BacklogExport}});
}

}  // namespace

NODE_MODULE(logger_lines, Initialize)
