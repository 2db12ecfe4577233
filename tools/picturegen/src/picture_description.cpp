// Reading a picture description and drawing its lines.
#include "picturegen/picture_description.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "picturegen/pixel_font.h"

namespace picturegen {
namespace {

// A fault of the description, with the line it is on.
struct Fault : std::runtime_error {
  Fault(int line, const std::string& what) : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

// Words of a line; a quoted text is one word, kept with its quotes.
std::vector<std::string> Words(const std::string& line, int n) {
  // Splits on spaces, tabs and carriage returns; a '#' starts a comment only at the start of a
  // word, so "a#b" stays one word. For text 0 0 C "a b" the words are text, 0, 0, C and "a b" with
  // its quotes, which DrawLine strips later; a quote left open to the line's end faults with line
  // n.
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      word += line[i++];
      while (i < line.size() && line[i] != '"') word += line[i++];
      if (i >= line.size()) throw Fault(n, "unterminated text");
      word += line[i++];
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    out.push_back(word);
  }
  return out;
}

// strtol with base 0 takes 0x hex, as colours use, and decimal, but it also reads a leading 0 as
// octal, so "010" is 8. The whole word must be used up: "12px" leaves end at 'p' and faults. An
// overflowing word comes back as LONG_MIN or LONG_MAX and then fails the lo to hi check.
long Number(const std::string& word, int n, long lo, long hi, const char* what) {
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 0);
  if (word.empty() || *end != 0) throw Fault(n, std::string(what) + " must be a number, not '" + word + "'");
  if (v < lo || v > hi)
    throw Fault(n, std::string(what) + " must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " +
                       word);
  return v;
}

constexpr long kMaxSide = 1024;
// A colour that names a table entry of an indexed bitmap.
constexpr std::uint32_t kEntry = 0x40000000u;
// Four times kMaxSide, so the square from 0,0 with this side that fill draws covers any canvas.
constexpr long kCoordinate = 4096;

// Draws into a Picture it does not own. pixels always holds the drawn 0xRRGGBB or kClear. For an
// indexed bitmap, entries holds each pixel's table index alongside it, and set_ marks which of the
// 256 table slots have been given a colour. d_ is a reference, so the Definitions must outlive the
// Canvas.
class Canvas {
 public:
  // Icons start fully clear and other pictures black. An indexed bitmap's entries start at 0, so
  // entry 0 is set to black at once to match those pixels; the table is cleared first.
  Canvas(Picture* p, const Definitions& d) : p_(p), d_(d) {
    p_->pixels.assign(static_cast<std::size_t>(p_->width) * p_->height, p_->kind == Picture::Kind::kIcon ? kClear : 0);
    if (p_->indexed) {
      p_->entries.assign(p_->pixels.size(), 0);
      set_.assign(256, false);
      p_->table.clear();
      Entry(0x000000, 0);  // the pixels start as entry 0, black
    }
  }

  // Resolves a word in this order: @N, a table entry tagged with kEntry so Set can tell it from a
  // plain colour; then clear; then a name from colour lines; then a literal of exactly 0x and six
  // hex digits. ParseDescription refuses names that are clear or begin with 0x, so the order never
  // hides one. "0xFFF" is too short and faults as not a colour.
  std::uint32_t Colour(const std::string& word, int n) const {
    if (word.size() > 1 && word[0] == '@') {
      if (!p_->indexed) throw Fault(n, "only an indexed bitmap draws with table entries");
      return kEntry | static_cast<std::uint32_t>(Number(word.substr(1), n, 0, 255, "an entry"));
    }
    if (word == "clear") {
      if (p_->kind != Picture::Kind::kIcon) throw Fault(n, "only an icon has clear pixels");
      return kClear;
    }
    auto it = d_.colours.find(word);
    if (it != d_.colours.end()) return it->second;
    if (word.rfind("0x", 0) == 0 && word.size() == 8) return static_cast<std::uint32_t>(Number(word, n, 0, 0xFFFFFF, "a colour"));
    throw Fault(n, "'" + word + "' is not a colour: give 0xRRGGBB or a name defined by a colour line");
  }

