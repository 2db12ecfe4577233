// The 3 x 5 pixel font of the pictures: digits, capitals and a few signs.
// Each glyph is five rows of three bits, the leftmost pixel in bit 2.
#pragma once

#include <cstdint>
#include <string>

namespace picturegen {

inline constexpr int kGlyphWidth = 3;
inline constexpr int kGlyphHeight = 5;

// The rows of a character's glyph, or null for one the font lacks.
const std::uint8_t* GlyphRows(char c);
// The width in pixels of a text: glyphs one pixel apart.
inline long TextWidth(const std::string& text) {
  return text.empty() ? 0 : static_cast<long>(text.size()) * (kGlyphWidth + 1) - 1;
}

}  // namespace picturegen
