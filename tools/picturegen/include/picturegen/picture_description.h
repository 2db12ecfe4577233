// The readable description of pictures: bitmaps and icons drawn by a few
// lines each, so that a picture of the resource library (or of a model
// file) can be changed by editing text. picturegen compiles a description
// into bitmap files; the model-file writer draws its pictures with the same
// lines.
//
// A description is line based; '#' starts a comment, blank lines are
// ignored. At the top level:
//   colour NAME 0xRRGGBB          a colour name for the lines below
//   group NAME ... end            lines drawn again where `use` names them
//   bitmap ID WIDTH HEIGHT [indexed] ... end
//                                 a bitmap: 24 bits a pixel, or with
//                                 `indexed` 8 bits a pixel and a colour table
//   icon ID WIDTH HEIGHT ... end  an icon: 32 bits a pixel, `clear` pixels
//                                 transparent
// Drawing lines (pixels, origin at the top left; C is a colour: a name,
// 0xRRGGBB, or `clear` in an icon):
//   fill C                        the whole picture
//   rect X Y W H C                a filled rectangle
//   frame X Y W H C               its one-pixel outline
//   line X0 Y0 X1 Y1 C            a one-pixel line
//   path C X0 Y0 X1 Y1 ...        a one-pixel line through the points
//   arrow C X0 Y0 X1 Y1 ...       a path with a dot at its start and a head
//                                 at its end (segments across or down)
//   text X Y C "TEXT" [turn T] [scale S]
//                                 digits, capitals and a few signs of a
//                                 3 x 5 font; turned T degrees (0, 90, 180,
//                                 270) clockwise about the text's box
//   page X Y W H [turn T] [number N]
//                                 a page of a document: colour `page`, edge
//                                 `page-edge`, a bar of `page-bar` along its
//                                 top and its number in `page-number` when
//                                 they fit; turned, the top is where the
//                                 turn takes it
//   pages X Y W H COLS ROWS [order O] [turn T] [first N] [numbers off|same]
//                                 a sheet's cells, each holding a page (one
//                                 pixel in from the cell's edges), numbered
//                                 from N (1) in order O (below), or all N
//   cells X Y W H COLS ROWS [shape portrait|landscape]
//                                 the cells each holding a blank page (no
//                                 bar, no number) of the cell's shape, or a
//                                 portrait or landscape page fitted in the
//                                 cell's middle
//   use NAME DX DY                the group's lines, moved by DX, DY
//   palette I C                   (indexed) colour-table entry I; a colour
//                                 written @I draws with entry I itself
//   ramp I J C0 C1                (indexed) entries I..J from C0 to C1
//   bands X Y W H I J             (indexed) the area in J-I+1 bands of
//                                 equal width across, of entries I..J
// Orders place page m (0-based) of a COLS x ROWS sheet at column c, row r:
//   0 across then down            c = m mod COLS,            r = m div COLS
//   1 down then across            c = m div ROWS,            r = m mod ROWS
//   2 across leftwards then down  c = COLS-1 - m mod COLS,   r = m div COLS
//   3 down then leftwards         c = COLS-1 - m div ROWS,   r = m mod ROWS
//   4..7 as 0..3 from the bottom  r = ROWS-1 - (the row above)
// In an indexed bitmap each colour drawn takes the first table entry that
// holds it, or a new entry after the highest one set so far.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace picturegen {

// A picture's pixels: 0x00RRGGBB, rows top-down; clear pixels of an icon
// carry kClear.
inline constexpr std::uint32_t kClear = 0xFF000000u;

struct Picture {
  enum class Kind { kBitmap, kIcon };
  Kind kind = Kind::kBitmap;
  unsigned id = 0;
  int width = 0;
  int height = 0;
  bool indexed = false;
  std::vector<std::uint32_t> pixels;
  // Indexed bitmaps: the colour table and each pixel's entry.
  std::vector<std::uint32_t> table;
  std::vector<std::uint8_t> entries;
  int line = 0;  // where the picture starts in its description
};

// Colour names and groups a description defines, shared by its pictures.
struct Definitions {
  std::map<std::string, std::uint32_t> colours;
  std::map<std::string, std::vector<std::pair<int, std::string>>> groups;  // lines with their numbers
};

// Every picture of a description; false with "line N: what" in *error.
bool ParseDescription(const std::string& text, std::vector<Picture>* out, std::string* error);

// Draws lines (each with its line number) on a picture of the given size
// with the definitions given; false with "line N: what" in *error.
bool DrawPicture(const std::vector<std::pair<int, std::string>>& lines, const Definitions& definitions,
                 Picture* picture, std::string* error);

// A bitmap file (14-byte file header, then the device-independent bitmap:
// BITMAPINFOHEADER, colour table, bits bottom-up): 24 bits a pixel, 8 with
// the table for an indexed bitmap, 32 with alpha for an icon.
std::vector<std::uint8_t> BitmapFile(const Picture& picture);

}  // namespace picturegen
