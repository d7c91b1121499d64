// Playback on ALSA's "default" device, for systems without a PulseAudio (or
// PipeWire) server. Blocking writes pace the samples as the device plays them.
#include <wv/immortal.h>
#include <wv/posix/library.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "src/linux/audio/alsa_wire.h"
#include "src/linux/audio/audio_devices.h"

namespace speech {
namespace {

constexpr char kDevice[] = "default";

// The device's buffer: what Flush drops at once and what the first samples
// wait in before playback starts (ALSA starts a stream once its buffer is
// full, or at the drain of a shorter utterance).
constexpr unsigned kBufferMicroseconds = 30'000;

struct AlsaEntries {
  alsa::OpenFunction open;
  alsa::NonblockFunction nonblock;
  alsa::SetParamsFunction setParams;
  alsa::WriteiFunction writei;
  alsa::DelayFunction delay;
  alsa::DrainFunction drain;
  alsa::DropFunction drop;
  alsa::PrepareFunction prepare;
  alsa::RecoverFunction recover;
  alsa::CloseFunction close;
  alsa::StrerrorFunction strerror;
  // Null where alsa-lib lacks it: its messages then go to stderr.
  alsa::ErrorSetLocalFunction errorSetLocal;
};

// Never closed: ALSA's plugins are libraries it opened itself and may still
// be in use at exit.
const AlsaEntries* Alsa(std::string* error) {
  static const wv::Immortal<wv::RuntimeLibrary<AlsaEntries>> library(
      "libasound.so.2", [](wv::DynamicLibrary& library, AlsaEntries& l) {
        library.Find("snd_pcm_open", &l.open);
        library.Find("snd_pcm_nonblock", &l.nonblock);
        library.Find("snd_pcm_set_params", &l.setParams);
        library.Find("snd_pcm_writei", &l.writei);
        library.Find("snd_pcm_delay", &l.delay);
        library.Find("snd_pcm_drain", &l.drain);
        library.Find("snd_pcm_drop", &l.drop);
        library.Find("snd_pcm_prepare", &l.prepare);
        library.Find("snd_pcm_recover", &l.recover);
        library.Find("snd_pcm_close", &l.close);
        library.Find("snd_strerror", &l.strerror);
        library.FindOptional("snd_lib_error_set_local", &l.errorSetLocal);
      });
  return library->Get(error);
}

// ALSA's messages from the calling thread while one lives, kept for the
// reason of a failure instead of going to the host's stderr. The speaker
// thread makes every ALSA call of this module, so other threads' messages
// (the host's own use of ALSA) go where they always went.
class AlsaMessages {
 public:
  explicit AlsaMessages(const AlsaEntries& alsa) : alsa_(alsa) {
    if (alsa_.errorSetLocal == nullptr) return;
    kept_ = this;
    previous_ = alsa_.errorSetLocal(&Keep);
  }
  ~AlsaMessages() {
    if (alsa_.errorSetLocal == nullptr) return;
    alsa_.errorSetLocal(previous_);
    kept_ = nullptr;
  }
  AlsaMessages(const AlsaMessages&) = delete;
  AlsaMessages& operator=(const AlsaMessages&) = delete;

  // " (first message; next message...)", or nothing when ALSA said nothing.
  std::string Said() const { return text_.empty() ? "" : " (" + text_ + ")"; }

 private:
  // A configuration that cannot be read says so in a dozen lines.
  static constexpr std::size_t kMaximumLength = 400;

  static void Keep(const char*, int, const char*, int, const char* format, std::va_list arguments) {
    if (kept_ == nullptr || kept_->text_.size() >= kMaximumLength) return;
    char line[160];
    std::vsnprintf(line, sizeof line, format, arguments);
    if (!kept_->text_.empty()) kept_->text_ += "; ";
    kept_->text_ += line;
  }

