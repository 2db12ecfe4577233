// Reading the page-layout picture as a person would: the sheet, the logical
// pages on it (where each lies, which way up it is, the number it carries),
// the order arrow, and the document's pages beside the sheet with their
// count. The colours are those the artwork's description names, read from
// the description itself; the numbers are read in the artwork's pixel font.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "picturegen/pixel_font.h"
#include "testing/state_dir.h"
#include "user/window_picture.h"

namespace picturereader {

// The named colours of a picture description (0xRRGGBB).
inline std::map<std::string, std::uint32_t> DescriptionColours(const std::string& file) {
  std::ifstream in(pxltest::SourceDir() + "/outside/pxlres/pictures/" + file);
  std::map<std::string, std::uint32_t> colours;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string keyword, name, value;
    if (words >> keyword >> name >> value && keyword == "colour")
      colours[name] = static_cast<std::uint32_t>(std::stoul(value, nullptr, 0));
  }
  return colours;
}

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
  bool Holds(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// A page as the picture shows it: its box, the side its top (the bar) is
// on as a turn (0 top, 90 right, 180 bottom, 270 left; -1 no bar) and its
// number (-1 none, or none readable).
struct PageSeen {
  Box box;
  int turn = -1;
  int number = -1;
};

class Reader {
 public:
  explicit Reader(const pxl::user::WindowPicture& p) : p_(p), colours_(DescriptionColours("layout.pic")) {}

  std::uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= p_.width || y >= p_.height) return 0xFFFFFFFFu;
    const std::size_t i = (static_cast<std::size_t>(y) * p_.width + x) * 3;
    return std::uint32_t{p_.rgb[i]} << 16 | std::uint32_t{p_.rgb[i + 1]} << 8 | p_.rgb[i + 2];
  }
  std::uint32_t Colour(const std::string& name) const { return colours_.at(name); }
  bool Is(int x, int y, const std::string& name) const { return At(x, y) == Colour(name); }
  int Count(const std::string& name, const Box& within) const {
    int n = 0;
    for (int y = within.y; y < within.y + within.h; ++y)
      for (int x = within.x; x < within.x + within.w; ++x) n += Is(x, y, name) ? 1 : 0;
    return n;
  }
  int Count(const std::string& name) const { return Count(name, Box{0, 0, p_.width, p_.height}); }

  // The box around every pixel of the colour, if any.
  std::optional<Box> Bounds(const std::string& name) const {
    int x0 = p_.width, y0 = p_.height, x1 = -1, y1 = -1;
    for (int y = 0; y < p_.height; ++y)
      for (int x = 0; x < p_.width; ++x)
        if (Is(x, y, name)) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    if (x1 < 0) return std::nullopt;
    return Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }

  // The frames of the colour whose top-left corner is seen, with the box
  // their edges give.
  std::vector<Box> Frames(const std::string& edge) const {
    std::vector<Box> out;
    for (int y = 0; y < p_.height; ++y)
      for (int x = 0; x < p_.width; ++x) {
        if (!Is(x, y, edge) || !Is(x + 1, y, edge) || !Is(x, y + 1, edge) || Is(x - 1, y, edge) || Is(x, y - 1, edge))
          continue;
        int w = 1, h = 1;
        while (Is(x + w, y, edge)) ++w;
        while (Is(x, y + h, edge)) ++h;
        out.push_back(Box{x, y, w, h});
      }
    return out;
  }

  // The pages inside `within` (all of them when not given).
  std::vector<PageSeen> Pages(std::optional<Box> within = std::nullopt) const {
    std::vector<PageSeen> pages;
    for (const Box& b : Frames("page-edge")) {
      if (within && !within->Holds(b.x, b.y)) continue;
      if (b.w < 3 || b.h < 3) continue;
      PageSeen page;
      page.box = b;
      page.turn = BarSide(b);
      page.number = Number(b, page.turn);
      pages.push_back(page);
    }
    return pages;
  }

  // The cells drawn in the edge colour within `within`: frames found by any
  // corner that is still to be seen, their edges followed under what is
  // drawn over them in the colour `over` (the order arrow), those that
  // overlap being one cell.
  std::vector<Box> Cells(const std::string& edge, const Box& within, const std::string& over) const {
    std::vector<Box> found;
    auto e = [&](int x, int y) { return Is(x, y, edge); };
    auto under = [&](int px, int py) { return Is(px, py, edge) || Is(px, py, over); };
    for (int y = within.y; y < within.y + within.h; ++y)
      for (int x = within.x; x < within.x + within.w; ++x) {
        if (!e(x, y)) continue;
        const bool left = e(x - 1, y), right = e(x + 1, y), up = e(x, y - 1), down = e(x, y + 1);
        int sx = 0, sy = 0;  // the directions the corner's edges run
        if (right && down && !left && !up) sx = 1, sy = 1;
        else if (left && down && !right && !up) sx = -1, sy = 1;
        else if (right && up && !left && !down) sx = 1, sy = -1;
        else if (left && up && !right && !down) sx = -1, sy = -1;
        else continue;
        // An edge runs on under a line that crosses it, not under one that
        // runs along it (that could lead into the next cell).
        auto follow = [&](int dx, int dy) {
          int n = 1, hidden = 0;
          while (under(x + dx * n, y + dy * n) && hidden <= 3) {
            hidden = e(x + dx * n, y + dy * n) ? 0 : hidden + 1;
            ++n;
          }
          while (n > 1 && !e(x + dx * (n - 1), y + dy * (n - 1))) --n;  // an edge ends in its own colour
          return n;
        };
        const int w = follow(sx, 0), h = follow(0, sy);
        const Box b{sx > 0 ? x : x - w + 1, sy > 0 ? y : y - h + 1, w, h};
        if (within.Holds(b.x, b.y)) found.push_back(b);
      }
    // Boxes that overlap are one cell: merge them.
    std::vector<Box> cells;
    for (const Box& b : found) {
      auto overlaps = [&](const Box& c) {
        return b.x < c.x + c.w && c.x < b.x + b.w && b.y < c.y + c.h && c.y < b.y + b.h;
      };
      auto it = std::find_if(cells.begin(), cells.end(), overlaps);
      if (it == cells.end()) {
        cells.push_back(b);
        continue;
      }
      const int x0 = std::min(it->x, b.x), y0 = std::min(it->y, b.y);
      const int x1 = std::max(it->x + it->w, b.x + b.w), y1 = std::max(it->y + it->h, b.y + b.h);
      *it = Box{x0, y0, x1 - x0, y1 - y0};
    }
    return cells;
  }

  // A number written outside `outside` (the document's pages beside the
  // sheet): its value, where it is, and its turn as the bar nearest to it
  // tells (above 0, below 180).
  struct Label {
    int number = -1;
    int turn = -1;
    Box box;
  };
  std::optional<Label> LabelOutside(const Box& outside) const {
    int x0 = p_.width, y0 = p_.height, x1 = -1, y1 = -1;
    for (int y = 0; y < p_.height; ++y)
      for (int x = 0; x < p_.width; ++x)
        if (!outside.Holds(x, y) && Is(x, y, "page-number"))
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    if (x1 < 0) return std::nullopt;
    Label label;
    label.box = Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    int above = 0, below = 0;
    for (int y = 0; y < p_.height; ++y)
      for (int x = x0; x <= x1; ++x)
        if (!outside.Holds(x, y) && Is(x, y, "page-bar")) (y < y0 ? above : y > y1 ? below : above) += 1;
    label.turn = above > 0 && below == 0 ? 0 : below > 0 && above == 0 ? 180 : -1;
    label.number = Decode(x0, y0, x1, y1, label.turn);
    return label;
  }

  // Where the order arrow starts (its dot) and the way its first stretch
  // goes: 'r', 'l', 'd' or 'u'; nothing when there is no arrow.
  std::optional<std::pair<Box, char>> ArrowStart() const {
    for (int y = 1; y + 1 < p_.height; ++y)
      for (int x = 1; x + 1 < p_.width; ++x) {
        bool dot = true;
        for (int j = -1; j <= 1 && dot; ++j)
          for (int i = -1; i <= 1 && dot; ++i) dot = Is(x + i, y + j, "arrow");
        if (!dot) continue;
        const char way = Is(x + 3, y, "arrow") ? 'r' : Is(x - 3, y, "arrow") ? 'l' : Is(x, y + 3, "arrow") ? 'd' : 'u';
        return std::make_pair(Box{x - 1, y - 1, 3, 3}, way);
      }
    return std::nullopt;
  }

 private:
  int BarSide(const Box& b) const {
    auto line = [&](int x0, int y0, int dx, int dy, int n) {
      int k = 0;
      for (int i = 0; i < n; ++i) k += Is(x0 + dx * i, y0 + dy * i, "page-bar") ? 1 : 0;
      return k;
    };
    int best = -1, most = 0;
    const int sides[4][5] = {{b.x + 1, b.y + 1, 1, 0, b.w - 2},
                             {b.x + b.w - 2, b.y + 1, 0, 1, b.h - 2},
                             {b.x + 1, b.y + b.h - 2, 1, 0, b.w - 2},
                             {b.x + 1, b.y + 1, 0, 1, b.h - 2}};
    for (int inset = 0; inset <= 1; ++inset)
      for (int s = 0; s < 4; ++s) {
        const int* v = sides[s];
        const int ox = s == 1 ? -inset : s == 3 ? inset : 0, oy = s == 0 ? inset : s == 2 ? -inset : 0;
        const int k = line(v[0] + ox, v[1] + oy, v[2], v[3], v[4]);
        if (k > most && k >= v[4] / 2) most = k, best = s * 90;
      }
    return best;
  }

  // The number inside the page, its glyphs turned back upright.
  int Number(const Box& b, int turn) const {
    int x0 = b.x + b.w, y0 = b.y + b.h, x1 = -1, y1 = -1;
    for (int y = b.y + 1; y < b.y + b.h - 1; ++y)
      for (int x = b.x + 1; x < b.x + b.w - 1; ++x)
        if (Is(x, y, "page-number")) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    if (x1 < 0) return -1;
    return Decode(x0, y0, x1, y1, turn);
  }

  // The number in the box of its pixels, written with the turn.
  int Decode(int x0, int y0, int x1, int y1, int turn) const {
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    const bool across = turn == 0 || turn == 180 || turn == -1;
    const int width = across ? w : h, height = across ? h : w;
    if (height != picturegen::kGlyphHeight || (width + 1) % (picturegen::kGlyphWidth + 1) != 0) return -1;
    // Pixel (u, v) of the upright text, found where the turn put it.
    auto lit = [&](int u, int v) {
      switch (turn) {
        case 90: return Is(x0 + (height - 1 - v), y0 + u, "page-number");
        case 180: return Is(x0 + (width - 1 - u), y0 + (height - 1 - v), "page-number");
        case 270: return Is(x0 + v, y0 + (width - 1 - u), "page-number");
        default: return Is(x0 + u, y0 + v, "page-number");
      }
    };
    int number = 0;
    for (int g = 0; g < (width + 1) / (picturegen::kGlyphWidth + 1); ++g) {
      int digit = -1;
      for (char c = '0'; c <= '9' && digit < 0; ++c) {
        const std::uint8_t* rows = picturegen::GlyphRows(c);
        bool same = true;
        for (int v = 0; v < picturegen::kGlyphHeight && same; ++v)
          for (int u = 0; u < picturegen::kGlyphWidth && same; ++u)
            same = lit(g * (picturegen::kGlyphWidth + 1) + u, v) == ((rows[v] & (4 >> u)) != 0);
        if (same) digit = c - '0';
      }
      if (digit < 0) return -1;
      number = number * 10 + digit;
    }
    return number;
  }

  const pxl::user::WindowPicture& p_;
  std::map<std::string, std::uint32_t> colours_;
};

}  // namespace picturereader
