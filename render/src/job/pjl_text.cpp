#include "job/pjl_text.h"

#include <cstdarg>
#include <cstdio>
#include <climits>
#include <cstring>

#include "kernel/code_page.h"

std::string SanitizePjlText(const char* text, size_t maxBytes, bool quoted) {
  std::string out;
  if (text == nullptr) return out;
  size_t n = 0;
  while (n < maxBytes && text[n] != '\0') ++n;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    BYTE b = BYTE(text[i]);
    if (IsDBCSLeadByte(b)) {
      // A lead byte at the cut, or one without its trail byte, is left out:
      // it would join whatever the printer reads next.
      if (i + 1 >= n || BYTE(text[i + 1]) < 0x40) continue;
      out += char(b);
      out += text[++i];
      continue;
    }
    bool unsafe = b < 0x20 || b == 0x7F || (quoted && b == '"');
    out += unsafe ? PJL_REPLACEMENT : char(b);
  }
  return out;
}

void CutAnsiToField(const char* ansi, size_t bytes, char* out, size_t size) {
  if (size == 0) return;
  size_t kept = 0;
  while (kept < bytes) {
    const size_t step = IsDBCSLeadByte(BYTE(ansi[kept])) && kept + 1 < bytes ? 2 : 1;
    if (kept + step > size - 1) break;
    kept += step;
  }
  std::memmove(out, ansi, kept);
  out[kept] = '\0';
}

void WideToAnsiField(LPCWSTR text, char* out, size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  if (text == nullptr) return;
  // Every UTF-16 unit gives at least half a byte (a character the page lacks
  // gives its one default byte, a surrogate pair one character), so the first
  // 2 x size units give more than the field holds: the rest is never read.
  // The cut is a whole character when it is no longer than the field, and a
  // pair is never split.
  const size_t most = 2 * size;
  size_t units = 0;
  while (units < most && text[units] != 0) ++units;
  if (units == most && text[units] != 0 && (text[units - 1] & 0xFC00) == 0xD800) ++units;
  if (units == 0 || units > size_t(INT_MAX) / 4) return;
  // At most 3 bytes a unit in any page the process may select.
  std::string ansi(3 * units, '\0');
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, int(units), ansi.data(), int(ansi.size()), nullptr, nullptr);
  if (bytes <= 0) return;
  CutAnsiToField(ansi.data(), size_t(bytes), out, size);
}

PjlText& PjlText::Bytes(const char* bytes, size_t count) {
  if (overflowed_ || count >= cap_ - len_) {
    overflowed_ = true;
    return *this;
  }
  std::memcpy(buf_ + len_, bytes, count);
  len_ += count;
  buf_[len_] = '\0';
  return *this;
}

PjlText& PjlText::Fixed(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0 || size_t(n) >= sizeof line) {
    overflowed_ = true;
    return *this;
  }
  return Bytes(line, size_t(n));
}

PjlText& PjlText::Outside(const char* text, size_t maxBytes, bool quoted) {
  std::string safe = SanitizePjlText(text, maxBytes, quoted);
  return Bytes(safe.data(), safe.size());
}
