// Strings and face names of a document are UTF-8; the front end's text calls
// take UTF-16. The reading is strict: continuation bytes are checked, and
// overlong forms, surrogates and values above U+10FFFF are not UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pxlprint {

// Whether `s` is UTF-8; false with the offset of the first byte of the first
// sequence that is not.
bool IsUtf8(std::string_view s, size_t* bad);

// `s` in UTF-16 (a character above U+FFFF as a surrogate pair) into `out`,
// which has room for s.size() units (the most it can take), and how many
// units that made; false with the offset of the first byte that is not
// UTF-8, `out` then holding the characters before it.
bool Utf8ToUtf16(std::string_view s, char16_t* out, size_t* units, size_t* bad);
// The same into a string.
bool Utf8ToUtf16(std::string_view s, std::u16string* out, size_t* bad);

}  // namespace pxlprint
