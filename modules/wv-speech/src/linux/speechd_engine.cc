// The speech-dispatcher engine: a client of the user's own daemon, which
// speaks with the user's configured synthesizer and audio. It connects only
// to a daemon that answers, and never starts one.
//
// Threads: every libspeechd call is made on the speaker thread. libspeechd
// reports events on a thread of its own; its callbacks only queue them in the
// connection's inbox, which Speak, on the speaker thread, waits on and turns
// into the listener's calls. Interrupt only wakes that wait.
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <wv/immortal.h>
#include <wv/posix/descriptors.h>

#include "src/linux/answer_watch.h"
#include "src/linux/engine.h"
#include "src/linux/speechd_library.h"
#include "src/linux/speechd_ssml.h"
#include "src/linux/speechd_voices.h"

namespace speech {
namespace {

using Clock = std::chrono::steady_clock;
using speechd::NotificationType;

// How long the daemon has to answer a command. A daemon that does not answer
// in this time is taken as one that has stopped answering.
constexpr std::chrono::milliseconds kAnswerWait{1000};
// A module's voice list takes seconds (espeak-ng's 0.6 s, on a busy machine 2).
constexpr std::chrono::milliseconds kListWait{15000};

// An utterance's audio is expected to last at most this long per character
// at the voice's normal rate (speech runs at about 15 characters a second,
// and a symbol may be read as a word).
constexpr std::chrono::milliseconds kExpectedPerCharacter{150};
// Added to the expected duration before an utterance without an end is
// given up as failed: the daemon's queue, a synthesizer's start.
constexpr std::chrono::milliseconds kEndMargin{3000};

constexpr const char* kClientName = "wv-speech";

struct CFree {
  void operator()(void* pointer) const { std::free(pointer); }
};
using CString = std::unique_ptr<char, CFree>;

std::string Describe(const speechd::SPDConnectionAddress& address) {
  if (address.method == speechd::ConnectionMethod::kInetSocket) {
    return std::string(address.inet_socket_host ? address.inet_socket_host : "") + ":" +
           std::to_string(address.inet_socket_port);
  }
  return address.unix_socket_name ? address.unix_socket_name : "";
}

// --- Events, from libspeechd's thread to the speaker thread ---------------

struct DaemonEvent {
  std::size_t message;
  NotificationType type;
  std::string mark;
};

// What Speak waits for: the daemon's events, or an interrupt.
class EventInbox {
 public:
  void Post(DaemonEvent event) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(std::move(event));
    }
    changed_.notify_one();
  }

  void Interrupt() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      interrupted_ = true;
    }
    changed_.notify_one();
  }

  bool Interrupted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return interrupted_;
  }

  // The utterance is over: what was queued for it, or interrupted it, is
  // dropped. The backend interrupts only while Speak runs.
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    interrupted_ = false;
  }

  // The next event of `message`, or none once interrupted or at `deadline`
  // (*interrupted tells which). Events of other messages are dropped.
  std::optional<DaemonEvent> Next(std::size_t message, Clock::time_point deadline,
                                  bool* interrupted) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      while (!events_.empty() && events_.front().message != message) events_.pop_front();
      *interrupted = interrupted_;
      if (interrupted_) return std::nullopt;
      if (!events_.empty()) {
        DaemonEvent event = std::move(events_.front());
        events_.pop_front();
        return event;
      }
      if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
        *interrupted = interrupted_;
        return std::nullopt;
      }
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<DaemonEvent> events_;
  bool interrupted_ = false;
};

// libspeechd's callbacks carry no pointer of ours, only the daemon's client
// id, by which the connection's inbox is found.
class EventRouter {
 public:
  void Attach(std::size_t client, EventInbox* inbox) {
    std::lock_guard<std::mutex> lock(mutex_);
    inboxes_[client] = inbox;
  }
  void Detach(std::size_t client) {
    std::lock_guard<std::mutex> lock(mutex_);
    inboxes_.erase(client);
  }
  void Deliver(std::size_t client, DaemonEvent event) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = inboxes_.find(client);
    if (found != inboxes_.end()) found->second->Post(std::move(event));
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::size_t, EventInbox*> inboxes_;
};

