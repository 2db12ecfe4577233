// Drawing windows into pictures: a small raster of RGB pixels with filled
// and framed rectangles, lines and FreeType text, and one drawing rule per
// control kind.
#include "user/window_picture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "user/resources.h"
#include "window_state.h"

namespace pxl::user {
namespace {

using Colour = std::uint32_t;  // 0xRRGGBB
constexpr Colour kFace = 0xF0F0F0, kWindow = 0xFFFFFF, kText = 0x000000, kGrey = 0x8C8C8C, kLight = 0xFFFFFF,
                 kShadow = 0xA0A0A0, kDark = 0x505050, kHighlight = 0x3366CC, kCaption = 0x2E5A94,
                 kFocus = 0x202020;
constexpr int kCaptionHeight = 20;
constexpr int kTextPixels = 12;

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h * 3, 0xFF) {}
  int width() const { return w_; }
  int height() const { return h_; }
  std::vector<std::uint8_t>& pixels() { return px_; }

  void Put(int x, int y, Colour c, int alpha = 255) {
    if (x < clip_.left || y < clip_.top || x >= clip_.right || y >= clip_.bottom) return;
    std::uint8_t* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 3];
    const int rgb[3] = {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)};
    for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>((rgb[i] * alpha + p[i] * (255 - alpha)) / 255);
  }
  void Fill(RECT r, Colour c) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) Put(x, y, c);
  }
  void Frame(RECT r, Colour c) {
    for (int x = r.left; x < r.right; ++x) Put(x, r.top, c), Put(x, r.bottom - 1, c);
    for (int y = r.top; y < r.bottom; ++y) Put(r.left, y, c), Put(r.right - 1, y, c);
  }
  void Bevel(RECT r, Colour top_left, Colour bottom_right) {
    for (int x = r.left; x < r.right; ++x) Put(x, r.top, top_left), Put(x, r.bottom - 1, bottom_right);
    for (int y = r.top; y < r.bottom; ++y) Put(r.left, y, top_left), Put(r.right - 1, y, bottom_right);
  }
  void Dotted(RECT r, Colour c) {
    for (int x = r.left; x < r.right; x += 2) Put(x, r.top, c), Put(x, r.bottom - 1, c);
    for (int y = r.top; y < r.bottom; y += 2) Put(r.left, y, c), Put(r.right - 1, y, c);
  }
  void Line(int x0, int y0, int x1, int y1, Colour c) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      const int x = x0 + (steps ? (x1 - x0) * i / steps : 0), y = y0 + (steps ? (y1 - y0) * i / steps : 0);
      Put(x, y, c);
      Put(x, y + 1, c);
    }
  }
  void Disc(int cx, int cy, int radius, Colour c, bool ring) {
    for (int y = -radius; y <= radius; ++y)
      for (int x = -radius; x <= radius; ++x) {
        const int d = x * x + y * y;
        if (d <= radius * radius && (!ring || d >= (radius - 1) * (radius - 1))) Put(cx + x, cy + y, c);
      }
  }
  RECT SetClip(RECT r) {
    RECT old = clip_;
    clip_ = RECT{std::max(r.left, 0), std::max(r.top, 0), std::min<LONG>(r.right, w_), std::min<LONG>(r.bottom, h_)};
    return old;
  }
  void ResetClip() { clip_ = RECT{0, 0, w_, h_}; }

 private:
  int w_, h_;
  std::vector<std::uint8_t> px_;
  RECT clip_{0, 0, w_, h_};
};

// The dialog font: a FreeType face found through fontconfig.
class Font {
 public:
  static Font& Get() {
    static Font* font = new Font;
    return *font;
  }
  bool ok() const { return face_ != nullptr; }
  // Width of the text in pixels.
  int Measure(std::u16string_view text) {
    std::lock_guard guard(lock_);
    int w = 0;
    for (char16_t c : text) {
      if (face_ && FT_Load_Char(face_, c, FT_LOAD_DEFAULT) == 0) w += static_cast<int>(face_->glyph->advance.x >> 6);
    }
    return w;
  }
  // Draws with the baseline at y; '&' marks a mnemonic and is not drawn.
  void Draw(Canvas& canvas, int x, int y, std::u16string_view text, Colour colour) {
    std::lock_guard guard(lock_);
    if (!face_) return;
    for (char16_t c : text) {
      if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face_->glyph;
      for (unsigned row = 0; row < g->bitmap.rows; ++row)
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          const int alpha = g->bitmap.buffer[row * g->bitmap.pitch + col];
          if (alpha) canvas.Put(x + g->bitmap_left + static_cast<int>(col), y - g->bitmap_top + static_cast<int>(row), colour, alpha);
        }
      x += static_cast<int>(g->advance.x >> 6);
    }
  }
  int Ascent() const { return kTextPixels - 2; }

 private:
  Font() {
    if (FT_Init_FreeType(&library_) != 0) return;
    std::string path = FindFace();
    if (path.empty() || FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
      face_ = nullptr;
      return;
    }
    FT_Set_Pixel_Sizes(face_, 0, kTextPixels);
  }
  static std::string FindFace() {
    std::string found;
    if (!FcInit()) return found;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) found = reinterpret_cast<char*>(file);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcFini();  // only the path is needed
    return found;
  }
  std::mutex lock_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

