// The document-monitor client stand-in as tests see it: where its three
// builds are, its installation in the registry, and its log of the calls it
// received, read back into calls a test can compare.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pxltest::docmon {

// The client builds: whole, without the optional entry points, and without
// the required VtqSetJobId.
inline constexpr char kWhole[] = "vtqapi";
inline constexpr char kRequiredOnly[] = "vtqapi_required";
inline constexpr char kIncomplete[] = "vtqapi_incomplete";
// The library file of a build.
std::string LibraryPath(const char* build);

// One logged call: "VtqCreateClientId session=1 id=WDL01 -> 1".
struct Call {
  std::string name;
  std::map<std::string, std::string> fields;  // bytes= is decoded into `bytes`
  std::string result;
  std::vector<uint8_t> bytes;
};
std::vector<Call> ReadLog(const std::string& path);
std::vector<std::string> Names(const std::vector<Call>& calls);

}  // namespace pxltest::docmon
