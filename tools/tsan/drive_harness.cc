// The drive reader's worker and its delivery under ThreadSanitizer: passes
// over the Linux provider (network shares of a scratch tree, each file-system
// query in the query helper, some queries given up on at once) run back to
// back; each callback calls readDrives again (ignored) and asks for the next
// pass from a tick; at the end the environment is torn down while a pass
// still runs. Each accepted request must be delivered exactly once, and
// nothing may race.
#include <unistd.h>
#include <uv.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "fake_v8.h"
#include "reader.h"
#include "reader_linux.h"

namespace {

constexpr int kShares = 4;
constexpr int kRequests = 300;
// Every third pass gives its queries no time at all: their helper threads
// answer after the pass has moved on.
constexpr int kImpatientEvery = 3;

std::string root;
// Written on the JavaScript thread only between passes, read by the pass:
// the start of a pass's thread orders the two.
std::chrono::milliseconds queryTimeout{5000};
std::atomic<int> passesStarted{0};
std::atomic<int> passesEnded{0};

int requests = 0;
int deliveries = 0;
int faults = 0;
const fake::JsValue* deliver = nullptr;

void Check(bool holds, const char* what) {
  if (!holds && ++faults <= 10) std::fprintf(stderr, "drive harness: %s\n", what);
}

void Request() {
  v8::HandleScope scope(fake::GetIsolate());
  fake::CallInfo call({deliver});
  reader::ReadDrives(fake::GetIsolate(), call.info());
}

void StartPass() {
  queryTimeout = std::chrono::milliseconds(requests % kImpatientEvery == 0 ? 0 : 5000);
  ++requests;
  Request();
}

void OnDelivery(const std::vector<const fake::JsValue*>& arguments) {
  ++deliveries;
  Check(deliveries == requests, "a delivery without its own accepted request");
  const fake::JsValue* records = arguments.at(0);
  Check(records->elements.size() == kShares, "not one record per share");
  for (size_t i = 0; i < records->elements.size(); ++i) {
    const fake::JsValue* record = records->elements[i];
    Check(fake::PropertyText(record, "path") == "/mnt/share" + std::to_string(i), "path");
    const fake::JsValue* hasError = fake::Property(record, "hasError");
    Check(hasError && hasError->kind == fake::JsValue::Kind::kBoolean, "hasError");
    if (hasError && hasError->flag) {
      Check(fake::PropertyText(record, "error").find("did not answer") != std::string::npos,
            "an error other than the query's timeout");
    } else {
      Check(fake::PropertyText(record, "description") == "share" + std::to_string(i),
            "description");
    }
  }
  // Inside the callback the request is still being delivered: ignored.
  Request();
  if (deliveries < kRequests) fake::QueueTick(StartPass);
}

void MakeTree() {
  std::string folder = (std::filesystem::temp_directory_path() / "wv-tsan-drive-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  root = folder;
  std::string mountinfo;
  for (int i = 0; i < kShares; ++i) {
    const std::string share = "/mnt/share" + std::to_string(i);
    std::filesystem::create_directories(root + share);
    mountinfo += std::to_string(100 + i) + " 1 0:" + std::to_string(200 + i) + " / " + share +
                 " rw - nfs host:/share" + std::to_string(i) + " rw\n";
  }
  std::filesystem::create_directories(root + "/proc/self");
  std::ofstream(root + "/proc/self/mountinfo") << mountinfo;
}

int Fail(const char* what) {
  std::fprintf(stderr, "drive harness: %s\n", what);
  return 1;
}

}  // namespace

// The harness's provider: the Linux one over the scratch tree.
namespace reader::platform {

void ForEachMountedVolume(const std::function<void(Volume&)>& visit) {
  ++passesStarted;
  linuxfs::System system{root, queryTimeout};
  // The scratch tree's shares are folders, not mounts.
  system.mountPointsAreFolders = true;
  linuxfs::ForEachVolume(system, visit);
  ++passesEnded;
}

}  // namespace reader::platform

int main() {
  fake::Start();
  MakeTree();
  uv_loop_t* loop = uv_default_loop();
  deliver = fake::NewFunction(OnDelivery);

  // The async handle is referenced only while a request is in progress, so
  // the loop ends once the last pass has been delivered.
  StartPass();
  uv_run(loop, UV_RUN_DEFAULT);
  if (faults != 0) return Fail("faults in the deliveries");
  if (deliveries != kRequests) return Fail("a request was not delivered");
  if (passesStarted != kRequests) return Fail("not one pass per accepted request");

  // Teardown while a pass runs: it must deliver nowhere and touch nothing
  // that the teardown closed.
  StartPass();
  fake::RunCleanupHooks();
  while (passesEnded != requests) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The pass's send follows its last volume; give it its turn.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  uv_run(loop, UV_RUN_DEFAULT);
  if (deliveries != kRequests) return Fail("a delivery after the teardown");
  if (!fake::CleanupFinished()) return Fail("the teardown's close did not complete");
  if (uv_loop_close(loop) != 0) return Fail("a handle was left open on the loop");
  std::filesystem::remove_all(root);
  std::printf("drive harness: %d requests, each delivered once; teardown during a pass\n",
              deliveries);
  return 0;
}
