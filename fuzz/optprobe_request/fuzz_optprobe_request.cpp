// The auto-configuration tool's two outside inputs: the request file the
// property sheet leaves (port, driver folder, model identifier, option
// lines) and the plug-in's answers to the option questions. The answer
// built from them stays one address line and whole answers within its
// room, a string answer framed once and holding no line break.
//
// Input: u16 n, n bytes of request file, then the plug-in's answers, taken
// in the order the questions come: each one a status byte (0 answers), then
// the value's bytes (4 for a number or a flag, 64 for a string).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "optprobe/exchange_files.h"
#include "optprobe/tables.h"

namespace {

struct Answers {
  const std::uint8_t* p;
  std::size_t n;
  std::int32_t Status() {
    if (n == 0) return -1;  // the plug-in has nothing to say
    --n;
    return *p++ & 1 ? -1 : 0;
  }
  void Take(void* out, std::size_t bytes) {
    const std::size_t k = bytes < n ? bytes : n;
    std::memset(out, 0, bytes);
    std::memcpy(out, p, k);
    p += k;
    n -= k;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 64 * 1024) return 0;
  const std::size_t n = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), n);
  optprobe::Request request;
  if (optprobe::ParseRequest(bytes, &request) != optprobe::RequestError::kNone) return 0;
  if (request.port.size() > optprobe::kMaxPort) std::abort();
  optprobe::ModelStringId(request.oid);
  optprobe::ModelFamily(request.oid);

  Answers answers{data + 2 + n, size - 2 - n};
  optprobe::OptionSource source;
  source.has_option = [&](std::uint32_t) {
    std::uint8_t v = 0;
    const std::int32_t s = answers.Status();
    answers.Take(&v, 1);
    return s == 0 ? std::int32_t{v} : s;
  };
  source.boolean = [&](const char*, std::uint32_t* v) {
    const std::int32_t s = answers.Status();
    answers.Take(v, 4);
    return s;
  };
  source.integer = [&](const char*, std::int32_t* v) {
    const std::int32_t s = answers.Status();
    answers.Take(v, 4);
    return s;
  };
  source.uinteger = [&](const char*, std::uint32_t* v) {
    const std::int32_t s = answers.Status();
    answers.Take(v, 4);
    return s;
  };
  source.string = [&](const char*, char v[64]) {
    const std::int32_t s = answers.Status();
    answers.Take(v, 64);  // the plug-in may fill all 64 bytes, NUL or not
    return s;
  };
  const std::string address = "192.168.10.20";
  const std::string answer = optprobe::BuildAnswer(address, request.options, source);
  if (answer.size() > optprobe::kAnswerRoom || answer.compare(0, address.size() + 1, address + "\n") != 0)
    std::abort();
  // Past the address line: answers "0", "1" or a framed value, no line break.
  std::size_t at = address.size() + 1;
  while (at < answer.size()) {
    if (answer[at] == '0' || answer[at] == '1') {
      ++at;
      continue;
    }
    if (answer[at] != '\x02') std::abort();
    const std::size_t end = answer.find('\x02', at + 1);
    if (end == std::string::npos || end - at - 1 > 63) std::abort();
    if (answer.find('\n', at) < end) std::abort();
    at = end + 1;
  }
  return 0;
}