  void Set(long x, long y, std::uint32_t c, int n) {
    // Entry-tagged colours go to SetEntry; kClear is kept out of that test, so it is always stored
    // as a plain colour.
    if ((c & kEntry) == kEntry && c != kClear) return SetEntry(x, y, static_cast<int>(c & 0xFF), n);
    // Pixels off the canvas are dropped without a fault, so shapes may overhang the edges.
    if (x < 0 || y < 0 || x >= p_->width || y >= p_->height) return;
    const std::size_t at = static_cast<std::size_t>(y) * p_->width + static_cast<std::size_t>(x);
    p_->pixels[at] = c;
    // An indexed bitmap also records the pixel's table index, and a new colour is added to the
    // table.
    if (p_->indexed) p_->entries[at] = static_cast<std::uint8_t>(IndexOf(c, n));
  }
  void SetEntry(long x, long y, int index, int n) {
    // The entry must already be set by palette, ramp, the constructor or an earlier drawn colour.
    // This check comes before clipping, so even an off-canvas pixel faults on an unset entry.
    if (index < 0 || index >= static_cast<int>(p_->table.size()) || !set_[static_cast<std::size_t>(index)])
      throw Fault(n, "colour-table entry " + std::to_string(index) + " is not set");
    if (x < 0 || y < 0 || x >= p_->width || y >= p_->height) return;
    const std::size_t at = static_cast<std::size_t>(y) * p_->width + static_cast<std::size_t>(x);
    p_->pixels[at] = p_->table[static_cast<std::size_t>(index)];
    p_->entries[at] = static_cast<std::uint8_t>(index);
  }
  // Clips the box to the canvas before looping, so a fill costs only width times height Set calls.
  // A zero or negative w or h makes the end not greater than the start, and nothing is drawn.
  void Rect(long x, long y, long w, long h, std::uint32_t c, int n) {
    const long x0 = std::max(x, 0L), y0 = std::max(y, 0L);
    const long x1 = std::min(x + w, static_cast<long>(p_->width)), y1 = std::min(y + h, static_cast<long>(p_->height));
    for (long j = y0; j < y1; ++j)
      for (long i = x0; i < x1; ++i) Set(i, j, c, n);
  }
  // Draws the four edges and leaves the inside; corners are set twice, and a box 1 wide is a
  // single line.
  void Frame(long x, long y, long w, long h, std::uint32_t c, int n) {
    if (w <= 0 || h <= 0) return;
    for (long i = 0; i < w; ++i) Set(x + i, y, c, n), Set(x + i, y + h - 1, c, n);
    for (long j = 0; j < h; ++j) Set(x, y + j, c, n), Set(x + w - 1, y + j, c, n);
  }
  // Integer Bresenham for every direction, both ends included. Tracing 0 7 9 7: dx=9, dy=0, err=9.
  // Each step has e2=18 ≥ 0 and moves x, while 18 ≤ 9 fails, so y stays 7 as x runs from 0 to 9.
  void Line(long x0, long y0, long x1, long y1, std::uint32_t c, int n) {
    const long dx = std::labs(x1 - x0), dy = -std::labs(y1 - y0);
    const long sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long err = dx + dy;
    for (;;) {
      Set(x0, y0, c, n);
      if (x0 == x1 && y0 == y1) break;
      const long e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  // Text in the pixel font, turned clockwise about its box.
  void Text(long x, long y, const std::string& text, std::uint32_t c, int turn, int scale, int n) {
    // w0 and h0 are the unturned box, used to mirror positions for the turns. Each character
    // advances kGlyphWidth+1 columns, leaving one blank column between glyphs.
    const long w0 = TextWidth(text) * scale, h0 = kGlyphHeight * scale;
    for (std::size_t k = 0; k < text.size(); ++k) {
      const std::uint8_t* rows = GlyphRows(text[k]);
      if (rows == nullptr) throw Fault(n, std::string("the font has no '") + text[k] + "'");
      for (int gy = 0; gy < kGlyphHeight; ++gy)
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
          // Row bits are read as 4 >> gx, so bit 2 is the leftmost column and bit 0 the third.
          if ((rows[gy] & (4 >> gx)) == 0) continue;
          for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx) {
              // (u, v) is the pixel in the unturned box, which the turns then map. At turn 90, u
              // becomes the row, and the first row v=0 lands on the right edge, x + h0 - 1.
              const long u = (static_cast<long>(k) * (kGlyphWidth + 1) + gx) * scale + sx, v = gy * scale + sy;
              long px = x + u, py = y + v;
              if (turn == 90) px = x + (h0 - 1 - v), py = y + u;
              if (turn == 180) px = x + (w0 - 1 - u), py = y + (h0 - 1 - v);
              if (turn == 270) px = x + v, py = y + (w0 - 1 - u);
              Set(px, py, c, n);
            }
        }
    }
  }
  // A page: its top (the bar) along the side the turn takes it to.
  void Page(long x, long y, long w, long h, int turn, long number, bool bar, int n) {
    // Named faults on the first page colour that is not defined. page and page-edge are always
    // needed; page-bar is needed only with a bar, and page-number only when a number is drawn.
    Rect(x, y, w, h, Named("page", n), n);
    Frame(x, y, w, h, Named("page-edge", n), n);
    // Below 3 pixels either way, nothing is left inside the edge.
    if (w < 3 || h < 3) return;
    // The inside of the page, less the band of the bar.
    long ix = x + 1, iy = y + 1, iw = w - 2, ih = h - 2;
    if (bar) {
      // Pages of at least 6×6 keep the bar one pixel clear of the edge. For page 0 0 20 30 turn 0,
      // the inside is 1,1 and 18×28. The bar lies at y 2 from x 2 to 17, and the number's area
      // becomes y 4 with height 25, one blank row under the bar.
      const bool roomy = w >= 6 && h >= 6;
      const long inset = roomy ? 1 : 0;
      const std::uint32_t c = Named("page-bar", n);
      switch (turn) {
        case 0: Rect(ix + inset, iy + inset, iw - 2 * inset, 1, c, n), iy += 1 + inset + 1, ih -= 2 + inset; break;
        // Turn 180 puts the bar at the inside's bottom, y 27 for the 20×30 page, so only the
        // height shrinks; turn 90 does the same on the right side, shrinking only the width.
        case 180: Rect(ix + inset, iy + ih - 1 - inset, iw - 2 * inset, 1, c, n), ih -= 2 + inset; break;
        case 90: Rect(ix + iw - 1 - inset, iy + inset, 1, ih - 2 * inset, c, n), iw -= 2 + inset; break;
        // Serves turn 270, since Turn lets through no other value. The bar is at the left, so the
        // inside moves right as well as narrowing.
        default: Rect(ix + inset, iy + inset, 1, ih - 2 * inset, c, n), ix += 1 + inset + 1, iw -= 2 + inset; break;
      }
    }
    if (number < 0) return;
    const std::string digits = std::to_string(number);
    const long tw0 = TextWidth(digits);
    // A quarter turn swaps the number's box: its width is the glyph height, and its height the
    // text width.
    const long tw = turn % 180 == 0 ? tw0 : kGlyphHeight, th = turn % 180 == 0 ? kGlyphHeight : tw0;
    if (tw > iw || th > ih) return;  // too small to carry its number
    // Centred, with odd leftovers going right or down: an inside 18 wide and text 7 wide give an
    // offset of (18-7+1)/2 = 6.
    Text(ix + (iw - tw + 1) / 2, iy + (ih - th + 1) / 2, digits, Named("page-number", n), turn, 1, n);
  }
  // The box of cell (c, r) of a sheet divided in cols x rows.
  static void Cell(long x, long y, long w, long h, long cols, long rows, long c, long r, long* box) {
    box[0] = x + c * w / cols;
    box[1] = y + r * h / rows;
    box[2] = x + (c + 1) * w / cols - box[0];
    box[3] = y + (r + 1) * h / rows - box[1];
  }
  // Sets an entry even if it is already set or lies beyond the table's end. Entries skipped over
  // are left 0 and unset.
  void Palette(long i, std::uint32_t c, int n) {
    if (!p_->indexed) throw Fault(n, "a colour table belongs to an indexed bitmap");
    Entry(c, static_cast<int>(i));
  }
  // Looks only among colour lines, never literals, since pages take their colours by these fixed
  // names.
  std::uint32_t Named(const char* name, int n) const {
    auto it = d_.colours.find(name);
    if (it == d_.colours.end()) throw Fault(n, std::string("pages need the colour '") + name + "' defined");
    return it->second;
  }

