#include "job/pjl_text.h"

#include <cstdarg>
#include <cstdio>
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

void WideToAnsiField(LPCWSTR text, char* out, size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  if (text == nullptr) return;
  const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return;
  std::string ansi(size_t(needed), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), needed, nullptr, nullptr) != needed) return;
  const size_t bytes = size_t(needed) - 1;  // without the NUL
  size_t kept = 0;
  while (kept < bytes) {
    const size_t step = IsDBCSLeadByte(BYTE(ansi[kept])) && kept + 1 < bytes ? 2 : 1;
    if (kept + step > size - 1) break;
    kept += step;
  }
  std::memcpy(out, ansi.data(), kept);
  out[kept] = '\0';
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
