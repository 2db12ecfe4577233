// UTF-16 <-> UTF-8. Text and file paths differ in one point only: what
// becomes of a surrogate that is half of no pair.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pxl {

// kReplace (text): a lone surrogate becomes U+FFFD, and an encoded
// surrogate in UTF-8 is malformed. kKeep (file paths): a lone surrogate is
// written as its own three-byte form and read back as itself, so a name the
// host holds comes back as it was given.
enum class LoneSurrogate { kReplace, kKeep };

// Appends one code point (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);
void AppendUtf16(std::u16string& out, char32_t cp);

// The character at text[i], a surrogate pair taken as one; moves i past it.
// A lone surrogate comes back as itself.
char32_t NextUtf16(std::u16string_view text, std::size_t& i);

// Reads the UTF-8 character at text[i] into cp and moves i past it. False for
// a malformed one (a bad lead byte, a missing continuation byte, an overlong
// form, past U+10FFFF, an encoded surrogate unless kKeep); i then stands past
// the lead byte and the continuation bytes read before the fault.
bool NextUtf8(std::string_view text, std::size_t& i, char32_t& cp,
              LoneSurrogate lone = LoneSurrogate::kReplace);

std::string Utf16ToUtf8(std::u16string_view text, LoneSurrogate lone = LoneSurrogate::kReplace);
// Each malformed sequence (as NextUtf8 reads it) becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text, LoneSurrogate lone = LoneSurrogate::kReplace);

}  // namespace pxl