std::u16string Visible(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] != u'&') continue;
    if (text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r') {
      out += u' ';
      continue;
    }
    out += text[i];
  }
  return out;
}

void Text(Canvas& c, RECT r, const std::u16string& raw, Colour colour, int align /*0 left 1 centre 2 right*/) {
  const std::u16string text = Visible(raw);
  Font& f = Font::Get();
  const int w = f.Measure(text);
  int x = r.left + 2;
  if (align == 1) x = r.left + (r.right - r.left - w) / 2;
  if (align == 2) x = r.right - 2 - w;
  const int y = r.top + (r.bottom - r.top + f.Ascent()) / 2;
  RECT old = c.SetClip(r);
  f.Draw(c, x, y, text, colour);
  c.SetClip(old);
}

void DrawPicture(Canvas& c, RECT r, HANDLE image) {
  Picture p;
  if (!PictureOf(image, &p) || !p.bits || p.size < 40) return;
  LONG width, height;
  WORD bits;
  std::memcpy(&width, p.bits + 4, 4);
  std::memcpy(&height, p.bits + 8, 4);
  std::memcpy(&bits, p.bits + 14, 2);
  if (bits != 32 || width <= 0 || height == 0) return;
  const bool bottom_up = height > 0;
  const LONG rows = bottom_up ? height : -height;
  if (40 + static_cast<std::size_t>(width) * rows * 4 > p.size) return;
  for (LONG y = 0; y < rows; ++y)
    for (LONG x = 0; x < width; ++x) {
      const std::uint8_t* px = p.bits + 40 + (static_cast<std::size_t>(bottom_up ? rows - 1 - y : y) * width + x) * 4;
      c.Put(r.left + x, r.top + y, (Colour{px[2]} << 16) | (Colour{px[1]} << 8) | px[0]);
    }
}

void DrawItems(Canvas& c, const Window& w, RECT area, int first, bool focused) {
  const int h = std::max(w.item_height, 14);
  for (int i = first, y = area.top + 1; i < static_cast<int>(w.items.size()) && y < area.bottom; ++i, y += h) {
    RECT line{area.left + 1, y, area.right - 1, y + h};
    const bool selected = i == w.cursel || w.items[static_cast<std::size_t>(i)].selected;
    if (selected) c.Fill(line, kHighlight);
    Text(c, line, w.items[static_cast<std::size_t>(i)].text, selected ? kLight : kText, 0);
    if (focused && i == w.caret) c.Dotted(line, kFocus);
  }
}

