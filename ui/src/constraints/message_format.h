// Message formatting shared by the conflict messages: a wide printf whose
// format may reorder its arguments, and numbers shown with decimals.
#pragma once

#include <cstddef>
#include <string>

#include "model/items.h"
#include "win/base.h"

// One argument of a message: a number (its bits, as a 4-byte printf
// argument) or a text.
struct FormatArg {
  enum Kind { kNumber, kText } kind;
  DWORD number;
  LPCWSTR text;
  FormatArg(LONG v) : kind(kNumber), number(static_cast<DWORD>(v)), text(nullptr) {}   // NOLINT
  FormatArg(DWORD v) : kind(kNumber), number(v), text(nullptr) {}                     // NOLINT
  FormatArg(LPCWSTR v) : kind(kText), number(0), text(v) {}                            // NOLINT
};

// Formats `format` with the arguments into `out`. The conversions are those
// of the platform's wide printf (flags "-", "0", "#", a width, a precision,
// the sizes "h" and "l", the kinds d i u x X c s, and "%%"). A format that
// begins with "%", 1 to 9 digits from 1 to 9 and "@" has that prefix removed,
// and the n-th conversion of the rest takes the argument the n-th digit names
// (from 1); any other format takes its arguments in order.
// False, and out empty, when a conversion has no argument passed for it, its
// argument is of the other kind, or the conversion is not one of the above.
bool FormatPositional(std::u16string* out, LPCWSTR format, const FormatArg* args, std::size_t count);
// The same into a buffer of `capacity` characters: never writes past it.
// Answers the characters written (without the terminator), or 0 with an
// empty buffer when the text fails as above or does not fit.
int FormatPositional(WCHAR* out, std::size_t capacity, LPCWSTR format, const FormatArg* args,
                     std::size_t count);
template <typename... A>
bool FormatMessageText(std::u16string* out, LPCWSTR format, A... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  return FormatPositional(out, format, list, sizeof...(A));
}

// A number or text of a setting for display. With divisor 1: type 5 and 10
// signed, 6 and 11 unsigned, 20 the text. Other divisors: the quotient, and
// unless `whole` a "." and the remainder (two digits for divisor 100); the
// sign of a negative value is kept even when the quotient is 0. False for an
// unknown type (out left empty).
bool FormatValueText(bool whole, std::u16string* out, LONG divisor, WORD type, const ITEMVALUE* value);