// Never destroyed: libspeechd's thread may still deliver while the process exits.
EventRouter& Router() {
  static wv::Immortal<EventRouter> router;
  return *router;
}

// On libspeechd's thread: no libspeechd call from here.
void OnEvent(std::size_t message, std::size_t client, NotificationType type) {
  Router().Deliver(client, {message, type, {}});
}
void OnIndexMark(std::size_t message, std::size_t client, NotificationType type, char* mark) {
  Router().Deliver(client, {message, type, mark ? mark : ""});
}

// --- The daemon --------------------------------------------------------------

// Whether a daemon listens at `address` and answers a command within
// kAnswerWait; the reason when not. libspeechd itself would wait for ever on
// a daemon that accepts and never answers.
bool DaemonAnswers(const speechd::SPDConnectionAddress& address, std::string* error) {
  const Clock::time_point deadline = Clock::now() + kAnswerWait;
  const std::string where = Describe(address);
  wv::UniqueFd socket;
  int connected = -1;
  if (address.method == speechd::ConnectionMethod::kInetSocket) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.inet_socket_port);
    const int failure = getaddrinfo(address.inet_socket_host ? address.inet_socket_host : "",
                                    port.c_str(), &hints, &found);
    if (failure != 0) {
      *error = "cannot resolve " + where + ": " + gai_strerror(failure);
      return false;
    }
    socket = wv::UniqueFd(
        ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket) connected = connect(socket.get(), found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
  } else {
    sockaddr_un unix{};
    unix.sun_family = AF_UNIX;
    const char* path = address.unix_socket_name ? address.unix_socket_name : "";
    if (std::strlen(path) >= sizeof(unix.sun_path)) {
      *error = "the socket path " + where + " is too long";
      return false;
    }
    std::strcpy(unix.sun_path, path);
    socket = wv::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket) connected = connect(socket.get(), reinterpret_cast<sockaddr*>(&unix), sizeof unix);
  }
  if (!socket) {
    *error = std::string("no socket: ") + std::strerror(errno);
    return false;
  }
  const auto waitFor = [&](short events) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd watched{socket.get(), events, 0};
    return left > 0 && poll(&watched, 1, static_cast<int>(left)) == 1;
  };
  if (connected != 0 && errno != EINPROGRESS && errno != EAGAIN) {
    *error = "no speech-dispatcher daemon at " + where + ": " + std::strerror(errno);
    return false;
  }
  int socketError = 0;
  socklen_t length = sizeof socketError;
  if (connected != 0 &&
      (!waitFor(POLLOUT) ||
       getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &socketError, &length) != 0 ||
       socketError != 0)) {
    *error = "no speech-dispatcher daemon at " + where + ": " +
             (socketError != 0 ? std::strerror(socketError) : "connect timed out");
    return false;
  }
  // Any command is answered, even before the client has named itself.
  constexpr std::string_view kHelp = "HELP\r\n";
  char reply[4];
  if (send(socket.get(), kHelp.data(), kHelp.size(), MSG_NOSIGNAL) !=
          static_cast<ssize_t>(kHelp.size()) ||
      !waitFor(POLLIN) || recv(socket.get(), reply, sizeof reply, 0) <= 0 || reply[0] < '1' ||
      reply[0] > '9') {
    *error = "the speech-dispatcher daemon at " + where + " does not answer";
    return false;
  }
  return true;
}

