// Playback through PulseAudio's simple API, whose own thread talks to the
// server: a write waits for room in the stream's buffer on the server, every
// other call only for the server's answer.
#include <wv/immortal.h>
#include <wv/posix/library.h>

#include <string>

#include "src/linux/audio/audio_devices.h"
#include "src/linux/audio/pulse_wire.h"

namespace speech {
namespace {

// The server's buffer for the stream: what Write waits on and Flush drops.
// A short target keeps both quick (cancel silences within it) while holding
// enough that a busy machine does not run it dry between writes; playback
// starts once a few milliseconds are in, not the whole target.
constexpr unsigned kTargetMilliseconds = 20;
constexpr unsigned kPrebufferMilliseconds = 5;
constexpr unsigned kRequestMilliseconds = 5;

struct PulseEntries {
  pulse::SimpleNewFunction simpleNew;
  pulse::SimpleFreeFunction simpleFree;
  pulse::SimpleWriteFunction simpleWrite;
  pulse::SimpleDrainFunction simpleDrain;
  pulse::SimpleFlushFunction simpleFlush;
  pulse::SimpleGetLatencyFunction simpleGetLatency;
  pulse::StrerrorFunction strerror;
};

// Never closed: libpulse's threads and its exit-time handlers must find
// their code.
const PulseEntries* Pulse(std::string* error) {
  static const wv::Immortal<wv::RuntimeLibrary<PulseEntries>> library(
      "libpulse-simple.so.0", [](wv::DynamicLibrary& library, PulseEntries& l) {
        library.Find("pa_simple_new", &l.simpleNew);
        library.Find("pa_simple_free", &l.simpleFree);
        library.Find("pa_simple_write", &l.simpleWrite);
        library.Find("pa_simple_drain", &l.simpleDrain);
        library.Find("pa_simple_flush", &l.simpleFlush);
        library.Find("pa_simple_get_latency", &l.simpleGetLatency);
        library.Find("pa_strerror", &l.strerror);
      });
  return library->Get(error);
}

std::string Describe(const PulseEntries& pulse, int code) {
  const char* text = pulse.strerror(code);
  return text != nullptr ? text : "error " + std::to_string(code);
}

class PulseOutput final : public AudioOutput {
 public:
  PulseOutput(const PulseEntries& pulse, pulse::Simple* stream) : pulse_(pulse), stream_(stream) {}
  ~PulseOutput() override { pulse_.simpleFree(stream_); }
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  bool Write(const std::int16_t* samples, std::size_t count) override {
    int code = 0;
    return pulse_.simpleWrite(stream_, samples, count * sizeof(std::int16_t), &code) == 0 ||
           Fail("write", code);
  }

  std::uint64_t LatencyMicroseconds() override {
    int code = 0;
    const pulse::Usec latency = pulse_.simpleGetLatency(stream_, &code);
    // Unknown (the server has not reported its timing yet) counts as none.
    return latency == static_cast<pulse::Usec>(-1) ? 0 : latency;
  }

  bool Drain() override {
    int code = 0;
    return pulse_.simpleDrain(stream_, &code) == 0 || Fail("drain", code);
  }

  void Flush() override {
    int code = 0;
    if (pulse_.simpleFlush(stream_, &code) != 0) Fail("flush", code);
  }

  const std::string& Error() const override { return error_; }

 private:
  bool Fail(const char* what, int code) {
    error_ = std::string("PulseAudio ") + what + ": " + Describe(pulse_, code);
    return false;
  }

  const PulseEntries& pulse_;
  pulse::Simple* const stream_;
  std::string error_;
};

std::uint32_t Bytes(unsigned sampleRate, unsigned milliseconds) {
  return sampleRate * milliseconds / 1000 * sizeof(std::int16_t);
}

}  // namespace

std::unique_ptr<AudioOutput> OpenPulseOutput(unsigned sampleRate, std::string* error) {
  const PulseEntries* pulse = Pulse(error);
  if (pulse == nullptr) return nullptr;
  const pulse::SampleSpec spec{pulse::SampleFormat::kS16le, sampleRate, 1};
  const pulse::BufferAttr buffer{
      .maxlength = pulse::kDefault,
      .tlength = Bytes(sampleRate, kTargetMilliseconds),
      .prebuf = Bytes(sampleRate, kPrebufferMilliseconds),
      .minreq = Bytes(sampleRate, kRequestMilliseconds),
      .fragsize = pulse::kDefault,
  };
  int code = 0;
  pulse::Simple* stream = pulse->simpleNew(nullptr, "wv-speech", pulse::StreamDirection::kPlayback,
                                           nullptr, "speech", &spec, nullptr, &buffer, &code);
  if (stream == nullptr) {
    *error = Describe(*pulse, code);
    return nullptr;
  }
  return std::make_unique<PulseOutput>(*pulse, stream);
}

}  // namespace speech