  static inline thread_local AlsaMessages* kept_ = nullptr;
  const AlsaEntries& alsa_;
  alsa::LocalErrorHandler previous_ = nullptr;
  std::string text_;
};

std::string Describe(const AlsaEntries& alsa, const char* what, int code,
                     const AlsaMessages& messages) {
  return std::string(what) + ": " + alsa.strerror(code) + messages.Said();
}

// An open device, closed with its owner.
class AlsaPcm {
 public:
  AlsaPcm(const AlsaEntries& alsa, alsa::Pcm* pcm) : alsa_(alsa), pcm_(pcm) {}
  ~AlsaPcm() {
    const AlsaMessages unheard(alsa_);
    alsa_.close(pcm_);
  }
  AlsaPcm(const AlsaPcm&) = delete;
  AlsaPcm& operator=(const AlsaPcm&) = delete;

  alsa::Pcm* get() const { return pcm_; }

 private:
  const AlsaEntries& alsa_;
  alsa::Pcm* const pcm_;
};

class AlsaOutput final : public AudioOutput {
 public:
  AlsaOutput(const AlsaEntries& alsa, std::unique_ptr<AlsaPcm> pcm, unsigned sampleRate)
      : alsa_(alsa), pcm_(std::move(pcm)), sampleRate_(sampleRate) {}

  bool Write(const std::int16_t* samples, std::size_t count) override {
    const AlsaMessages messages(alsa_);
    while (count > 0) {
      const alsa::Sframes written = alsa_.writei(pcm_->get(), samples, count);
      if (written < 0) {
        // An underrun (the device ran dry between utterances) or a
        // suspend: prepared again, and the samples written again.
        const int recovered = alsa_.recover(pcm_->get(), static_cast<int>(written), 1);
        if (recovered < 0) return Fail("write", recovered, messages);
        continue;
      }
      samples += written;
      count -= static_cast<std::size_t>(written);
    }
    return true;
  }

  std::uint64_t LatencyMicroseconds() override {
    alsa::Sframes frames = 0;
    if (alsa_.delay(pcm_->get(), &frames) < 0 || frames < 0) return 0;
    return static_cast<std::uint64_t>(frames) * 1'000'000 / sampleRate_;
  }

  // Drain and drop leave the device stopped: prepared again for the next
  // utterance.
  bool Drain() override {
    const AlsaMessages messages(alsa_);
    const int drained = alsa_.drain(pcm_->get());
    if (drained < 0 && drained != -EPIPE) return Fail("drain", drained, messages);
    const int prepared = alsa_.prepare(pcm_->get());
    return prepared == 0 || Fail("prepare", prepared, messages);
  }

  void Flush() override {
    const AlsaMessages messages(alsa_);
    alsa_.drop(pcm_->get());
    const int prepared = alsa_.prepare(pcm_->get());
    if (prepared < 0) Fail("prepare", prepared, messages);
  }

  const std::string& Error() const override { return error_; }

 private:
  bool Fail(const char* what, int code, const AlsaMessages& messages) {
    error_ = "ALSA " + Describe(alsa_, what, code, messages);
    return false;
  }

  const AlsaEntries& alsa_;
  const std::unique_ptr<AlsaPcm> pcm_;
  const unsigned sampleRate_;
  std::string error_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenAlsaOutput(unsigned sampleRate, std::string* error) {
  const AlsaEntries* alsa = Alsa(error);
  if (alsa == nullptr) return nullptr;
  const AlsaMessages messages(*alsa);
  alsa::Pcm* opened = nullptr;
  // Opened without blocking, so that a device another program holds fails
  // here rather than waiting for it; then blocking, for paced writes.
  int code = alsa->open(&opened, kDevice, alsa::Stream::kPlayback, alsa::kNonblock);
  if (code < 0) {
    *error = Describe(*alsa, "open \"default\"", code, messages);
    return nullptr;
  }
  auto pcm = std::make_unique<AlsaPcm>(*alsa, opened);
  if ((code = alsa->nonblock(pcm->get(), 0)) < 0) {
    *error = Describe(*alsa, "blocking mode", code, messages);
    return nullptr;
  }
  code = alsa->setParams(pcm->get(), alsa::Format::kS16Le, alsa::Access::kRwInterleaved, 1,
                         sampleRate, 1, kBufferMicroseconds);
  if (code < 0) {
    *error = Describe(*alsa, "set parameters", code, messages);
    return nullptr;
  }
  return std::make_unique<AlsaOutput>(*alsa, std::move(pcm), sampleRate);
}

}  // namespace speech