 private:
  // Grows the table to reach i, so table.size() is one past the highest entry ever set.
  void Entry(std::uint32_t c, int i) {
    if (static_cast<int>(p_->table.size()) <= i) p_->table.resize(static_cast<std::size_t>(i) + 1, 0);
    p_->table[static_cast<std::size_t>(i)] = c;
    set_[static_cast<std::size_t>(i)] = true;
  }
  // Reuses the lowest set entry holding c. Otherwise it appends at table.size() and never fills
  // unset gaps below that. Once the table holds 256 slots, any new colour faults.
  int IndexOf(std::uint32_t c, int n) {
    for (std::size_t i = 0; i < p_->table.size(); ++i)
      if (set_[i] && p_->table[i] == c) return static_cast<int>(i);
    const int next = static_cast<int>(p_->table.size());
    if (next >= 256) throw Fault(n, "an indexed bitmap has at most 256 colours");
    Entry(c, next);
    return next;
  }

  Picture* p_;
  const Definitions& d_;
  std::vector<bool> set_;
};

// Range 0 to 270 first, then multiples of 90, so only 0, 90, 180 and 270 pass; 45 fails the second
// test with its own message.
int Turn(const std::string& word, int n) {
  const long t = Number(word, n, 0, 270, "a turn");
  if (t % 90 != 0) throw Fault(n, "a turn must be 0, 90, 180 or 270, not " + word);
  return static_cast<int>(t);
}

// The column and row of page m in a cols x rows sheet of the order.
void Place(long order, long m, long cols, long rows, long* c, long* r) {
  // The low two bits pick the walk: 0 goes across rows left to right, 1 down columns from the
  // left, 2 across rows right to left, and 3 down columns from the right. Order 3 on 2×2 gives m=0
  // column 1 row 0, m=1 column 1 row 1, and m=2 column 0 row 0.
  switch (order & 3) {
    case 0: *c = m % cols, *r = m / cols; break;
    case 1: *c = m / rows, *r = m % rows; break;
    case 2: *c = cols - 1 - m % cols, *r = m / cols; break;
    default: *c = cols - 1 - m / rows, *r = m % rows; break;
  }
  // Orders 4 to 7 repeat 0 to 3 with rows counted from the bottom.
  if (order >= 4) *r = rows - 1 - *r;
}

// The keyword options after a drawing line's numbers: `turn T`, `order O`...
struct Options {
  // turn 0, first page 1, number -1 (no number) and scale 1 (font size) hold unless an option
  // changes them.
  int turn = 0;
  long order = 0, first = 1, number = -1, scale = 1;
  // numbers off draws no numbers; numbers same gives every page the first page's number.
  bool numbers = true, same = false;
  int shape = 0;  // 0 the cell's, 1 portrait, 2 landscape
};
Options ReadOptions(const std::vector<std::string>& w, std::size_t from, int n, const char* allowed) {
  Options o;
  // The allowed list is padded with spaces so that a keyword matches only a whole listed word,
  // never part of one.
  const std::string ok = std::string(" ") + allowed + " ";
  // Words from `from` on are keyword-value pairs. A keyword given twice keeps its last value, and
  // one valid on another kind of line but not listed here faults.
  for (std::size_t i = from; i < w.size(); i += 2) {
    if (ok.find(" " + w[i] + " ") == std::string::npos) throw Fault(n, "unexpected '" + w[i] + "'");
    if (i + 1 >= w.size()) throw Fault(n, "'" + w[i] + "' needs a value");
    const std::string& v = w[i + 1];
    if (w[i] == "turn") o.turn = Turn(v, n);
    else if (w[i] == "order") o.order = Number(v, n, 0, 7, "an order");
    else if (w[i] == "first") o.first = Number(v, n, 0, 9999, "a first page");
    else if (w[i] == "number") o.number = Number(v, n, 0, 9999, "a page number");
    else if (w[i] == "scale") o.scale = Number(v, n, 1, 16, "a scale");
    else if (w[i] == "numbers") {
      if (v != "off" && v != "same") throw Fault(n, "'numbers' takes 'off' or 'same'");
      o.numbers = v != "off";
      o.same = v == "same";
    } else if (w[i] == "shape") {
      if (v != "portrait" && v != "landscape") throw Fault(n, "'shape' takes 'portrait' or 'landscape'");
      o.shape = v == "portrait" ? 1 : 2;
    }
  }
  return o;
}

// The fault names the line's keyword from w[0], and each value must lie within ±kCoordinate. Words
// past count are not checked here; callers check them with Exactly or ReadOptions.
std::vector<long> Numbers(const std::vector<std::string>& w, std::size_t from, std::size_t count, int n) {
  if (w.size() < from + count) throw Fault(n, "'" + w[0] + "' needs " + std::to_string(count) + " numbers");
  std::vector<long> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(Number(w[from + i], n, -kCoordinate, kCoordinate, "a coordinate"));
  return out;
}

// form is the expected shape of the line, shown in the fault.
void Exactly(const std::vector<std::string>& w, std::size_t count, int n, const char* form) {
  if (w.size() != count) throw Fault(n, std::string("expected: ") + form);
}

// Draws one split line. dx and dy are the offsets summed over nested use lines, and depth counts
// that nesting.
void DrawLine(const std::vector<std::string>& w, int n, Canvas& c, const Definitions& d, int depth, long dx, long dy) {
  const std::string& k = w[0];
  if (k == "fill") {
    Exactly(w, 2, n, "fill C");
    // fill ignores dx and dy, since the kCoordinate square from 0,0 covers any canvas after
    // clipping.
    c.Rect(0, 0, kCoordinate, kCoordinate, c.Colour(w[1], n), n);
  } else if (k == "rect" || k == "frame") {
    Exactly(w, 6, n, "rect|frame X Y W H C");
    auto v = Numbers(w, 1, 4, n);
    // rect and frame shift only the corner; width and height are sizes.
    if (k == "rect") c.Rect(v[0] + dx, v[1] + dy, v[2], v[3], c.Colour(w[5], n), n);
    else c.Frame(v[0] + dx, v[1] + dy, v[2], v[3], c.Colour(w[5], n), n);
  } else if (k == "line") {
    Exactly(w, 6, n, "line X0 Y0 X1 Y1 C");
    auto v = Numbers(w, 1, 4, n);
    c.Line(v[0] + dx, v[1] + dy, v[2] + dx, v[3] + dy, c.Colour(w[5], n), n);
  } else if (k == "path" || k == "arrow") {
    // The colour comes first, then at least two points as X Y pairs, and each point is joined to
    // the next.
    if (w.size() < 6 || (w.size() - 2) % 2 != 0) throw Fault(n, "expected: " + k + " C X0 Y0 X1 Y1 ...");
    const std::uint32_t colour = c.Colour(w[1], n);
    auto v = Numbers(w, 2, w.size() - 2, n);
    for (std::size_t i = 0; i + 3 < v.size(); i += 2) c.Line(v[i] + dx, v[i + 1] + dy, v[i + 2] + dx, v[i + 3] + dy, colour, n);
    if (k == "arrow") {
      // An arrow marks its start with a 3×3 square centred on the first point.
      c.Rect(v[0] + dx - 1, v[1] + dy - 1, 3, 3, colour, n);
      const long x = v[v.size() - 2] + dx, y = v[v.size() - 1] + dy;
      const long px = v[v.size() - 4] + dx, py = v[v.size() - 3] + dy;
      // The head follows only the last segment's direction, one sign per axis. It is drawn only
      // when one of the signs is zero, so a diagonal last segment gets no head.
      const long sx = x > px ? 1 : x < px ? -1 : 0, sy = y > py ? 1 : y < py ? -1 : 0;
      // An arrow ending at 10,5 and coming from 0,5 (sx 1, sy 0) gets x 9 at y 4 to 6 and x 8 at y
      // 3 to 7, widening back from the tip.
      for (long s = 1; s <= 2; ++s)
        for (long q = -s; q <= s; ++q) {
          if (sy == 0) c.Set(x - sx * s, y + q, colour, n);
          else if (sx == 0) c.Set(x + q, y - sy * s, colour, n);
        }
    }
  } else if (k == "text") {
    if (w.size() < 5) throw Fault(n, "expected: text X Y C \"TEXT\" [turn T] [scale S]");
    auto v = Numbers(w, 1, 2, n);
    const std::string& t = w[4];
    // The quotes kept by Words are checked and stripped here; an empty "" draws nothing.
    if (t.size() < 2 || t.front() != '"' || t.back() != '"') throw Fault(n, "the text must be quoted");
    Options o = ReadOptions(w, 5, n, "turn scale");
    c.Text(v[0] + dx, v[1] + dy, t.substr(1, t.size() - 2), c.Colour(w[3], n), o.turn, static_cast<int>(o.scale), n);
  } else if (k == "page") {
    // page has no Exactly check: words past the four numbers must be turn or number pairs.
    auto v = Numbers(w, 1, 4, n);
    Options o = ReadOptions(w, 5, n, "turn number");
    c.Page(v[0] + dx, v[1] + dy, v[2], v[3], o.turn, o.number, true, n);
  } else if (k == "pages" || k == "cells") {
    auto v = Numbers(w, 1, 6, n);
    // Columns and rows are limited to 64 each, so one line draws at most 4096 pages.
    if (v[4] < 1 || v[5] < 1 || v[4] > 64 || v[5] > 64) throw Fault(n, "columns and rows must be from 1 to 64");
    // pages numbers its pages and lays them out in an order; cells draws bare pages without bar or
    // number, optionally of a set shape.
    Options o = k == "pages" ? ReadOptions(w, 7, n, "order turn first numbers") : ReadOptions(w, 7, n, "shape");
    const long count = v[4] * v[5];
    for (long m = 0; m < count; ++m) {
      long col = 0, row = 0, box[4];
      Place(o.order, m, v[4], v[5], &col, &row);
      Canvas::Cell(v[0] + dx, v[1] + dy, v[2], v[3], v[4], v[5], col, row, box);
      // Each page sits one pixel inside its cell, leaving a two-pixel gap between neighbours.
      long px = box[0] + 1, py = box[1] + 1, pw = box[2] - 2, ph = box[3] - 2;
      // Fits a page of 141:100, tall for portrait and wide for landscape, inside the box. A 40×40
      // cell gives 38×38. Portrait width is min(38, 38*100/141=26) = 26, height is min(38,
      // 26*141/100=36) = 36, and the page moves right 6 and down 1.
      if (o.shape != 0) {
        // A page of the shape fitted in the cell, in its middle.
        const long fw = o.shape == 1 ? std::min(pw, ph * 100 / 141) : std::min(pw, ph * 141 / 100);
        const long fh = o.shape == 1 ? std::min(ph, fw * 141 / 100) : std::min(ph, fw * 100 / 141);
        px += (pw - fw) / 2, py += (ph - fh) / 2, pw = fw, ph = fh;
      }
      // m is the page's place in the order, so with first 5 the pages read 5, 6 and so on along
      // that order, not left to right.
      const long number = !o.numbers ? -1 : o.same ? o.first : o.first + m;
      c.Page(px, py, pw, ph, o.turn, k == "pages" ? number : -1, k == "pages", n);
    }
  } else if (k == "use") {
    Exactly(w, 4, n, "use NAME DX DY");
    auto it = d.groups.find(w[1]);
    // Groups are looked up when the picture is drawn at its end line, so a group must be defined
    // before the picture that uses it.
    if (it == d.groups.end()) throw Fault(n, "no group '" + w[1] + "' is defined above");
    // This limit also stops a group that uses itself, which faults after nine levels instead of
    // recursing without end.
    if (depth > 8) throw Fault(n, "groups use each other too deeply");
    auto v = Numbers(w, 2, 2, n);
    for (const auto& [line, text] : it->second) {
      // Group lines are split afresh and keep their own line numbers, so a fault inside a group
      // names the group's line, not the use.
      auto words = Words(text, line);
      if (!words.empty()) DrawLine(words, line, c, d, depth + 1, dx + v[0], dy + v[1]);
    }
  } else if (k == "palette") {
    Exactly(w, 3, n, "palette I C");
    // The colour word may itself be @N, naming an entry already set.
    c.Palette(Number(w[1], n, 0, 255, "an entry"), c.Colour(w[2], n), n);
  } else if (k == "ramp") {
    Exactly(w, 5, n, "ramp I J C0 C1");
    const long i = Number(w[1], n, 0, 255, "an entry"), j = Number(w[2], n, i, 255, "the last entry");
    const std::uint32_t a = c.Colour(w[3], n), b = c.Colour(w[4], n);
    for (long e = i; e <= j; ++e) {
      std::uint32_t mixed = 0;
      // Interpolates each byte of 0xRRGGBB (shift 0 is blue, 8 green, 16 red), rounding down. For
      // ramp 2 5 0x000000 0x0000FF, entry 3 gets 0 + 255*1/3 = 85 = 0x55 in blue, and entry 5 gets
      // 0xFF.
      for (int shift = 0; shift <= 16; shift += 8) {
        const long ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        // A one-entry ramp (j == i) takes C0 and avoids dividing by zero.
        const long v = j == i ? ca : ca + (cb - ca) * (e - i) / (j - i);
        mixed |= static_cast<std::uint32_t>(v) << shift;
      }
      c.Palette(e, mixed, n);
    }
  } else if (k == "bands") {
    Exactly(w, 7, n, "bands X Y W H I J");
    auto v = Numbers(w, 1, 4, n);
    const long i = Number(w[5], n, 0, 255, "an entry"), j = Number(w[6], n, i, 255, "the last entry");
    // Column x of the box takes entry i + x*bands/W, giving equal runs of columns. For bands 0 0 8
    // 1 2 5 there are four bands: x 0 and 1 get 2, and x 6 and 7 get 5 (2 + 7*4/8).
    const long bands = j - i + 1;
    // This goes straight to SetEntry, so each entry used must be set beforehand, for example by a
    // ramp.
    for (long x = 0; x < v[2]; ++x)
      for (long y = 0; y < v[3]; ++y) c.SetEntry(v[0] + dx + x, v[1] + dy + y, static_cast<int>(i + x * bands / v[2]), n);
  } else {
    throw Fault(n, "unknown drawing line '" + k + "'");
  }
}

// Little-endian, low byte first, as the bitmap file format stores its numbers.
void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

// Only Fault is caught, turned into the error text and returned as false; the picture may be
// partly drawn by then.
bool DrawPicture(const std::vector<std::pair<int, std::string>>& lines, const Definitions& definitions,
                 Picture* picture, std::string* error) {
  try {
    // The size is checked here too, since a Picture may arrive with any width and height;
    // picture->line names the bitmap or icon line in the fault.
    if (picture->width < 1 || picture->height < 1 || picture->width > kMaxSide || picture->height > kMaxSide)
      throw Fault(picture->line, "a picture's size must be from 1 to " + std::to_string(kMaxSide));
    Canvas canvas(picture, definitions);
    for (const auto& [n, text] : lines) {
      auto w = Words(text, n);
      if (!w.empty()) DrawLine(w, n, canvas, definitions, 0, 0, 0);
    }
    return true;
  } catch (const Fault& f) {
    if (error != nullptr) *error = f.what();
    return false;
  }
}

// Reads line by line. Outside a block, only colour, group, bitmap and icon lines are allowed;
// inside one, every line up to end is kept with its number and not yet drawn. A group's lines are
// stored under its name, and a later group of that name replaces them. A picture is drawn at its
// end with the colours and groups known by then, and is then appended to out. On a fault, false is
// returned, and pictures finished before it stay in out.
bool ParseDescription(const std::string& text, std::vector<Picture>* out, std::string* error) {
  Definitions d;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  try {
    // The picture or group being read, with its lines.
    enum class Block { kNone, kPicture, kGroup } block = Block::kNone;
    Picture picture;
    std::string group;
    std::vector<std::pair<int, std::string>> lines;
    // seen[0] holds bitmap identifiers and seen[1] icon identifiers, each mapped to its line. A
    // bitmap and an icon may share an identifier, but two of one kind fault, naming the first
    // line.
    std::map<unsigned, int> seen[2];
    while (std::getline(in, line)) {
      ++n;
      // Lines inside a block are split here too, so an unterminated quote faults at once, and "end
      // # note" still closes the block.
      auto w = Words(line, n);
      if (w.empty()) continue;
      if (block != Block::kNone) {
        if (w[0] != "end") {
          lines.emplace_back(n, line);
          continue;
        }
        Exactly(w, 1, n, "end");
        if (block == Block::kGroup) {
          d.groups[group] = lines;
        } else {
          std::string why;
          // DrawPicture's message already carries its line, so it is rethrown as a plain
          // runtime_error, which the catch below also takes.
          if (!DrawPicture(lines, d, &picture, &why)) throw std::runtime_error(why);
          out->push_back(picture);
        }
        block = Block::kNone;
        lines.clear();
        continue;
      }
      if (w[0] == "colour") {
        Exactly(w, 3, n, "colour NAME 0xRRGGBB");
        // Refusing clear and names that begin with 0x keeps Colour's lookup order unambiguous.
        if (w[1] == "clear" || w[1].rfind("0x", 0) == 0) throw Fault(n, "'" + w[1] + "' cannot name a colour");
        d.colours[w[1]] = static_cast<std::uint32_t>(Number(w[2], n, 0, 0xFFFFFF, "a colour"));
      } else if (w[0] == "group") {
        Exactly(w, 2, n, "group NAME");
        group = w[1];
        block = Block::kGroup;
      } else if (w[0] == "bitmap" || w[0] == "icon") {
        const bool icon = w[0] == "icon";
        // Four words, or five for a bitmap whose last word is indexed; icons are never indexed.
        if (w.size() != 4 && !(w.size() == 5 && !icon && w[4] == "indexed"))
          throw Fault(n, icon ? "expected: icon ID WIDTH HEIGHT" : "expected: bitmap ID WIDTH HEIGHT [indexed]");
        // Resets every field left over from the previous picture.
        picture = Picture{};
        picture.kind = icon ? Picture::Kind::kIcon : Picture::Kind::kBitmap;
        picture.id = static_cast<unsigned>(Number(w[1], n, 1, 0xFFFF, "an identifier"));
        picture.width = static_cast<int>(Number(w[2], n, 1, kMaxSide, "a width"));
        picture.height = static_cast<int>(Number(w[3], n, 1, kMaxSide, "a height"));
        picture.indexed = w.size() == 5;
        picture.line = n;
        auto [at, fresh] = seen[icon ? 1 : 0].emplace(picture.id, n);
        if (!fresh) throw Fault(n, w[0] + " " + w[1] + " is already described at line " + std::to_string(at->second));
        block = Block::kPicture;
      } else {
        throw Fault(n, "expected colour, group, bitmap or icon, not '" + w[0] + "'");
      }
    }
    // n is then the last line read, so an unclosed block faults at the description's last line.
    if (block != Block::kNone) throw Fault(n, "the description ends inside a picture or group: 'end' is missing");
    return true;
  } catch (const std::runtime_error& f) {
    if (error != nullptr) *error = f.what();
    return false;
  }
}

// Writes a BMP file: a 14-byte file header, a 40-byte info header, an indexed bitmap's colour
// table, then the rows bottom first, each padded to a multiple of 4 bytes. Icons take 32 bits a
// pixel with alpha, indexed bitmaps 8 and others 24.
std::vector<std::uint8_t> BitmapFile(const Picture& p) {
  const bool icon = p.kind == Picture::Kind::kIcon;
  const unsigned bits = icon ? 32 : p.indexed ? 8 : 24;
  // Rounds each row up to whole 32-bit words: 10 pixels at 24 bits is 240 bits, and (240+31)/32*4
  // gives 32 bytes, 30 of pixels and 2 of padding.
  const std::uint32_t stride = (static_cast<std::uint32_t>(p.width) * bits + 31) / 32 * 4;
  const std::uint32_t image = stride * static_cast<std::uint32_t>(p.height);
  const std::uint32_t table = p.indexed ? static_cast<std::uint32_t>(p.table.size()) * 4 : 0;
  std::vector<std::uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  // The file size comes first, then the two reserved 16-bit fields written as one zero, then the
  // offset where the pixels start.
  Put32(b, 14 + 40 + table + image);
  Put32(b, 0);
  Put32(b, 14 + 40 + table);
  // The info header: its own size of 40, the width, and a positive height, which marks rows stored
  // bottom first.
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(p.width));
  Put32(b, static_cast<std::uint32_t>(p.height));
  // One plane, the bits per pixel, no compression (0), then the image size.
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, 0);
  Put32(b, image);
  Put32(b, 3780);  // 96 dots an inch
  Put32(b, 3780);
  // Colours used is the table length for an indexed bitmap; colours important is 0.
  Put32(b, p.indexed ? static_cast<std::uint32_t>(p.table.size()) : 0);
  Put32(b, 0);
  for (std::uint32_t c : p.table) Put32(b, c & 0xFFFFFF);  // B, G, R, 0
  for (int row = p.height - 1; row >= 0; --row) {
    const std::size_t start = b.size();
    for (int x = 0; x < p.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(row) * p.width + x;
      const std::uint32_t c = p.pixels[at];
      if (p.indexed) {
        b.push_back(p.entries[at]);
        continue;
      }
      b.push_back(static_cast<std::uint8_t>(c));
      b.push_back(static_cast<std::uint8_t>(c >> 8));
      b.push_back(static_cast<std::uint8_t>(c >> 16));
      // Icon alpha is 0 for clear pixels and 0xFF for drawn ones; a clear pixel's colour bytes are
      // written as they are.
      if (icon) b.push_back(c == kClear ? 0 : 0xFF);
    }
    // Pads the row out to stride with zero bytes.
    b.resize(start + stride, 0);
  }
  return b;
}

}  // namespace picturegen