void DrawControl(Canvas& c, const Window& w, RECT r, bool focused) {
  const std::u16string& cls = w.cls->name;
  const bool disabled = (w.style & WS_DISABLED) != 0;
  const Colour ink = disabled ? kGrey : kText;
  if (EqualFolded(cls, WC_BUTTON)) {
    const DWORD kind = w.style & BS_TYPEMASK;
    if (kind == BS_GROUPBOX) {
      const int half = kTextPixels / 2;
      c.Frame(RECT{r.left, r.top + half, r.right, r.bottom}, kShadow);
      const int tw = Font::Get().Measure(Visible(w.text)) + 6;
      c.Fill(RECT{r.left + 6, r.top, r.left + 6 + tw, r.top + kTextPixels + 2}, kFace);
      Text(c, RECT{r.left + 6, r.top, r.left + 6 + tw, r.top + kTextPixels + 2}, w.text, ink, 0);
      return;
    }
    const bool check = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
    const bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
    if (check || radio) {
      const int box = 13, top = r.top + (r.bottom - r.top - box) / 2;
      RECT mark{r.left, top, r.left + box, top + box};
      if (check) {
        c.Fill(mark, disabled ? kFace : kWindow);
        c.Frame(mark, kDark);
        if (w.check == BST_CHECKED) {
          c.Line(mark.left + 3, mark.top + 6, mark.left + 5, mark.top + 9, ink);
          c.Line(mark.left + 5, mark.top + 9, mark.left + 10, mark.top + 3, ink);
        } else if (w.check == BST_INDETERMINATE) {
          c.Fill(RECT{mark.left + 3, mark.top + 3, mark.right - 3, mark.bottom - 3}, kGrey);
        }
      } else {
        const int cx = mark.left + box / 2, cy = mark.top + box / 2;
        c.Disc(cx, cy, box / 2, disabled ? kFace : kWindow, false);
        c.Disc(cx, cy, box / 2, kDark, true);
        if (w.check == BST_CHECKED) c.Disc(cx, cy, 3, ink, false);
      }
      RECT label{r.left + box + 4, r.top, r.right, r.bottom};
      Text(c, label, w.text, ink, 0);
      if (focused) c.Dotted(RECT{label.left - 1, r.top, std::min<LONG>(r.right, label.left + Font::Get().Measure(Visible(w.text)) + 4), r.bottom}, kFocus);
      return;
    }
    // Push buttons (owner-drawn ones show their frame and text too).
    c.Fill(r, w.pushed ? kShadow : kFace);
    c.Bevel(r, w.pushed ? kDark : kLight, w.pushed ? kLight : kDark);
    if (kind == BS_DEFPUSHBUTTON) c.Frame(r, kText);
    Text(c, r, w.text, ink, 1);
    if (focused) c.Dotted(RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, kFocus);
    return;
  }
  if (EqualFolded(cls, WC_EDIT)) {
    c.Fill(r, (disabled || (w.style & ES_READONLY)) ? kFace : kWindow);
    c.Bevel(r, kShadow, kLight);
    std::u16string shown = (w.style & ES_PASSWORD) ? std::u16string(w.text.size(), u'*') : w.text;
    const DWORD a = std::min<DWORD>(std::min(w.sel_start, w.sel_end), static_cast<DWORD>(shown.size()));
    const DWORD b = std::min<DWORD>(std::max(w.sel_start, w.sel_end), static_cast<DWORD>(shown.size()));
    Font& f = Font::Get();
    const int x0 = r.left + 3;
    const int before = f.Measure(Visible(shown.substr(0, a)));
    const int inside = f.Measure(Visible(shown.substr(a, b - a)));
    if (b > a && focused) c.Fill(RECT{x0 + before, r.top + 2, x0 + before + inside, r.bottom - 2}, kHighlight);
    RECT area{r.left + 1, r.top, r.right - 1, r.bottom};
    Text(c, RECT{area.left, area.top, area.right, area.bottom}, shown.substr(0, a), ink, 0);
    Text(c, RECT{x0 + before - 2, area.top, area.right, area.bottom}, shown.substr(a, b - a), b > a && focused ? kLight : ink, 0);
    Text(c, RECT{x0 + before + inside - 2, area.top, area.right, area.bottom}, shown.substr(b), ink, 0);
    if (focused && a == b) c.Line(x0 + before, r.top + 3, x0 + before, r.bottom - 5, kText);
    return;
  }
  if (EqualFolded(cls, WC_LISTBOX)) {
    c.Fill(r, disabled ? kFace : kWindow);
    c.Bevel(r, kShadow, kLight);
    DrawItems(c, w, r, w.top, focused);
    return;
  }
  if (EqualFolded(cls, WC_COMBOBOX)) {
    const int field = std::min<int>(r.bottom - r.top, 21);
    RECT box{r.left, r.top, r.right, r.top + field};
    c.Fill(box, disabled ? kFace : kWindow);
    c.Bevel(box, kShadow, kLight);
    RECT arrow{box.right - 17, box.top + 2, box.right - 2, box.bottom - 2};
    c.Fill(arrow, kFace);
    c.Bevel(arrow, kLight, kDark);
    const int ax = (arrow.left + arrow.right) / 2, ay = (arrow.top + arrow.bottom) / 2;
    for (int i = 0; i < 4; ++i) c.Line(ax - 3 + i, ay - 2 + i, ax + 3 - i, ay - 2 + i, ink);
    RECT text{box.left + 1, box.top, arrow.left - 1, box.bottom};
    if (focused && (w.style & 3) == CBS_DROPDOWNLIST) c.Fill(RECT{text.left + 1, text.top + 2, text.right, text.bottom - 2}, kHighlight);
    Text(c, text, w.text, focused && (w.style & 3) == CBS_DROPDOWNLIST ? kLight : ink, 0);
    if (w.dropped || (w.style & 3) == CBS_SIMPLE) {
      RECT list{r.left, box.bottom, r.right, std::max<LONG>(r.bottom, box.bottom + 16 * static_cast<LONG>(std::min<std::size_t>(w.items.size(), 8)) + 2)};
      RECT old = c.SetClip(RECT{0, 0, c.width(), c.height()});
      c.Fill(list, kWindow);
      c.Frame(list, kDark);
      DrawItems(c, w, list, 0, false);
      c.SetClip(old);
    }
    return;
  }
  if (EqualFolded(cls, WC_STATIC)) {
    const DWORD kind = w.style & SS_TYPEMASK;
    if (kind == SS_ICON || kind == SS_BITMAP) return DrawPicture(c, r, w.image);
    if (kind == SS_BLACKRECT) return c.Fill(r, kText);
    if (kind == SS_ETCHEDHORZ) return c.Bevel(RECT{r.left, r.top, r.right, r.top + 2}, kShadow, kLight);
    if (kind == SS_ETCHEDFRAME) return c.Bevel(r, kShadow, kLight);
    if (kind == SS_OWNERDRAW) return c.Dotted(r, kShadow);
    Text(c, r, w.text, ink, kind == SS_CENTER ? 1 : kind == SS_RIGHT ? 2 : 0);
    return;
  }
  if (EqualFolded(cls, WC_SCROLLBAR)) {
    const ScrollState& s = w.scroll[SB_CTL];
    const bool vertical = (w.style & SBS_VERT) != 0;
    c.Fill(r, 0xE0E0E0);
    c.Frame(r, kShadow);
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    const int thickness = vertical ? r.right - r.left : r.bottom - r.top;
    const int track = std::max(length - 2 * thickness, 1);
    const int range = std::max(s.max - s.min + 1, 1);
    const int thumb = std::max(8, s.page ? static_cast<int>(track * static_cast<long>(s.page) / range) : thickness);
    const int room = std::max(track - thumb, 0);
    const int top_pos = s.max - std::max<int>(static_cast<int>(s.page) - 1, 0);
    const int offset = top_pos > s.min ? room * (s.pos - s.min) / (top_pos - s.min) : 0;
    RECT first = vertical ? RECT{r.left, r.top, r.right, r.top + thickness} : RECT{r.left, r.top, r.left + thickness, r.bottom};
    RECT last = vertical ? RECT{r.left, r.bottom - thickness, r.right, r.bottom} : RECT{r.right - thickness, r.top, r.right, r.bottom};
    RECT knob = vertical ? RECT{r.left, r.top + thickness + offset, r.right, r.top + thickness + offset + thumb}
                         : RECT{r.left + thickness + offset, r.top, r.left + thickness + offset + thumb, r.bottom};
    for (RECT b : {first, last, knob}) {
      c.Fill(b, kFace);
      c.Bevel(b, kLight, kDark);
    }
    return;
  }
  if (EqualFolded(cls, u"msctls_updown32")) {
    RECT up{r.left, r.top, r.right, (r.top + r.bottom) / 2}, down{r.left, (r.top + r.bottom) / 2, r.right, r.bottom};
    for (RECT b : {up, down}) {
      c.Fill(b, kFace);
      c.Bevel(b, kLight, kDark);
    }
    const int ax = (r.left + r.right) / 2;
    c.Line(ax - 2, up.bottom - 3, ax, up.top + 2, ink);
    c.Line(ax, up.top + 2, ax + 2, up.bottom - 3, ink);
    c.Line(ax - 2, down.top + 2, ax, down.bottom - 3, ink);
    c.Line(ax, down.bottom - 3, ax + 2, down.top + 2, ink);
    return;
  }
  WindowGrid grid;
  if (SendMessageW(w.handle, kDescribeGridMessage, 0, reinterpret_cast<LPARAM>(&grid)) == 1) {
    c.Fill(r, disabled ? kFace : kWindow);
    c.Bevel(r, kShadow, kLight);
    const int h = 16;
    int x = r.left + 2;
    RECT header{r.left + 2, r.top + 2, r.right - 2, r.top + 2 + h};
    if (!grid.titles.empty()) {
      c.Fill(header, kFace);
      for (std::size_t i = 0; i < grid.titles.size(); ++i) {
        RECT cell{x, header.top, std::min<LONG>(x + grid.widths[i], header.right), header.bottom};
        c.Bevel(cell, kLight, kShadow);
        Text(c, RECT{cell.left + 2, cell.top, cell.right - 2, cell.bottom}, grid.titles[i], ink, 0);
        x += grid.widths[i];
      }
    }
    int y = header.bottom + 1;
    for (const auto& row : grid.rows) {
      if (y >= r.bottom - 2) break;
      x = r.left + 2;
      for (std::size_t i = 0; i < row.size() && i < std::max<std::size_t>(grid.widths.size(), 1); ++i) {
        const int width = i < grid.widths.size() ? grid.widths[i] : r.right - r.left - 4;
        Text(c, RECT{x + 2, y, std::min<LONG>(x + width - 2, r.right - 2), std::min<LONG>(y + h, r.bottom - 2)}, row[i],
             ink, 0);
        x += width;
      }
      y += h;
    }
    return;
  }
  // Any other class: its frame, its class name and its text.
  c.Fill(r, kWindow);
  c.Frame(r, kShadow);
  Text(c, r, w.text.empty() ? cls : w.text, kGrey, 1);
}