// One connection to the daemon: SINGLE to ask it things, THREADED (with an
// inbox) to speak and hear its events. Each call that waits for the daemon's
// answer is bounded by the watch: a daemon can stop answering mid-session
// (one whose audio output failed does), and libspeechd would wait for ever.
class Connection {
 public:
  static std::unique_ptr<Connection> Open(const SpeechdLibrary& library, AnswerWatch& watch,
                                          const speechd::SPDConnectionAddress& address,
                                          EventInbox* inbox, std::string* error) {
    if (!DaemonAnswers(address, error)) return nullptr;
    char* openError = nullptr;
    speechd::SPDConnection* opened =
        library.open(kClientName, "main", nullptr,
                     inbox ? speechd::ConnectionMode::kThreaded : speechd::ConnectionMode::kSingle,
                     &address, /*autospawn=*/0, &openError);
    const CString ownedError(openError);
    if (opened == nullptr) {
      *error = openError ? openError : "spd_open2 failed";
      return nullptr;
    }
    std::unique_ptr<Connection> connection(new Connection(library, watch, opened));
    if (inbox != nullptr && !connection->Listen(inbox)) {
      *error = "the daemon refused events or SSML";
      return nullptr;
    }
    return connection;
  }

  ~Connection() {
    if (listening_) Router().Detach(client_);
    library_.close(connection_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The whole reply (ReplyLines reads it); empty on failure.
  std::string Command(const char* command, std::chrono::milliseconds bound = kAnswerWait) {
    char* reply = nullptr;
    Watched(bound, [&] { return library_.executeCommandWithReply(connection_, command, &reply); });
    const CString owned(reply);
    return reply ? reply : "";
  }

  bool SetOutputModule(const std::string& module) {
    return Watched(kAnswerWait,
                   [&] { return library_.setOutputModule(connection_, module.c_str()); }) == 0;
  }
  bool SetSynthesisVoice(const std::string& name) {
    return Watched(kAnswerWait,
                   [&] { return library_.setSynthesisVoice(connection_, name.c_str()); }) == 0;
  }
  bool SetRate(int rate) {
    return Watched(kAnswerWait, [&] { return library_.setVoiceRate(connection_, rate); }) == 0;
  }
  // The message's id, or -1.
  int Say(const std::string& ssml) {
    return Watched(kAnswerWait, [&] {
      return library_.say(connection_, speechd::Priority::kText, ssml.c_str());
    });
  }
  void Cancel() {
    Watched(kAnswerWait, [&] { return library_.cancel(connection_); });
  }

 private:
  Connection(const SpeechdLibrary& library, AnswerWatch& watch, speechd::SPDConnection* connection)
      : library_(library), watch_(watch), connection_(connection) {}

  template <typename Call>
  int Watched(std::chrono::milliseconds bound, Call call) {
    const AnswerWatch::Scope scope(watch_, connection_->socket, bound);
    return call();
  }

  bool Listen(EventInbox* inbox) {
    const int client = Watched(kAnswerWait, [&] { return library_.getClientId(connection_); });
    if (client <= 0) return false;
    client_ = static_cast<std::size_t>(client);
    Router().Attach(client_, inbox);
    listening_ = true;
    connection_->callback_begin = OnEvent;
    connection_->callback_end = OnEvent;
    connection_->callback_cancel = OnEvent;
    connection_->callback_im = OnIndexMark;
    return Watched(kAnswerWait,
                   [&] {
                     return library_.setNotificationOn(connection_, speechd::Notification::kAll);
                   }) == 0 &&
           Watched(kAnswerWait, [&] {
             return library_.setDataMode(connection_, speechd::DataMode::kSsml);
           }) == 0;
  }

  const SpeechdLibrary& library_;
  AnswerWatch& watch_;
  speechd::SPDConnection* const connection_;
  std::size_t client_ = 0;
  bool listening_ = false;
};

// --- Rate and duration ----------------------------------------------------

// speech-dispatcher's rate runs from -100 to 100, 0 the voice's normal rate,
// on a scale each synthesizer maps as it likes. Percent of normal is mapped
// on a logarithmic scale on which 100 is three times, -100 a third of the
// normal rate: 300% and above give 100, 33% and below -100.
int DaemonRate(int percent) {
  const double steps = 100.0 * std::log(percent / 100.0) / std::log(3.0);
  return static_cast<int>(std::lround(std::clamp(steps, -100.0, 100.0)));
}

// How long an utterance may go without its end before it is given up: its
// expected duration at `daemonRate`, plus the margin.
Clock::duration EndWait(std::string_view text, int daemonRate) {
  std::size_t characters = 0;
  for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  const double speed = std::pow(3.0, daemonRate / 100.0);
  return std::chrono::duration_cast<Clock::duration>(kExpectedPerCharacter * characters / speed) +
         kEndMargin;
}

using AddressOwner = std::unique_ptr<speechd::SPDConnectionAddress, speechd::FreeAddressFunction>;

class SpeechDispatcherEngine final : public Engine {
 public:
  SpeechDispatcherEngine(const SpeechdLibrary& library, AddressOwner address,
                         std::unique_ptr<AnswerWatch> watch)
      : library_(library), address_(std::move(address)), watch_(std::move(watch)) {}

  // The connection utterances are spoken on, with the user's defaults.
  bool Connect(std::string* error) {
    speaking_ = Connection::Open(library_, *watch_, *address_, &inbox_, error);
    return speaking_ != nullptr;
  }

  // The voices of every output module, the user's default module first, so
  // that a language's first voice is the configured synthesizer's. Asked on
  // a connection of its own: choosing a module to list is a setting of the
  // connection, and the speaking one keeps the user's defaults.
  std::vector<EngineVoice> Voices() override {
    std::string error;
    const std::unique_ptr<Connection> asking =
        Connection::Open(library_, *watch_, *address_, nullptr, &error);
    if (!asking) return {};
    const std::string listed = asking->Command("LIST OUTPUT_MODULES");
    std::vector<std::string_view> modules = ReplyLines(listed);
    const std::string current = asking->Command("GET OUTPUT_MODULE");
    const std::vector<std::string_view> defaults = ReplyLines(current);
    if (!defaults.empty()) {
      const auto found = std::find(modules.begin(), modules.end(), defaults.front());
      if (found != modules.end()) std::rotate(modules.begin(), found, found + 1);
    }
    std::vector<EngineVoice> voices;
    for (std::string_view module : modules) {
      if (!asking->SetOutputModule(std::string(module))) continue;
      // libspeechd's own list parsing reads the reply once per line (2 s for
      // espeak-ng's 13,362 entries); the reply read once here takes 0.6 s.
      AppendModuleVoices(module, asking->Command("LIST SYNTHESIS_VOICES", kListWait), &voices);
    }
    return voices;
  }

  void Speak(const EngineUtterance& utterance, UtteranceListener& listener) override {
    SpeakMarked(utterance, MarkWords(utterance.text), listener);
    inbox_.Reset();
  }

  void Interrupt() override { inbox_.Interrupt(); }

 private:
  void SpeakMarked(const EngineUtterance& utterance, const MarkedText& marked,
                   UtteranceListener& listener) {
    if (marked.words.empty()) {
      listener.Started();
      listener.Ended();
      return;
    }
    const int rate = DaemonRate(utterance.rate);
    std::string error;
    int message = -1;
    // A daemon restarted since the last utterance left a dead connection: one
    // new one is tried.
    for (int attempt = 0; attempt < 2 && message < 0 && !inbox_.Interrupted(); ++attempt) {
      if (!Prepare(utterance.voice, rate, &error)) continue;
      message = speaking_->Say(marked.ssml);
      if (message < 0) {
        error = "the daemon did not take the text";
        speaking_.reset();
      }
    }
    if (inbox_.Interrupted()) {
      if (message >= 0) speaking_->Cancel();
      return;
    }
    if (message < 0) {
      listener.Log(error);
      listener.Failed("synthesis-unavailable");
      return;
    }
    Follow(static_cast<std::size_t>(message), marked, EndWait(utterance.text, rate), listener);
  }

  // A connection with the utterance's voice and rate; a dropped connection
  // and the reason when the daemon refused.
  bool Prepare(const EngineVoice* voice, int rate, std::string* error) {
    const std::string wanted = voice ? voice->engineId : std::string();
    // No command gives a connection its user's defaults back once a voice
    // was chosen on it: a new connection has them.
    if (speaking_ && wanted.empty() && !voiceSet_.empty()) speaking_.reset();
    if (!speaking_) {
      if (!Connect(error)) return false;
      voiceSet_.clear();
    }
    if (wanted != voiceSet_) {
      const VoiceSelection selection = SelectionOf(wanted);
      if (!speaking_->SetOutputModule(selection.module) ||
          !speaking_->SetSynthesisVoice(selection.name)) {
        *error = "the daemon refused the voice " + wanted;
        speaking_.reset();
        return false;
      }
      voiceSet_ = wanted;
    }
    if (!speaking_->SetRate(rate)) {
      *error = "the daemon refused the rate " + std::to_string(rate);
      speaking_.reset();
      return false;
    }
    return true;
  }

  // Reports the message's events until its end, its cancel, an interrupt or
  // the end's deadline, which each event of the message moves on.
  void Follow(std::size_t message, const MarkedText& marked, Clock::duration endWait,
              UtteranceListener& listener) {
    Clock::time_point deadline = Clock::now() + endWait;
    for (;;) {
      bool interrupted = false;
      const std::optional<DaemonEvent> event = inbox_.Next(message, deadline, &interrupted);
      if (!event) {
        speaking_->Cancel();
        if (interrupted) return;
        // The daemon may have stopped answering altogether; the next
        // utterance asks a new connection.
        speaking_.reset();
        listener.Log(
            "no end of an utterance within " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(endWait).count()) +
            " s; its audio output may be broken");
        listener.Failed("synthesis-failed");
        return;
      }
      switch (event->type) {
        case NotificationType::kBegin:
          deadline = Clock::now() + endWait;
          listener.Started();
          break;
        case NotificationType::kIndexMark:
          if (const std::optional<std::size_t> word = MarkIndex(event->mark, marked.words.size())) {
            listener.Boundary("word", marked.words[*word].offset, marked.words[*word].length);
          }
          break;
        case NotificationType::kEnd:
          listener.Ended();
          return;
        case NotificationType::kCancel:
          // Not ours: another client's message of a higher priority, or the
          // daemon's own stop.
          listener.Failed("interrupted");
          return;
        default:
          break;
      }
    }
  }

  const SpeechdLibrary& library_;
  const AddressOwner address_;
  const std::unique_ptr<AnswerWatch> watch_;
  // Declared before the connection, which refers to it until it is closed.
  EventInbox inbox_;
  std::unique_ptr<Connection> speaking_;
  std::string voiceSet_;  // the engine id chosen on speaking_, empty for the user's default
};

}  // namespace

EngineStart StartSpeechDispatcherEngine() {
  std::string error;
  const SpeechdLibrary* library = Speechd(&error);
  if (library == nullptr) return {nullptr, error};
  char* addressError = nullptr;
  AddressOwner address(library->getDefaultAddress(&addressError), library->freeAddress);
  const CString ownedError(addressError);
  if (!address) return {nullptr, addressError ? addressError : "no speech-dispatcher address"};
  // The first connection is made here, so that a daemon that does not answer
  // fails the start at once.
  std::unique_ptr<AnswerWatch> watch = AnswerWatch::Start(&error);
  if (!watch) return {nullptr, error};
  auto engine =
      std::make_unique<SpeechDispatcherEngine>(*library, std::move(address), std::move(watch));
  if (!engine->Connect(&error)) return {nullptr, error};
  return {std::move(engine), {}};
}

}  // namespace speech
