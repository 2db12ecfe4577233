// The picture description: what its lines draw, the bitmap files made of
// them, and the faults of a description, each named with its line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "picturegen/picture_description.h"
#include "picturegen/pixel_font.h"

namespace {

using picturegen::Picture;

// Parses a description meant to hold exactly one picture, shows the parse error on failure, and
// returns an empty Picture when none was made.
Picture One(const std::string& text) {
  std::vector<Picture> pictures;
  std::string error;
  EXPECT_TRUE(picturegen::ParseDescription(text, &pictures, &error)) << error;
  EXPECT_EQ(pictures.size(), 1u);
  return pictures.empty() ? Picture{} : pictures[0];
}

// Pixels are stored row by row, at y times width plus x.
std::uint32_t At(const Picture& p, int x, int y) { return p.pixels[static_cast<size_t>(y) * p.width + x]; }

// The four colours Page looks up by name; page-number is black, which digitIn relies on.
constexpr char kPageColours[] =
    "colour page 0xFFFFFF\ncolour page-edge 0x808080\ncolour page-bar 0x0000FF\ncolour page-number 0x000000\n";

// frame 5 0 5 4 has edges at x 5 and 9 and at y 0 and 3, so 7,1 is inside; rect 1 1 3 2 covers x 1
// to 3 and y 1 to 2, so 4,2 keeps the fill.
TEST(PictureDescription, ShapesDrawWhereTheySay) {
  const Picture p = One(
      "colour key 0xFF00FF\n"
      "group dot\n  rect 0 0 1 1 0x00FF00\nend\n"
      "bitmap 7 10 8\n  fill key\n  rect 1 1 3 2 0x112233\n  frame 5 0 5 4 0x445566\n"
      "  line 0 7 9 7 0x778899\n  use dot 9 5\nend\n");
  EXPECT_EQ(p.id, 7u);
  EXPECT_EQ(At(p, 0, 0), 0xFF00FFu);
  EXPECT_EQ(At(p, 1, 1), 0x112233u);
  EXPECT_EQ(At(p, 3, 2), 0x112233u);
  EXPECT_EQ(At(p, 4, 2), 0xFF00FFu);
  EXPECT_EQ(At(p, 5, 0), 0x445566u);
  EXPECT_EQ(At(p, 7, 1), 0xFF00FFu) << "a frame's inside stays";
  EXPECT_EQ(At(p, 9, 3), 0x445566u);
  EXPECT_EQ(At(p, 4, 7), 0x778899u);
  EXPECT_EQ(At(p, 9, 5), 0x00FF00u) << "the group moved by the use";
}

// A page's top shows as its bar, on the side the turn takes it to; pages
// of a sheet lie in their order.
TEST(PictureDescription, PagesShowTheirTopAndOrder) {
  // For a 20×30 page the inside is 1,1 and 18×28, and with inset 1 the bar is row y 2 (turn 0) or
  // 27 (180), or column x 17 (90) or 2 (270).
  struct Case {
    int turn;
    int x, y;  // a pixel of the bar
  } cases[] = {{0, 10, 2}, {90, 17, 10}, {180, 10, 27}, {270, 2, 10}};
  for (const Case& c : cases) {
    const Picture p = One(std::string(kPageColours) + "bitmap 1 20 30\n  page 0 0 20 30 turn " +
                          std::to_string(c.turn) + " number 7\nend\n");
    EXPECT_EQ(At(p, c.x, c.y), 0x0000FFu) << c.turn;
    EXPECT_EQ(At(p, 0, 0), 0x808080u);
  }
  // Order 3 (down, then leftwards) on 2 x 2: page 1 top right, 2 below it.
  const Picture sheet =
      One(std::string(kPageColours) + "colour key 0xFF00FF\nbitmap 2 40 40\n  fill key\n  pages 0 0 40 40 2 2 order 3\nend\n");
  // Finds which of 1 to 4 lies in a 20×20 cell by matching a 3×5 glyph, where black pixels must be
  // exactly the glyph's set bits; returns '?' if none matches.
  auto digitIn = [&](int x0, int y0) {
    for (char d = '1'; d <= '4'; ++d) {
      const std::uint8_t* rows = picturegen::GlyphRows(d);
      // Find the glyph anywhere in the cell.
      for (int y = y0; y < y0 + 20 - 5; ++y)
        for (int x = x0; x < x0 + 20 - 3; ++x) {
          bool same = true;
          for (int v = 0; v < 5 && same; ++v)
            for (int u = 0; u < 3 && same; ++u) same = (At(sheet, x + u, y + v) == 0) == ((rows[v] & (4 >> u)) != 0);
          if (same) return d;
        }
    }
    return '?';
  };
  // Order 3 on 2×2 puts m 0 at column 1 row 0, m 1 below it, then column 0; first is 1, so the
  // numbers run 1 to 4.
  EXPECT_EQ(digitIn(20, 0), '1');
  EXPECT_EQ(digitIn(20, 20), '2');
  EXPECT_EQ(digitIn(0, 0), '3');
  EXPECT_EQ(digitIn(0, 20), '4');
}

TEST(PictureDescription, IndexedBitmapsKeepTheirColourTable) {
  // Entries 0 and 1 come from palette, 2 to 5 from the ramp, and 0xABCDEF is appended as entry 6
  // when drawn; @1 draws white by its entry.
  const Picture p = One(
      "bitmap 3 8 2 indexed\n  palette 0 0x000000\n  palette 1 0xFFFFFF\n  ramp 2 5 0x000000 0x0000FF\n"
      "  bands 0 0 8 1 2 5\n  rect 0 1 8 1 @1\n  rect 7 1 1 1 0xABCDEF\nend\n");
  ASSERT_EQ(p.table.size(), 7u) << "black, white, the ramp and one colour drawn";
  EXPECT_EQ(p.table[5], 0x0000FFu);
  EXPECT_EQ(p.table[3], 0x000055u);
  // Bands over 8 columns and entries 2 to 5: column x gets 2 + x*4/8, so column 0 gets 2 and
  // column 7 gets 5; row 1 starts at index 8.
  EXPECT_EQ(p.entries[0], 2);
  EXPECT_EQ(p.entries[7], 5) << "four bands of two columns";
  EXPECT_EQ(p.entries[8], 1);
  EXPECT_EQ(p.entries[15], 6);
  EXPECT_EQ(p.table[6], 0xABCDEFu);
  const std::vector<std::uint8_t> file = picturegen::BitmapFile(p);
  // Two rows of 8 one-byte pixels need no padding, so each row takes 8 bytes.
  ASSERT_EQ(file.size(), 14u + 40 + 7 * 4 + 2 * 8);
  EXPECT_EQ(file[0], 'B');
  // Offsets 14 and 32 of the info header hold the bits per pixel and the colours used.
  EXPECT_EQ(file[14 + 14], 8) << "8 bits a pixel";
  EXPECT_EQ(file[14 + 32], 7) << "colours used";
  // The first pixel byte is row 1's first entry, 1, since rows go bottom first.
  EXPECT_EQ(file[14 + 40 + 7 * 4], 1) << "the bottom row first";
}

TEST(PictureDescription, IconsAreClearWhereTheySaySo) {
  // Two 32-bit pixels make 8 bytes: bytes 0 to 3 are the clear pixel with alpha 0, and bytes 4 to
  // 7 are 0x102030 as 0x30, 0x20, 0x10, 0xFF.
  const Picture p = One("icon 9 2 1\n  fill clear\n  rect 1 0 1 1 0x102030\nend\n");
  const std::vector<std::uint8_t> file = picturegen::BitmapFile(p);
  ASSERT_EQ(file.size(), 14u + 40 + 8);
  EXPECT_EQ(file[14 + 14], 32);
  EXPECT_EQ(file[14 + 40 + 3], 0) << "clear";
  EXPECT_EQ(file[14 + 40 + 4], 0x30);
  EXPECT_EQ(file[14 + 40 + 7], 0xFF) << "drawn";
}

TEST(PictureDescription, FaultsNameTheirLineAndRule) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"bitmap 1 4 4\n  rect 0 0 1 1 pink\nend\n", "line 2: 'pink' is not a colour"},
      {"bitmap 1 4 4\n  rect 0 0 1\nend\n", "line 2: expected: rect|frame X Y W H C"},
      {"bitmap 1 4 4\n  fill 0x000000\n", "line 2: the description ends inside a picture or group"},
      {"bitmap 1 4 4\nend\nbitmap 1 2 2\nend\n", "line 3: bitmap 1 is already described at line 1"},
      {"bitmap 1 0 4\nend\n", "line 1: a width must be from 1 to 1024, not 0"},
      {"bitmap 1 4 4\n  page 0 0 4 4 turn 45\nend\n", "line 2: a turn must be 0, 90, 180 or 270, not 45"},
      {"bitmap 1 4 4\n  palette 0 0x000000\nend\n", "line 2: a colour table belongs to an indexed bitmap"},
      {"bitmap 1 4 4\n  fill clear\nend\n", "line 2: only an icon has clear pixels"},
      {"bitmap 1 4 4\n  use nothing 0 0\nend\n", "line 2: no group 'nothing' is defined above"},
      {"bitmap 1 4 4\n  text 0 0 0x000000 \"a\"\nend\n", "line 2: the font has no 'a'"},
      {"bitmap 1 4 4\n  page 0 0 4 4\nend\n", "line 2: pages need the colour 'page' defined"},
      {"picture 1 4 4\n", "line 1: expected colour, group, bitmap or icon, not 'picture'"},
  };
  for (const Case& c : cases) {
    std::vector<Picture> pictures;
    std::string error;
    EXPECT_FALSE(picturegen::ParseDescription(c.text, &pictures, &error)) << c.text;
    // Each expected fault is matched as a prefix, so the message may go on after it.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
  }
  // An indexed bitmap has 256 colours at most.
  std::string many = "bitmap 1 257 1 indexed\n";
  // 257 distinct literals, 0x100000 to 0x100256. Entry 0 already holds black, so the table fills
  // and faults before the last rect.
  for (int i = 0; i < 257; ++i) many += "  rect " + std::to_string(i) + " 0 1 1 0x" + std::to_string(100000 + i) + "\n";
  many += "end\n";
  std::vector<Picture> pictures;
  std::string error;
  EXPECT_FALSE(picturegen::ParseDescription(many, &pictures, &error));
  EXPECT_NE(error.find("at most 256 colours"), std::string::npos) << error;
}

}  // namespace
