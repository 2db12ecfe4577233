// Small TrueType files built for tests: a face of a few glyphs (squares and
// composites of other glyphs), with the tables a font engine and the font
// configuration need to find and draw it, so that a test can make faces
// that are damaged or hostile in one chosen way.
//
//   pxltest::TrueTypeFace face;
//   face.glyphs = {pxltest::Square(), pxltest::Square(),
//                  pxltest::Composite(std::vector<uint16_t>(100, 1))};
//   std::vector<uint8_t> file = face.Build();
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace pxltest {

using FontBytes = std::vector<uint8_t>;

namespace truetype_detail {
inline void Put16(FontBytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
inline void Put32(FontBytes& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}
inline void Set32(FontBytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}
inline uint32_t Checksum(const FontBytes& t) {
  uint32_t sum = 0;
  for (size_t i = 0; i < t.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < t.size() ? t[i + k] : 0);
    sum += word;
  }
  return sum;
}
}  // namespace truetype_detail

// A simple glyph: one square contour of four points.
inline FontBytes Square() {
  using namespace truetype_detail;
  FontBytes g;
  Put16(g, 1);                                              // one contour
  for (uint32_t v : {100u, 0u, 900u, 800u}) Put16(g, v);    // bounding box
  Put16(g, 3);                                              // its last point
  Put16(g, 0);                                              // no instructions
  for (int i = 0; i < 4; ++i) g.push_back(0x01);            // on the curve, 16-bit coordinates
  for (uint32_t x : {100u, 800u, 0u, 0xFFFFu - 799}) Put16(g, x);  // x deltas: 100, +800, 0, -800
  for (uint32_t y : {0u, 0u, 800u, 0u}) Put16(g, y);               // y deltas
  return g;
}

// A composite glyph of the given components, each placed at the origin.
inline FontBytes Composite(const std::vector<uint16_t>& components) {
  using namespace truetype_detail;
  FontBytes g;
  Put16(g, 0xFFFF);  // numberOfContours -1
  for (uint32_t v : {100u, 0u, 900u, 800u}) Put16(g, v);
  for (size_t i = 0; i < components.size(); ++i) {
    const uint32_t more = i + 1 < components.size() ? 0x0020 : 0;
    Put16(g, 0x0001 | 0x0002 | more);  // word arguments, x and y offsets
    Put16(g, components[i]);
    Put16(g, 0);
    Put16(g, 0);
  }
  return g;
}

struct TrueTypeFace {
  std::u16string family = u"Test Face";
  std::vector<FontBytes> glyphs;  // glyph 0 is the missing glyph
  // Glyph of each character from 'A' on; empty: 'A' is glyph 1, 'B' glyph 2...
  std::vector<uint16_t> charGlyphs;
  // The glyph count "maxp" claims; -1: the number of glyphs.
  int claimedGlyphs = -1;
  // Extra tables (tag, bytes), e.g. a vertical-substitution "mort".
  std::vector<std::pair<std::string, FontBytes>> extra;

  FontBytes Build() const {
    using namespace truetype_detail;
    const uint32_t count = uint32_t(glyphs.size());
    const uint32_t claimed = claimedGlyphs < 0 ? count : uint32_t(claimedGlyphs);

    FontBytes glyf, loca;
    for (const FontBytes& g : glyphs) {
      Put32(loca, uint32_t(glyf.size()));
      glyf.insert(glyf.end(), g.begin(), g.end());
      while (glyf.size() % 4) glyf.push_back(0);
    }
    Put32(loca, uint32_t(glyf.size()));

    FontBytes head;
    Put32(head, 0x00010000);
    Put32(head, 0x00010000);
    Put32(head, 0);           // checksum adjustment
    Put32(head, 0x5F0F3CF5);  // magic
    Put16(head, 0x000B);
    Put16(head, 1000);  // units per em
    for (int i = 0; i < 4; ++i) Put32(head, 0);  // dates
    for (uint32_t v : {0u, 0u, 1000u, 1000u}) Put16(head, v);
    Put16(head, 0);  // style
    Put16(head, 8);  // smallest readable size
    Put16(head, 2);
    Put16(head, 1);  // 32-bit "loca"
    Put16(head, 0);

    FontBytes hhea;
    Put32(hhea, 0x00010000);
    Put16(hhea, 800);
    Put16(hhea, 0xFFFF - 199);  // descender -200
    Put16(hhea, 0);
    Put16(hhea, 1000);  // widest advance
    for (int i = 0; i < 10; ++i) Put16(hhea, i == 3 ? 1 : 0);  // ..., caret slope rise 1, ...
    Put16(hhea, 0);      // metric data format
    Put16(hhea, count);  // long metrics

    FontBytes maxp;
    Put32(maxp, 0x00010000);
    Put16(maxp, claimed);
    // Points, contours, composite points and contours, zones, twilight
    // points, storage, functions, instructions, stack, instruction bytes,
    // component elements and depth: generous limits.
    for (uint32_t v : {64u, 8u, 0xFFFFu, 0xFFFFu, 2u, 8u, 64u, 64u, 64u, 256u, 1024u, 0xFFFFu, 16u}) Put16(maxp, v);

    FontBytes hmtx;
    for (uint32_t i = 0; i < count; ++i) {
      Put16(hmtx, 1000);
      Put16(hmtx, 100);
    }

    // Format 4: the characters from 'A' to their glyphs, one segment each.
    std::vector<uint16_t> map = charGlyphs;
    if (map.empty()) {
      for (uint32_t g = 1; g < count; ++g) map.push_back(uint16_t(g));
    }
    FontBytes sub;
    const uint32_t segments = uint32_t(map.size()) + 1;
    Put16(sub, 4);
    Put16(sub, 16 + segments * 8);
    Put16(sub, 0);
    Put16(sub, segments * 2);
    uint32_t range = 1, selector = 0;
    while (range * 2 <= segments) range *= 2, ++selector;
    Put16(sub, range * 2);
    Put16(sub, selector);
    Put16(sub, segments * 2 - range * 2);
    for (size_t i = 0; i < map.size(); ++i) Put16(sub, uint32_t('A' + i));
    Put16(sub, 0xFFFF);
    Put16(sub, 0);
    for (size_t i = 0; i < map.size(); ++i) Put16(sub, uint32_t('A' + i));
    Put16(sub, 0xFFFF);
    for (size_t i = 0; i < map.size(); ++i) Put16(sub, (map[i] - uint32_t('A' + i)) & 0xFFFF);
    Put16(sub, 1);
    for (uint32_t i = 0; i < segments; ++i) Put16(sub, 0);
    FontBytes cmap;
    Put16(cmap, 0);
    Put16(cmap, 1);
    Put16(cmap, 3);
    Put16(cmap, 1);
    Put32(cmap, 12);
    cmap.insert(cmap.end(), sub.begin(), sub.end());

    // Family, style and full name for the Windows platform.
    const std::u16string style = u"Regular";
    const std::u16string names[] = {family, style, family};
    const uint16_t ids[] = {1, 2, 4};
    FontBytes strings, name;
    Put16(name, 0);
    Put16(name, 3);
    Put16(name, 6 + 3 * 12);
    for (int i = 0; i < 3; ++i) {
      for (uint32_t v : {3u, 1u, 0x409u, uint32_t(ids[i]), uint32_t(names[i].size() * 2), uint32_t(strings.size())}) {
        Put16(name, v);
      }
      for (char16_t c : names[i]) Put16(strings, c);
    }
    name.insert(name.end(), strings.begin(), strings.end());

    FontBytes post;
    Put32(post, 0x00030000);
    for (int i = 0; i < 7; ++i) Put32(post, 0);

    FontBytes os2;
    Put16(os2, 1);
    Put16(os2, 500);  // average width
    Put16(os2, 400);  // weight
    Put16(os2, 5);    // width
    for (int i = 0; i < 11; ++i) Put16(os2, 0);  // type, sub- and superscripts, strike-out
    Put16(os2, 0);                                // family class
    for (int i = 0; i < 10; ++i) os2.push_back(0);  // panose
    for (int i = 0; i < 4; ++i) Put32(os2, i == 0 ? 1 : 0);
    for (char c : {'N', 'O', 'N', 'E'}) os2.push_back(uint8_t(c));
    Put16(os2, 0x40);  // regular
    Put16(os2, 'A');
    Put16(os2, 'Z');
    Put16(os2, 800);
    Put16(os2, 0xFFFF - 199);
    Put16(os2, 0);
    Put16(os2, 800);
    Put16(os2, 200);
    Put32(os2, 1);
    Put32(os2, 0);

    std::vector<std::pair<std::string, FontBytes>> tables = {{"OS/2", os2}, {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
              {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}, {"name", name}, {"post", post}};
    for (const auto& t : extra) tables.push_back(t);
    std::sort(tables.begin(), tables.end());

    FontBytes out;
    const uint32_t n = uint32_t(tables.size());
    Put32(out, 0x00010000);
    Put16(out, n);
    uint32_t pow2 = 1, log2 = 0;
    while (pow2 * 2 <= n) pow2 *= 2, ++log2;
    Put16(out, pow2 * 16);
    Put16(out, log2);
    Put16(out, n * 16 - pow2 * 16);
    uint32_t offset = 12 + n * 16;
    for (const auto& [tag, bytes] : tables) {
      for (char c : tag) out.push_back(uint8_t(c));
      Put32(out, Checksum(bytes));
      Put32(out, offset);
      Put32(out, uint32_t(bytes.size()));
      offset += uint32_t((bytes.size() + 3) & ~size_t(3));
    }
    for (const auto& t : tables) {
      out.insert(out.end(), t.second.begin(), t.second.end());
      while (out.size() % 4) out.push_back(0);
    }
    return out;
  }
};

}  // namespace pxltest
