// How the built-in controls paint themselves on WM_PAINT, with GDI calls on
// the paint's DC: each asks its parent for its colours (WM_CTLCOLOR*), and
// owner-drawn ones ask their parent to draw each item (WM_DRAWITEM) with
// the item's state and rectangle. The looks are plain and show every state
// truthfully; they do not try to look like any particular desktop.
#include <algorithm>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_state.h"
#include "gdi/dc_text.h"
#include "user/resources.h"
#include "dialog_template.h"
#include "window_state.h"

namespace pxl::user {
namespace {

// Side in pixels of the box a check box or radio button draws; PaintButton centres it vertically,
// so a 20-pixel-high client gives the box a top of (20 - 13) / 2 = 3.
constexpr int kBoxSize = 13;
// Width in pixels of a list box's vertical scroll bar and of a combo box's drop-down arrow button.
constexpr int kBarSize = 17;

// One paint of a window: BeginPaint at the start, EndPaint at the end.
class Painting {
 public:
  // Find's shared pointer is held for the whole paint, so the Window that w() hands out stays
  // alive until the destructor runs.
  explicit Painting(HWND hwnd) : hwnd_(hwnd), w_(Find(hwnd)) {
    // BeginPaint comes first because the DC it returns is where the font is selected and all later
    // drawing goes.
    hdc_ = BeginPaint(hwnd, &ps_);
    GetClientRect(hwnd, &client_);
    // A control draws with its font (the dialog font when it was given none).
    if (hdc_ && w_) SelectObject(hdc_, ControlFont(*w_));
  }
  // EndPaint runs whenever BeginPaint gave a DC, even if the window was not found and the paint
  // function returned early.
  ~Painting() {
    if (hdc_) EndPaint(hwnd_, &ps_);
  }
  // Copies are deleted so that EndPaint is called exactly once for each BeginPaint.
  Painting(const Painting&) = delete;
  Painting& operator=(const Painting&) = delete;
  // Every paint function returns at once unless both the DC and the window exist, so w() is only
  // dereferenced after this test passes.
  explicit operator bool() const { return hdc_ != nullptr && w_ != nullptr; }
  HDC dc() const { return hdc_; }
  Window& w() const { return *w_; }
  const RECT& client() const { return client_; }

