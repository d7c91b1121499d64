// stringutil::UrlEncode of wv-speech next to libcurl's curl_easy_escape, on
// random bytes and on ASCII text, with the outputs compared byte for byte.
// curl returns NULL once its output would pass about 24 MB, so it is fed in
// chunks; UrlEncode takes the whole input in one call. Prints one JSON object.
//
//   urlencode_bench [megabytes] [repeats]
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lib/cpp/stringutil/stringutil.h"

namespace {

constexpr size_t kCurlChunk = 4 << 20;  // at most 12 MB of output per call
constexpr double kMegabyte = 1 << 20;

struct CurlHandle {
  CurlHandle() : handle(curl_easy_init()) {}
  ~CurlHandle() { curl_easy_cleanup(handle); }
  CurlHandle(const CurlHandle&) = delete;
  CurlHandle& operator=(const CurlHandle&) = delete;
  CURL* handle;
};

struct CurlText {
  void operator()(char* text) const { curl_free(text); }
};
using CurlString = std::unique_ptr<char, CurlText>;

// Null when curl refuses the input.
CurlString CurlEscape(CURL* curl, const char* data, size_t size) {
  return CurlString(curl_easy_escape(curl, data, static_cast<int>(size)));
}

std::string CurlEscapeChunked(CURL* curl, const std::string& input) {
  std::string output;
  output.reserve(input.size() * 3);
  for (size_t at = 0; at < input.size(); at += kCurlChunk) {
    CurlString part = CurlEscape(curl, input.data() + at, std::min(kCurlChunk, input.size() - at));
    if (!part) {
      std::fprintf(stderr, "curl_easy_escape failed on a %zu-byte chunk\n", kCurlChunk);
      std::exit(1);
    }
    output.append(part.get());
  }
  return output;
}

std::string RandomBytes(size_t size, uint64_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    byte = static_cast<char>(seed >> 56);
  }
  return bytes;
}

// Words, blanks and the punctuation of ordinary prose: mostly bytes passed
// unchanged, with an escape every few characters.
std::string AsciiText(size_t size) {
  static const char* const kWords[] = {
      "The",  "candidate", "opened", "exam",  "session",        "at",    "09:30,", "answered",
      "42",   "questions", "and",    "left.", "Region:",        "north", "e-mail", "a.b_c~d@x.org",
      "(see", "notes)",    "100%",   "sure?", "path=/tmp/file", "q&a",   "x+y",    "end."};
  std::string text;
  text.reserve(size + 32);
  for (size_t i = 0; text.size() < size; ++i) {
    text.append(kWords[(i * 7 + i / 3) % (sizeof(kWords) / sizeof(kWords[0]))]);
    text.push_back(i % 13 == 12 ? '\n' : ' ');
  }
  text.resize(size);
  return text;
}

double Seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

struct Rates {
  double median;
  double p95;  // the rate of the slowest run but 5%
};

template <typename Encode>
Rates Measure(const std::string& input, int repeats, Encode encode) {
  std::vector<double> rates;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::string output = encode(input);
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    if (output.empty() && !input.empty()) std::exit(1);
    rates.push_back(input.size() / kMegabyte / seconds);
  }
  std::sort(rates.begin(), rates.end());
  const size_t slow = static_cast<size_t>(0.05 * (rates.size() - 1));
  return {rates[rates.size() / 2], rates[slow]};
}

void PrintCase(const char* name, const std::string& input, int repeats, CURL* curl) {
  const bool identical = stringutil::UrlEncode(input) == CurlEscapeChunked(curl, input);
  const Rates ours = Measure(input, repeats, stringutil::UrlEncode);
  const Rates theirs = Measure(
      input, repeats, [curl](const std::string& text) { return CurlEscapeChunked(curl, text); });
  std::printf(
      "\"%s\":{\"bytes\":%zu,\"identical\":%s,\"urlEncode\":{\"medianMBs\":%.1f,\"p95MBs\":%.1f},"
      "\"curl\":{\"medianMBs\":%.1f,\"p95MBs\":%.1f}}",
      name, input.size(), identical ? "true" : "false", ours.median, ours.p95, theirs.median,
      theirs.p95);
}

// An input whose output passes curl's limit: curl refuses it whole, UrlEncode
// must still give exactly what curl gives chunk by chunk.
void PrintLargeCase(CURL* curl) {
  const std::string input = RandomBytes(40 << 20, 0x5eed);
  const bool curlRefusesWhole = !CurlEscape(curl, input.data(), input.size());
  const bool identical = stringutil::UrlEncode(input) == CurlEscapeChunked(curl, input);
  std::printf("\"large\":{\"bytes\":%zu,\"curlRefusesWhole\":%s,\"identical\":%s}", input.size(),
              curlRefusesWhole ? "true" : "false", identical ? "true" : "false");
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 15;
  curl_global_init(CURL_GLOBAL_NOTHING);
  {
    CurlHandle curl;
    std::printf("{\"curlVersion\":\"%s\",", curl_version_info(CURLVERSION_NOW)->version);
    PrintCase("random", RandomBytes(megabytes << 20, 0x9e3779b97f4a7c15ULL), repeats, curl.handle);
    std::printf(",");
    PrintCase("ascii", AsciiText(megabytes << 20), repeats, curl.handle);
    std::printf(",");
    PrintLargeCase(curl.handle);
    std::printf("}\n");
  }
  curl_global_cleanup();
  return 0;
}