void DrawTree(Canvas& c, HWND hwnd, int x, int y, bool top_level) {
  auto w = Find(hwnd);
  if (!w) return;
  if (!top_level && !(w->style & WS_VISIBLE)) return;
  const int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  RECT r{x, y, x + width, y + height};
  const bool focused = w->queue->focus == hwnd;
  int client_top = y;
  if (w->is_dialog || (top_level && !EqualFolded(w->cls->name, WC_BUTTON))) {
    if (top_level && (w->style & WS_CAPTION) == WS_CAPTION) {
      c.Fill(RECT{r.left, r.top, r.right, r.top + kCaptionHeight}, kCaption);
      Text(c, RECT{r.left + 4, r.top, r.right, r.top + kCaptionHeight}, w->text, kLight, 0);
      client_top += kCaptionHeight;
    }
    if (w->is_dialog || !w->parent) c.Fill(RECT{r.left, client_top, r.right, r.bottom + (client_top - y)}, kFace);
    if (top_level) c.Frame(RECT{r.left, r.top, r.right, r.bottom + (client_top - y)}, kDark);
    if (!w->is_dialog && w->parent) DrawControl(c, *w, r, focused);
  } else {
    DrawControl(c, *w, r, focused);
  }
  for (HWND child : Children(hwnd)) {
    auto cw = Find(child);
    if (!cw) continue;
    RECT old = c.SetClip(RECT{x, client_top, x + width, client_top + height});
    DrawTree(c, child, x + cw->rect.left, client_top + cw->rect.top, false);
    c.SetClip(old);
  }
}

}  // namespace