 private:
  HWND hwnd_;
  std::shared_ptr<Window> w_;
  PAINTSTRUCT ps_{};
  HDC hdc_ = nullptr;
  // The client rectangle is taken once, at construction, and shared by all the drawing of this
  // paint.
  RECT client_{};
};

bool Disabled(const Window& w) { return (w.style & WS_DISABLED) != 0; }
// A control counts as focused when its message queue's focus handle is this window.
bool Focused(const Window& w) { return w.queue->focus == w.handle; }

// The brush the parent gives for the control (setting the DC's colours);
// the default colours when it gives none.
HBRUSH AskColours(const Window& w, HDC hdc, UINT msg) {
  // The parent gets the DC as wParam and the control as lParam and may set the DC's colours. A
  // null answer, or the absence of a parent, falls back to DefaultPaintMessage's result.
  HBRUSH brush = nullptr;
  if (w.parent) {
    brush = reinterpret_cast<HBRUSH>(SendMessageW(w.parent, msg, reinterpret_cast<WPARAM>(hdc),
                                                  reinterpret_cast<LPARAM>(w.handle)));
  }
  if (!brush) {
    LRESULT result = 0;
    DefaultPaintMessage(w.handle, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(w.handle), &result);
    brush = reinterpret_cast<HBRUSH>(result);
  }
  return brush;
}

std::u16string TextOfWindow(const Window& w) {
  // The text is copied under the table lock and the lock is released when the function returns, so
  // drawing runs without the lock held.
  std::lock_guard guard(TableLock());
  return w.text;
}

// The rectangle is taken by value, so the caller's RECT stays as it was after the call.
void Text(HDC hdc, const std::u16string& text, RECT r, UINT format) {
  DrawTextW(hdc, text.data(), static_cast<int>(text.size()), &r, format);
}

// A line whose tab-separated parts start at the given stops (dialog units
// from the line's left edge); a part past the last stop follows the one
// before it after a space.
void TabbedText(HDC hdc, const std::u16string& text, RECT r, UINT format, const std::vector<int>& stops) {
  // Stops are measured from the line's first left edge, while r.left moves forward as each part is
  // drawn.
  const int left = r.left;
  size_t start = 0;
  for (size_t part = 0;; ++part) {
    const size_t tab = text.find(u'\t', start);
    const std::u16string piece = text.substr(start, tab == std::u16string::npos ? std::u16string::npos : tab - start);
    RECT at = r;
    // A part is never put left of where the previous part ended. With stops {40, 80}, part 1 goes
    // at the 40-unit stop unless part 0 ran past it, and part 3 has no stop and follows part 2.
    if (part > 0 && part <= stops.size()) at.left = std::max(r.left, left + DialogUnitsX(stops[part - 1]));
    RECT measured = at;
    DrawTextW(hdc, piece.data(), static_cast<int>(piece.size()), &measured, format | DT_CALCRECT);
    Text(hdc, piece, at, format);
    // Text without a tab is one part, drawn at the left edge; an empty text draws one empty part
    // and returns.
    if (tab == std::u16string::npos) return;
    // The next part may start no earlier than the measured end of this one plus a 4-dialog-unit
    // gap.
    r.left = measured.right + DialogUnitsX(4);
    start = tab + 1;
  }
}

// A border inside the client area: a sunken edge (WS_EX_CLIENTEDGE) or a
// line (WS_BORDER); the rectangle left inside it.
RECT Border(HDC hdc, const Window& w, RECT r) {
  // A client edge takes priority over WS_BORDER; BF_ADJUST shrinks r by the edge's width.
  if (w.exstyle & WS_EX_CLIENTEDGE) {
    DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  } else if (w.style & WS_BORDER) {
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    // A plain border is a 1-pixel frame, so the rectangle inside is 1 pixel smaller on each side.
    InflateRect(&r, -1, -1);
  }
  return r;
}

void SendDrawItem(const Window& w, UINT type, UINT item, UINT state, HDC hdc, const RECT& r, ULONG_PTR data,
                  HWND owner, HWND item_window) {
  // Each item is sent as a full draw (ODA_DRAWENTIRE), with the control's id, the given item
  // index, the state, the DC, the rectangle and the item data.
  DRAWITEMSTRUCT dis{type, static_cast<UINT>(w.id), item, ODA_DRAWENTIRE, state, item_window, hdc, r, data};
  // Item -1 with the focus state is the focus-only request for an empty list, so it is sent as
  // ODA_FOCUS.
  if (state & ODS_FOCUS && item == static_cast<UINT>(-1)) dis.itemAction = ODA_FOCUS;
  // The owner draws on the DC as it finds it; what it changes is undone.
  const int saved = SaveDC(hdc);
  SendMessageW(owner, WM_DRAWITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&dis));
  RestoreDC(hdc, saved);
}

void DrawImage(HDC hdc, HANDLE image, UINT type, const RECT& r, bool centre) {
  if (!image) return;
  // For an icon, IconBitmaps serves only to check the handle and get the size used for centring.
  if (type == IMAGE_ICON) {
    HBITMAP colour = nullptr, mask = nullptr;
    int width = 0, height = 0;
    if (!IconBitmaps(static_cast<HICON>(image), &colour, &mask, &width, &height)) return;
    // Centring splits the spare room evenly; a 32-pixel icon in a 40-pixel rectangle starting at 0
    // goes to x = 4. A larger image gives a negative offset.
    const int x = centre ? r.left + (r.right - r.left - width) / 2 : r.left;
    const int y = centre ? r.top + (r.bottom - r.top - height) / 2 : r.top;
    DrawIconEx(hdc, x, y, static_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
    return;
  }
  BITMAP bm{};
  if (!GetObjectW(image, sizeof bm, &bm)) return;
  HDC source = CreateCompatibleDC(hdc);
  // The bitmap is drawn only if it could be selected into the memory DC, and the old object is put
  // back before DeleteDC.
  HGDIOBJ old = SelectObject(source, image);
  if (old) {
    const int x = centre ? r.left + (r.right - r.left - bm.bmWidth) / 2 : r.left;
    const int y = centre ? r.top + (r.bottom - r.top - bm.bmHeight) / 2 : r.top;
    BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
  }
  DeleteDC(source);
}

// A scroll bar in a rectangle: arrows at the ends, the thumb between.
void PaintBar(HDC hdc, RECT r, bool vertical, const ScrollState& s, bool disabled) {
  // Length runs along the bar and thickness across it.
  const int length = vertical ? r.bottom - r.top : r.right - r.left;
  const int thickness = vertical ? r.right - r.left : r.bottom - r.top;
  // Each arrow is square where there is room, but never longer than half the bar, so the two
  // arrows cannot overlap.
  const int arrow = std::min(thickness, length / 2);
  FillRect(hdc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
  RECT first = vertical ? RECT{r.left, r.top, r.right, r.top + arrow} : RECT{r.left, r.top, r.left + arrow, r.bottom};
  RECT last = vertical ? RECT{r.left, r.bottom - arrow, r.right, r.bottom} : RECT{r.right - arrow, r.top, r.right, r.bottom};
  const UINT inactive = disabled ? DFCS_INACTIVE : 0;
  DrawFrameControl(hdc, &first, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
  DrawFrameControl(hdc, &last, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
  const int track = length - 2 * arrow;
  // The range counts positions inclusively and is at least 1, so the divisions below never divide
  // by zero.
  const int range = std::max(s.max - s.min + 1, 1);
  // This return also guarantees track >= 8, which std::clamp below needs for its bounds to be in
  // order.
  if (disabled || track < 8 || s.max <= s.min) return;
  // The thumb is sized as the page's share of the track, or is square when there is no page. For
  // example, track 100, range 50 and page 10 give a thumb of 20, kept between 8 and track.
  const int thumb = std::clamp(s.page ? static_cast<int>(track * static_cast<long>(s.page) / range) : thickness, 8, track);
  const int room = track - thumb;
  // topPos is the highest position at which a full page still fits; min 0, max 49 and page 10 give
  // 40.
  const int topPos = s.max - std::max<int>(static_cast<int>(s.page) - 1, 0);
  // The thumb moves over the room left beside it. Continuing the example, room 80 and pos 20 give
  // an offset of 80 * 20 / 40 = 40.
  const int offset = topPos > s.min ? room * (s.pos - s.min) / (topPos - s.min) : 0;
  RECT knob = vertical ? RECT{r.left, r.top + arrow + offset, r.right, r.top + arrow + offset + thumb}
                       : RECT{r.left + arrow + offset, r.top, r.left + arrow + offset + thumb, r.bottom};
  DrawFrameControl(hdc, &knob, DFC_BUTTON, DFCS_BUTTONPUSH);
}

// The items of a list from `first` down the rectangle, as a list box or a
// combo box's dropped list shows them.
void PaintItems(HDC hdc, const Window& list, RECT area, int first, int selected, bool focus, HWND owner,
                UINT type, HWND item_window) {
  const bool owner_drawn = OwnerDrawn(list);
  const bool disabled = Disabled(list);
  // The DC's text colour on entry is kept and restored at the end, because unselected lines use it
  // and selected lines change it.
  const COLORREF text = GetTextColor(hdc);
  int y = area.top;
  const int count = static_cast<int>(list.items.size());
  // The focus rectangle of an empty list is one item_height high, at the top of the area.
  if (count == 0 && owner_drawn && focus) {
    // An empty owner-drawn list with the focus: its focus rectangle only.
    SendDrawItem(list, type, static_cast<UINT>(-1), ODS_FOCUS, hdc, RECT{area.left, y, area.right, y + list.item_height},
                 0, owner, item_window);
    return;
  }
  // Drawing starts at `first` (never below 0) and stops at the last item or the area's bottom, so
  // the last line may be cut off.
  for (int i = std::max(first, 0); i < count && y < area.bottom; ++i) {
    const ListItem& item = list.items[static_cast<size_t>(i)];
    // Only a variable owner-drawn list uses per-item heights, and only those MeasureItems has
    // already set to a positive value.
    const int h = (list.style & LBS_OWNERDRAWVARIABLE) && item.height > 0 ? item.height : list.item_height;
    const RECT line{area.left, y, area.right, y + h};
    // An item counts as selected through the single selection index or through its own flag, which
    // multiple selection uses.
    const bool isSelected = i == selected || item.selected;
    const bool hasFocus = focus && i == list.caret;
    if (owner_drawn) {
      const UINT state = (isSelected ? ODS_SELECTED : 0) | (hasFocus ? ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
      SendDrawItem(list, type, static_cast<UINT>(i), state, hdc, line, static_cast<ULONG_PTR>(item.data), owner,
                   item_window);
    } else {
      // A disabled list shows no highlight, only grey text.
      if (isSelected && !disabled) FillRect(hdc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(hdc, disabled ? GetSysColor(COLOR_GRAYTEXT) : isSelected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
      RECT r = line;
      r.left += 2;
      UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
      if ((list.style & LBS_USETABSTOPS) != 0 && !list.tab_stops.empty()) {
        // Each part after a tab starts at the next tab stop (dialog units).
        TabbedText(hdc, item.text, r, format, list.tab_stops);
      } else {
        // Tab stops were asked for but none are set, so DrawTextW's default tab expansion is used.
        if (list.style & LBS_USETABSTOPS) format |= DT_EXPANDTABS;
        Text(hdc, item.text, r, format);
      }
      if (hasFocus) DrawFocusRect(hdc, &line);
    }
    y += h;
  }
  SetTextColor(hdc, text);
}

}  // namespace

// A control with no font of its own draws with the stock DEFAULT_GUI_FONT.
HFONT ControlFont(const Window& w) { return w.font ? w.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

bool OwnerDrawn(const Window& w) {
  // Class names are compared with EqualFolded. Combo boxes test the CBS owner-draw bits and every
  // other class tests the LBS bits.
  if (EqualFolded(w.cls->name, WC_COMBOBOX)) return (w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
  return (w.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

// A negative `first` means the control is being created; otherwise `first` is the index of the
// item to measure.
void MeasureItems(const std::shared_ptr<Window>& w, int first) {
  const bool combo = EqualFolded(w->cls->name, WC_COMBOBOX);
  const UINT type = combo ? ODT_COMBOBOX : ODT_LISTBOX;
  const UINT width = static_cast<UINT>(w->rect.right - w->rect.left);
  // The font's height: what a list of text gives its lines.
  TEXTMETRICW tm{};
  if (HDC hdc = GetDC(w->handle)) {
    SelectObject(hdc, ControlFont(*w));
    GetTextMetricsW(hdc, &tm);
    ReleaseDC(w->handle, hdc);
  }
  // The font height is at least 13, which also covers a DC that could not be had and left tm
  // zeroed.
  const UINT font = static_cast<UINT>(std::max<LONG>(tm.tmHeight, 13));
  if (first < 0) {
    // At creation: a fixed owner-drawn list asks once for all its items; a
    // combo box first for its selection field.
    if (combo) {
      // A text field is the font height plus 8; with a font height of 16 it is 24.
      w->field_height = static_cast<int>(font) + 8;
      if (OwnerDrawn(*w)) {
        // itemHeight starts at the font height, so a parent that does not answer leaves that
        // height in place.
        MEASUREITEMSTRUCT field{type, static_cast<UINT>(w->id), static_cast<UINT>(-1), width, font, 0};
        SendMessageW(w->parent, WM_MEASUREITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&field));
        // Item -1 asks about the selection field; the answer plus 6 becomes the field's height.
        w->field_height = static_cast<int>(field.itemHeight) + 6;
      }
    }
    // A fixed owner-drawn list asks once, for item 0, and that height serves every item.
    if (OwnerDrawn(*w) && !(w->style & (combo ? CBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWVARIABLE))) {
      MEASUREITEMSTRUCT mi{type, static_cast<UINT>(w->id), 0, width, font, 0};
      SendMessageW(w->parent, WM_MEASUREITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&mi));
      w->item_height = static_cast<int>(mi.itemHeight);
    }
    return;
  }
  // A variable owner-drawn list asks for each item as it comes.
  if (!OwnerDrawn(*w) || !(w->style & (combo ? CBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWVARIABLE))) return;
  // An index past the last item is ignored.
  if (first >= static_cast<int>(w->items.size())) return;
  ListItem& item = w->items[static_cast<size_t>(first)];
  MEASUREITEMSTRUCT mi{type, static_cast<UINT>(w->id), static_cast<UINT>(first), width, font,
                       static_cast<ULONG_PTR>(item.data)};
  SendMessageW(w->parent, WM_MEASUREITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&mi));
  // This stored height is what PaintItems uses for a variable owner-drawn line.
  item.height = static_cast<int>(mi.itemHeight);
}

void PaintButton(HWND hwnd) {
  Painting p(hwnd);
  if (!p) return;
  Window& w = p.w();
  HDC hdc = p.dc();
  const RECT& r = p.client();
  // BS_TYPEMASK isolates the button kind from its other style bits.
  const DWORD kind = w.style & BS_TYPEMASK;
  const bool disabled = Disabled(w), focused = Focused(w);
  const std::u16string text = TextOfWindow(w);
  // Text is drawn with a transparent background over the fill each branch paints.
  SetBkMode(hdc, TRANSPARENT);
  if (kind == BS_OWNERDRAW) {
    // A held-down button reports ODS_SELECTED to the owner, which draws the whole client
    // rectangle.
    const UINT state = (w.pushed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
    SendDrawItem(w, ODT_BUTTON, 0, state, hdc, r, 0, w.parent, hwnd);
    return;
  }
  TEXTMETRICW tm{};
  GetTextMetricsW(hdc, &tm);
  if (kind == BS_GROUPBOX) {
    // The frame below the middle of the caption, the caption over it; the
    // inside is not painted.
    HBRUSH brush = AskColours(w, hdc, WM_CTLCOLORSTATIC);
    // The frame starts half a text line down, so the caption sits across its top line.
    RECT frame{r.left, r.top + tm.tmHeight / 2, r.right, r.bottom};
    DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      // The caption is inset 8 pixels from each side.
      RECT label{r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
      Text(hdc, text, label, DT_SINGLELINE | DT_CALCRECT);
      InflateRect(&label, 2, 0);
      // The caption area, widened 2 pixels on each side, is painted with the parent's brush so the
      // frame line does not run through the text.
      FillRect(hdc, &label, brush);
      // An enabled caption keeps whatever text colour the parent set in AskColours.
      if (disabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
      InflateRect(&label, -2, 0);
      Text(hdc, text, label, DT_SINGLELINE);
    }
    return;
  }
  const bool check = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
  const bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
  if (check || radio) {
    FillRect(hdc, &r, AskColours(w, hdc, WM_CTLCOLORSTATIC));
    // BS_LEFTTEXT puts the box at the right and the text to its left.
    const bool leftText = (w.style & BS_LEFTTEXT) != 0;
    const int top = r.top + (r.bottom - r.top - kBoxSize) / 2;
    RECT box = leftText ? RECT{r.right - kBoxSize, top, r.right, top + kBoxSize} : RECT{r.left, top, r.left + kBoxSize, top + kBoxSize};
    UINT state = (radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) | (disabled ? DFCS_INACTIVE : 0) | (w.pushed ? DFCS_PUSHED : 0);
    if (w.check == BST_CHECKED) state |= DFCS_CHECKED;
    // The indeterminate state is drawn with both the checked and the three-state flags.
    if (w.check == BST_INDETERMINATE) state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
    DrawFrameControl(hdc, &box, DFC_BUTTON, state);
    // A 4-pixel gap separates the box from the label.
    RECT label = leftText ? RECT{r.left, r.top, box.left - 4, r.bottom} : RECT{box.right + 4, r.top, r.right, r.bottom};
    if (disabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    const UINT format = (w.style & BS_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
    Text(hdc, text, label, format);
    if (focused && !text.empty()) {
      RECT extent = label;
      Text(hdc, text, extent, format | DT_CALCRECT);
      if (format & DT_VCENTER) OffsetRect(&extent, 0, (label.bottom - label.top - (extent.bottom - extent.top)) / 2);
      InflateRect(&extent, 1, 1);
      // The focus rectangle is grown by a pixel and then kept inside the client area.
      IntersectRect(&extent, &extent, &r);
      DrawFocusRect(hdc, &extent);
    }
    return;
  }
  // Push buttons.
  HBRUSH brush = AskColours(w, hdc, WM_CTLCOLORBTN);
  // Push buttons take their background from the parent's WM_CTLCOLORBTN brush.
  FillRect(hdc, &r, brush);
  RECT face = r;
  // A default push button gets an extra 1-pixel outer frame, and the face inside it shrinks to
  // match.
  if (kind == BS_DEFPUSHBUTTON) {
    FrameRect(hdc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&face, -1, -1);
  }
  DrawEdge(hdc, &face, w.pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  // While pushed, the contents shift down and right by one pixel.
  if (w.pushed) OffsetRect(&face, 1, 1);
  // An image is drawn only when the style asks for one and an image is set; otherwise the text is
  // drawn.
  if ((w.style & (BS_ICON | BS_BITMAP)) && w.image) {
    DrawImage(hdc, w.image, (w.style & BS_ICON) ? IMAGE_ICON : IMAGE_BITMAP, face, true);
  } else {
    SetTextColor(hdc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    Text(hdc, text, face, (w.style & BS_MULTILINE) ? DT_WORDBREAK | DT_CENTER : DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
  if (focused) {
    RECT inner = r;
    // The focus rectangle is 4 pixels inside the client, whether or not a default frame is drawn.
    InflateRect(&inner, -4, -4);
    DrawFocusRect(hdc, &inner);
  }
}

void PaintEdit(HWND hwnd) {
  Painting p(hwnd);
  if (!p) return;
  Window& w = p.w();
  HDC hdc = p.dc();
  const bool disabled = Disabled(w), readOnly = (w.style & ES_READONLY) != 0, focused = Focused(w);
  // Read-only and disabled edits ask for static colours; editable ones ask for edit colours.
  FillRect(hdc, &p.client(), AskColours(w, hdc, disabled || readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT));
  RECT area = Border(hdc, w, p.client());
  // The text gets a 2-pixel margin at the left and right.
  InflateRect(&area, -2, 0);
  std::u16string shown = TextOfWindow(w);
  // Each UTF-16 unit becomes one '*', so a surrogate pair shows as two.
  if (w.style & ES_PASSWORD) shown.assign(shown.size(), u'*');
  if (disabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(hdc, TRANSPARENT);
  const bool multi = (w.style & ES_MULTILINE) != 0;
  const UINT align = (w.style & ES_RIGHT) ? DT_RIGHT : (w.style & ES_CENTER) ? DT_CENTER : DT_LEFT;
  const UINT format = DT_NOPREFIX | DT_EXPANDTABS | align | (multi ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE | DT_VCENTER);
  Text(hdc, shown, area, format);
  // Only a focused, one-line, left-aligned edit draws a selection or a caret; the others show
  // neither.
  if (!focused || multi || align != DT_LEFT) return;
  // The selection and the caret of a one-line edit.
  const DWORD a = std::min<DWORD>(std::min(w.sel_start, w.sel_end), static_cast<DWORD>(shown.size()));
  const DWORD b = std::min<DWORD>(std::max(w.sel_start, w.sel_end), static_cast<DWORD>(shown.size()));
  SIZE before{}, inside{};
  GetTextExtentPoint32W(hdc, shown.data(), static_cast<int>(a), &before);
  GetTextExtentPoint32W(hdc, shown.data() + a, static_cast<int>(b - a), &inside);
  TEXTMETRICW tm{};
  GetTextMetricsW(hdc, &tm);
  // The line's top matches where DT_VCENTER placed the text.
  const int top = area.top + (area.bottom - area.top - tm.tmHeight) / 2;
  // The selected characters are drawn again in the highlight colours over the text already drawn,
  // at the x their preceding text ends.
  if (b > a) {
    RECT selection{area.left + before.cx, top, area.left + before.cx + inside.cx, top + tm.tmHeight};
    FillRect(hdc, &selection, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    TextOutW(hdc, selection.left, top, shown.data() + a, static_cast<int>(b - a));
  } else {
    // With no selection, the caret is a 1-pixel black bar at the caret's x.
    PatBlt(hdc, area.left + before.cx, top, 1, tm.tmHeight, BLACKNESS);
  }
}

void PaintListBox(HWND hwnd) {
  Painting p(hwnd);
  if (!p) return;
  Window& w = p.w();
  HDC hdc = p.dc();
  FillRect(hdc, &p.client(), AskColours(w, hdc, WM_CTLCOLORLISTBOX));
  RECT area = Border(hdc, w, p.client());
  // Visible lines are whole lines and at least one, and a zero item height is treated as 1; an
  // area 100 high with 16-pixel items gives 6.
  const int lines = std::max(1, static_cast<int>(area.bottom - area.top) / std::max(1, w.item_height));
  const bool overflow = static_cast<int>(w.items.size()) > lines;
  // LBS_DISABLENOSCROLL keeps the bar even when every item fits, and the bar is then drawn
  // disabled.
  if ((w.style & WS_VSCROLL) && (overflow || (w.style & LBS_DISABLENOSCROLL))) {
    RECT bar{area.right - kBarSize, area.top, area.right, area.bottom};
    ScrollState s{0, std::max(0, static_cast<int>(w.items.size()) - 1), static_cast<UINT>(lines), w.top};
    PaintBar(hdc, bar, true, s, !overflow || Disabled(w));
    // The items are drawn only in the width left beside the bar.
    area.right = bar.left;
  }
  SetBkMode(hdc, TRANSPARENT);
  // A multiple-selection list passes -1, so only each item's own flag marks it selected.
  PaintItems(hdc, w, area, w.top, (w.style & LBS_MULTIPLESEL) ? -1 : w.cursel, Focused(w), w.parent, ODT_LISTBOX, hwnd);
}

void PaintComboBox(HWND hwnd) {
  Painting p(hwnd);
  if (!p) return;
  Window& w = p.w();
  HDC hdc = p.dc();
  const bool disabled = Disabled(w), focused = Focused(w);
  // The low two style bits hold the combo type.
  const bool list = (w.style & 3) == CBS_DROPDOWNLIST;
  RECT field = p.client();
  // A simple combo's field is the top field_height pixels, and its list fills the rest below.
  if ((w.style & 3) == CBS_SIMPLE) field.bottom = field.top + std::min<LONG>(field.bottom - field.top, w.field_height);
  FillRect(hdc, &field, AskColours(w, hdc, disabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT));
  FrameRect(hdc, &field, GetSysColorBrush(COLOR_BTNSHADOW));
  InflateRect(&field, -1, -1);
  if ((w.style & 3) != CBS_SIMPLE) {
    RECT arrow{field.right - kBarSize, field.top, field.right, field.bottom};
    // The arrow button is drawn pushed while the list is dropped.
    DrawFrameControl(hdc, &arrow, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (disabled ? DFCS_INACTIVE : 0) |
                                                  (w.dropped ? DFCS_PUSHED : 0));
    field.right = arrow.left;
  }
  RECT item = field;
  InflateRect(&item, -1, -1);
  SetBkMode(hdc, TRANSPARENT);
  if (OwnerDrawn(w)) {
    // The field shows the current selection, which may be -1 when nothing is selected.
    const int at = w.cursel;
    // ODS_COMBOBOXEDIT tells the owner it is drawing the selection field rather than a list line.
    UINT state = ODS_COMBOBOXEDIT | (disabled ? ODS_DISABLED : 0);
    if (focused && list) state |= ODS_SELECTED | ODS_FOCUS;
    // Item data is passed only when the selection is a valid index; otherwise 0 is passed.
    const ULONG_PTR data = at >= 0 && at < static_cast<int>(w.items.size()) ? static_cast<ULONG_PTR>(w.items[static_cast<size_t>(at)].data) : 0;
    SendDrawItem(w, ODT_COMBOBOX, static_cast<UINT>(at), state, hdc, item, data, w.parent, hwnd);
  } else {
    // Only a focused, enabled drop-down list highlights its field; editable kinds do not.
    const bool highlight = focused && list && !disabled;
    if (highlight) FillRect(hdc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(hdc, GetSysColor(disabled ? COLOR_GRAYTEXT : highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text = item;
    text.left += 2;
    Text(hdc, TextOfWindow(w), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (highlight) DrawFocusRect(hdc, &item);
  }
  if ((w.style & 3) == CBS_SIMPLE) {
    // The list starts on the line right below the field's frame.
    RECT rest{p.client().left, field.bottom + 1, p.client().right, p.client().bottom};
    FillRect(hdc, &rest, AskColours(w, hdc, WM_CTLCOLORLISTBOX));
    FrameRect(hdc, &rest, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&rest, -1, -1);
    // A simple combo's list always starts at item 0 and never shows a focus rectangle.
    PaintItems(hdc, w, rest, 0, w.cursel, false, w.parent, ODT_COMBOBOX, hwnd);
  }
}

void PaintComboList(HWND hwnd) {
  Painting p(hwnd);
  if (!p) return;
  // The dropped list's userdata holds the HWND of the combo box whose items it shows.
  auto combo = Find(reinterpret_cast<HWND>(p.w().userdata));
  HDC hdc = p.dc();
  // The background is cleared before the combo is looked up, so a list without a combo is still
  // erased.
  FillRect(hdc, &p.client(), GetSysColorBrush(COLOR_WINDOW));
  if (!combo) return;
  // The list draws with the combo's font, not its own.
  SelectObject(hdc, ControlFont(*combo));
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkMode(hdc, TRANSPARENT);
  PaintItems(hdc, *combo, p.client(), 0, combo->cursel, false, combo->parent, ODT_COMBOBOX, combo->handle);
}

void PaintStatic(HWND hwnd) {
  Painting p(hwnd);
  if (!p) return;
  Window& w = p.w();
  HDC hdc = p.dc();
  const RECT& r = p.client();
  const DWORD kind = w.style & SS_TYPEMASK;
  // The rectangle, frame and etched kinds use system colours and return without asking the parent.
  switch (kind) {
    case SS_OWNERDRAW:
      SendDrawItem(w, ODT_STATIC, 0, Disabled(w) ? ODS_DISABLED : 0, hdc, r, 0, w.parent, hwnd);
      return;
    case SS_BLACKRECT: FillRect(hdc, &r, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
    case SS_GRAYRECT: FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITERECT: FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); return;
    case SS_BLACKFRAME: FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
    case SS_GRAYFRAME: FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); return;
    case SS_ETCHEDHORZ: {
      RECT line = r;
      DrawEdge(hdc, &line, EDGE_ETCHED, BF_TOP);
      return;
    }
    case SS_ETCHEDVERT: {
      RECT line = r;
      DrawEdge(hdc, &line, EDGE_ETCHED, BF_LEFT);
      return;
    }
    case SS_ETCHEDFRAME: {
      RECT frame = r;
      DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
      return;
    }
    default: break;
  }
  FillRect(hdc, &r, AskColours(w, hdc, WM_CTLCOLORSTATIC));
  if (kind == SS_ICON || kind == SS_BITMAP) {
    // An image known to be an icon is drawn as an icon, and SS_ICON assumes an icon unless the
    // image is known to be a bitmap; SS_BITMAP with no known type draws a bitmap.
    const UINT type = w.image_type == IMAGE_ICON || (kind == SS_ICON && w.image_type != IMAGE_BITMAP) ? IMAGE_ICON
                                                                                                     : IMAGE_BITMAP;
    DrawImage(hdc, w.image, type, r, (w.style & SS_CENTERIMAGE) != 0);
  } else {
    const UINT align = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    const UINT wrap = kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK;
    const UINT prefix = (w.style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    // SS_CENTERIMAGE on text means one vertically centred line, which replaces word wrapping.
    const UINT centre = (w.style & SS_CENTERIMAGE) ? DT_SINGLELINE | DT_VCENTER : 0;
    if (Disabled(w)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(hdc, TRANSPARENT);
    Text(hdc, TextOfWindow(w), r, align | (centre ? centre : wrap) | prefix | DT_EXPANDTABS);
  }
  // The sunken edge is drawn last, over whatever the kind painted.
  if (w.style & SS_SUNKEN) {
    RECT edge = r;
    DrawEdge(hdc, &edge, BDR_SUNKENOUTER, BF_RECT);
  }
}

void PaintScrollBar(HWND hwnd) {
  Painting p(hwnd);
  if (!p) return;
  Window& w = p.w();
  // The parent is asked so it can set the DC's colours; the brush it returns is not used, since
  // PaintBar fills with COLOR_SCROLLBAR.
  AskColours(w, p.dc(), WM_CTLCOLORSCROLLBAR);
  // A scroll bar control takes its state from its SB_CTL slot.
  PaintBar(p.dc(), p.client(), (w.style & SBS_VERT) != 0, w.scroll[SB_CTL], Disabled(w));
}

}  // namespace pxl::user
