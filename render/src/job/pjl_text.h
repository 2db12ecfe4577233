// The PJL text of a job is built line by line in a bounded buffer. Text that
// comes from outside the driver (document, user, host and device names, job
// names, hold keys, credentials, client ids) enters a line only through
// PjlText::Outside, which makes it safe: control characters are replaced, and
// so is a quote inside a quoted value, so that no such text can end a line,
// leave the PJL layer or close a quoted value early.
#pragma once

#include <cstddef>
#include <string>

#include "win/base.h"

inline constexpr char PJL_REPLACEMENT = '_';

// Cuts `text` to at most `maxBytes` bytes (without splitting a double-byte
// character of the ANSI code page) and replaces every byte below 0x20, 0x7F,
// and inside a quoted value every '"', by PJL_REPLACEMENT.
std::string SanitizePjlText(const char* text, size_t maxBytes, bool quoted);

// Converts `text` to the ANSI code page once and keeps the longest run of
// whole characters that fits `size` bytes with its NUL: a lead byte is
// never left without its trail byte. An empty or unconvertible text gives "".
// Only the start of a long text that can reach the field is converted, so
// the time is that of the field, however long the text.
void WideToAnsiField(LPCWSTR text, char* out, size_t size);

// Keeps the longest run of whole characters of the ANSI text `ansi` (`bytes`
// long, no NUL needed) that fits `size` bytes with its NUL, as
// WideToAnsiField does; `out` may be `ansi` itself.
void CutAnsiToField(const char* ansi, size_t bytes, char* out, size_t size);

class PjlText {
 public:
  PjlText(char* buffer, size_t capacity) : buf_(buffer), cap_(capacity) {
    if (cap_ > 0) buf_[0] = '\0';
  }

  // Text of the driver itself (keywords, numbers, fixed lines), formatted.
  PjlText& Fixed(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Outside text, made safe and cut to `maxBytes`.
  PjlText& Outside(const char* text, size_t maxBytes, bool quoted);
  // Raw bytes of the driver (the UEL).
  PjlText& Bytes(const char* bytes, size_t count);

  size_t length() const { return len_; }
  // True when something did not fit; the text then ends at the last whole
  // piece that did.
  bool overflowed() const { return overflowed_; }

 private:
  char* buf_;
  size_t cap_;
  size_t len_ = 0;
  bool overflowed_ = false;
};
