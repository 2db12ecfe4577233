// A small formatter of %-format strings over 32-bit values and texts, for
// the log sheet's date and time and other short texts.
//
// "%" ["0"] [width] conversion: d and l signed decimal (the sign before the
// fill), u unsigned decimal, x and X upper-case hexadecimal, c a character,
// s a text (no width), b "true" or "false", f a signed 24.8 fixed-point
// number (up to three decimals, trailing zeros left out). Any other
// character after "%" is written itself; a "%" at the end is dropped.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "win/base.h"

struct FORMATARG {
  FORMATARG(LONG v) : value(v) {}  // NOLINT: values pass as they are
  FORMATARG(DWORD v) : value(LONG(v)) {}  // NOLINT
  FORMATARG(const char* s) : text(s) {}  // NOLINT
  LONG value = 0;
  const char* text = nullptr;
};

// Writes at most `size` - 1 characters and a NUL into `out` and answers the
// length written; what does not fit is cut. Missing values count as 0 and
// missing texts as empty.
int FormatText(char* out, size_t size, const char* format, std::initializer_list<FORMATARG> args);
