/*
 * Reads a call log into Call records, one record per line. Each line is a call name followed by
 * words: a bare word becomes a field with an empty value, a key=value word becomes a field, and
 * the "bytes" key is hex-decoded into raw bytes instead. An optional "->" ends the words and is
 * followed by the result.
 */
#include <fstream>
#include <sstream>

#include "testing/docmon.h"
#include "testing/state_dir.h"

namespace pxltest::docmon {

std::string LibraryPath(const char* build) { return BinaryDir() + "/lib/lib" + build + ".so"; }

namespace {

// Takes pairs of hex digits, so "0aFF" gives 0x0A, 0xFF. A trailing odd digit is dropped, and a
// pair that starts with no hex digit makes std::stoi throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace

std::vector<Call> ReadLog(const std::string& path) {
  std::vector<Call> calls;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Call call;
    words >> call.name;
    std::string word;
    while (words >> word) {
      // Only the word right after "->" is read as the result; anything later on the line is
      // ignored.
      if (word == "->") {
        words >> call.result;
        break;
      }
      size_t eq = word.find('=');
      if (eq == std::string::npos) {
        call.fields[word] = "";
        continue;
      }
      std::string key = word.substr(0, eq), value = word.substr(eq + 1);
      if (key == "bytes") {
        call.bytes = FromHex(value);
      } else {
        call.fields[key] = value;
      }
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

std::vector<std::string> Names(const std::vector<Call>& calls) {
  std::vector<std::string> names;
  for (const Call& c : calls) names.push_back(c.name);
  return names;
}

}  // namespace pxltest::docmon