bool DrawWindow(HWND hwnd, WindowPicture* picture, std::string* error) {
  auto w = Find(hwnd);
  if (!w) {
    if (error) *error = "no such window";
    return false;
  }
  const int width = w->rect.right - w->rect.left;
  int height = w->rect.bottom - w->rect.top;
  if ((w->style & WS_CAPTION) == WS_CAPTION) height += kCaptionHeight;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    if (error) *error = "the window has no size to draw";
    return false;
  }
  if (!Font::Get().ok()) {
    if (error) *error = "no font for the window's text (fontconfig found no DejaVu Sans)";
    return false;
  }
  Canvas canvas(width, height);
  DrawTree(canvas, hwnd, 0, 0, true);
  picture->width = width;
  picture->height = height;
  picture->rgb = std::move(canvas.pixels());
  return true;
}

namespace {

// libpng reports errors by longjmp: nothing set before the jump is changed after it.
bool WritePng(std::FILE* file, const WindowPicture& picture) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y)
    png_write_row(png, picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteWindowPng(HWND hwnd, const std::string& path, std::string* error) {
  WindowPicture picture;
  if (!DrawWindow(hwnd, &picture, error)) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  bool ok = WritePng(file, picture);
  if (std::fclose(file) != 0) ok = false;
  if (!ok && error) *error = "cannot write " + path;
  return ok;
}

}  // namespace pxl::user
