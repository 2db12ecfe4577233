/*
 * Text and time helpers: upper-casing of names, the length of a zero-terminated wide string, and
 * the current time as a count of 100 ns units since 1601.
 */
#include <chrono>

#include "registry/system_db.h"

namespace pxl::sysdb {

std::u16string Fold(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) {
    // Example: 0xE9 becomes 0xC9, while 0xF7 and 0xFF stay as they are.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 0x20);
  }
  return out;
}

std::size_t WideLength(const WCHAR* text) {
  std::size_t n = 0;
  if (text) {
    while (text[n]) ++n;
  }
  return n;
}

std::int64_t FileTimeNow() {
  // 100 ns intervals between 1601-01-01 and 1970-01-01.
  constexpr std::int64_t kEpochDelta = 116444736000000000LL;
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return kEpochDelta + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

}  // namespace pxl::sysdb
