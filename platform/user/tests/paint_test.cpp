// The paint cycle as Windows runs it, watched through a window that logs
// its painting messages and paints a known figure, and the pictures read
// back by their pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "gdi/screen.h"
#include "testing/state_dir.h"
#include "user/window_picture.h"
#include "user_fixture.h"

using namespace pxl::user;

namespace {

// What the painter window saw, in order.
struct PaintLog {
  // Only the four message kinds PainterProc filters land here, in arrival order; tests compare the
  // whole vector or count entries with Count.
  std::vector<UINT> messages;
  // One entry per WM_PAINT that reached BeginPaint; while validate is false nothing is pushed, so
  // painted and erase can be shorter than the WM_PAINT count in messages.
  std::vector<RECT> painted;  // rcPaint of each WM_PAINT that began a paint
  std::vector<BOOL> erase;    // fErase of each
  bool validate = true;       // BeginPaint on WM_PAINT (false: leave it owed)
};
// Window procedures get no context pointer, so the fixture points this at its own log in SetUp and
// clears it in TearDown; PainterProc dereferences it for every message, so it must be set before
// any painter window exists.
PaintLog* g_paintLog = nullptr;

constexpr COLORREF kPainterRed = RGB(220, 20, 30);

// Paints its client area white and a red rectangle at (10, 10)-(30, 20).
LRESULT PainterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PaintLog& log = *g_paintLog;
  // Logged before the validate check, so an unanswered WM_PAINT still counts; WM_NCPAINT and
  // WM_ERASEBKGND are sent from inside BeginPaint, so they appear after the WM_PAINT that caused
  // them.
  if (msg == WM_PAINT || msg == WM_ERASEBKGND || msg == WM_NCPAINT || msg == WM_APP) log.messages.push_back(msg);
  if (msg == WM_PAINT) {
    // Returning without BeginPaint leaves the update region as it was, so the window stays owed a
    // paint.
    if (!log.validate) return 0;
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    // rcPaint is the bounding box of the update region BeginPaint just emptied, in client
    // coordinates.
    log.painted.push_back(ps.rcPaint);
    log.erase.push_back(ps.fErase);
    // Half-open like every GDI rectangle: pixels x 10..29 and y 10..19, the same test the picture
    // check uses.
    const RECT figure{10, 10, 30, 20};
    // Created and deleted within the paint, so the GDI object count is back at its SetUp baseline
    // by TearDown.
    HBRUSH red = CreateSolidBrush(kPainterRed);
    FillRect(hdc, &figure, red);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
  }
  // WM_ERASEBKGND and WM_NCPAINT fall through to here; the default erase uses the class brush,
  // which is why fErase comes back FALSE.
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class PaintTest : public UserTest {
 protected:
  // Order matters: the log must be reachable before any window is made, and the baselines are
  // taken after Pump so they include nothing the base setup left queued.
  void SetUp() override {
    UserTest::SetUp();
    g_paintLog = &log_;
    // A class registration outlives a single test, so the static lambda registers once per
    // process; if it fails the atom stays 0 and every later test stops at the assert.
    static const ATOM atom = [] {
      // A system colour index plus one stands for that colour's brush; this is the background
      // DefWindowProcW erases with and the pictures expect.
      WNDCLASSW wc{0, PainterProc, 0, 0, nullptr, nullptr, nullptr,
                   reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1)), nullptr, u"PxlPainter"};
      return RegisterClassW(&wc);
    }();
    ASSERT_NE(atom, 0);
    Pump();
    surfaces_ = gdi::LiveSurfaceDcs();
    objects_ = gdi::LiveGdiObjects();
  }
  // Only top-level painters are destroyed here; children go with their parents, and the Pump lets
  // destruction finish before the leak counts are compared.
  void TearDown() override {
    for (HWND w : made_) DestroyWindow(w);
    Pump();
    EXPECT_EQ(gdi::LiveSurfaceDcs(), surfaces_) << "window DCs left behind";
    EXPECT_EQ(gdi::LiveGdiObjects(), objects_) << "GDI objects left behind";
    g_paintLog = nullptr;
    UserTest::TearDown();
  }
  // The rectangle is given as corners and turned into the width and height CreateWindowExW wants;
  // the default is a 60x40 frameless popup.
  HWND Painter(DWORD style = WS_POPUP | WS_VISIBLE, HWND parent = nullptr, RECT r = {0, 0, 60, 40}) {
    HWND w = CreateWindowExW(0, u"PxlPainter", u"Painter", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             parent, nullptr, nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    // Children are left out because destroying their parent destroys them, and a second
    // DestroyWindow would name a dead handle.
    if (!parent) made_.push_back(w);
    return w;
  }
  // Counts over everything logged since SetUp, so tests that have painted before snapshot a count
  // and compare against it.
  int Count(UINT msg) const { return static_cast<int>(std::count(log_.messages.begin(), log_.messages.end(), msg)); }
  PaintLog log_;
  std::vector<HWND> made_;
  // Live window DCs and GDI objects at the end of SetUp; TearDown expects to see them again.
  std::size_t surfaces_ = 0, objects_ = 0;
};

COLORREF PixelOf(const WindowPicture& p, int x, int y) {
  // Rows are packed three bytes per pixel with no padding; e.g. (1, 21) in a 62-wide picture is
  // byte (21 * 62 + 1) * 3 = 3909. The size_t cast keeps the product from overflowing int.
  const std::uint8_t* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
  return RGB(px[0], px[1], px[2]);
}

TEST_F(PaintTest, AnInvalidWindowGetsOneWmPaintAfterTheQueuesOtherMessages) {
  HWND w = Painter();
  // Posted before the invalidation, yet logged first: WM_PAINT is produced only when the queue
  // holds nothing else. The window is already invalid from being shown, so this invalidation
  // merges into the same paint.
  PostMessageW(w, WM_APP, 0, 0);
  InvalidateRect(w, nullptr, TRUE);  // twice invalid is one paint
  Pump();
  // BeginPaint, inside WM_PAINT, sends what the paint owes.
  ASSERT_EQ(log_.messages, (std::vector<UINT>{WM_APP, WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}));
  // BeginPaint already had WM_ERASEBKGND handled by DefWindowProcW, so the paint does not owe an
  // erase.
  EXPECT_FALSE(log_.erase[0]) << "the class brush erased it";
  EXPECT_EQ(log_.painted[0].right, 60);
  // A second pump finds nothing, because BeginPaint emptied the update region.
  EXPECT_EQ(Pump(), 0u) << "BeginPaint validated it";

  // A part of it, without erasing.
  const RECT part{5, 6, 20, 16};
  // FALSE asks for no erase, so the WM_ERASEBKGND count stays at the 1 from the first paint.
  InvalidateRect(w, &part, FALSE);
  RECT update{};
  // With bErase FALSE this only reports the region's box; it returns nonzero because the region is
  // not empty.
  EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
  EXPECT_TRUE(EqualRect(&update, &part));
  Pump();
  EXPECT_EQ(Count(WM_ERASEBKGND), 1);
  EXPECT_EQ(Count(WM_PAINT), 2);
  EXPECT_TRUE(EqualRect(&log_.painted[1], &part));
  // Validated before the queue got to it: no paint.
  InvalidateRect(w, &part, FALSE);
  // A null rectangle validates the whole client area, so the queue never produces a WM_PAINT for
  // this invalidation.
  ValidateRect(w, nullptr);
  EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
  Pump();
  EXPECT_EQ(Count(WM_PAINT), 2);
  // Regions in and out, as handles.
  HRGN two = CreateRectRgn(0, 0, 4, 4);
  HRGN other = CreateRectRgn(40, 30, 44, 34);
  // Two disjoint squares: a complex region whose box is (0,0)-(44,34).
  CombineRgn(two, two, other, RGN_OR);
  ASSERT_TRUE(InvalidateRgn(w, two, FALSE));
  // GetUpdateRgn copies into a region the caller already owns, hence the empty one made here.
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(w, got, FALSE), COMPLEXREGION);
  RECT bounds{};
  GetRgnBox(got, &bounds);
  EXPECT_EQ(bounds.right, 44);
  // Taking the second square out leaves one 4x4 square, a simple region, so the next paint's
  // rcPaint ends at x = 4.
  ASSERT_TRUE(ValidateRgn(w, other));
  EXPECT_EQ(GetUpdateRgn(w, got, FALSE), SIMPLEREGION);
  Pump();
  EXPECT_EQ(log_.painted.back().right, 4);
  // The value names no region, so the call fails without touching the update region.
  EXPECT_FALSE(InvalidateRgn(w, reinterpret_cast<HRGN>(0x7777), FALSE)) << "a region that is not one";
  // All three regions go, so the GDI count at TearDown matches.
  for (HRGN r : {two, other, got}) DeleteObject(r);
  const int painted = Count(WM_PAINT);
  // UpdateWindow paints at once, without the queue.
  InvalidateRect(w, nullptr, FALSE);
  // UpdateWindow sends WM_PAINT straight to the procedure when the region is not empty, so the
  // count rises without a pump.
  ASSERT_TRUE(UpdateWindow(w));
  EXPECT_EQ(Count(WM_PAINT), painted + 1);
  // A hidden window is not painted until it shows.
  ShowWindow(w, SW_HIDE);
  // Invalid while hidden: no WM_PAINT until SW_SHOW, which then produces exactly one.
  InvalidateRect(w, nullptr, TRUE);
  Pump();
  EXPECT_EQ(Count(WM_PAINT), painted + 1);
  ShowWindow(w, SW_SHOW);
  Pump();
  EXPECT_EQ(Count(WM_PAINT), painted + 2);
}

TEST_F(PaintTest, AWindowThatDoesNotValidateIsAskedAgainOnlyAfterNewMessages) {
  HWND w = Painter();
  // Set after creation but before the first pump, so even the first paint is left unvalidated.
  log_.validate = false;
  Pump();
  EXPECT_EQ(Count(WM_PAINT), 1);
  // The owed paint is not regenerated on every pump; with nothing new, the queue stays empty.
  EXPECT_EQ(Pump(), 0u) << "no busy loop";
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  // Any new message wakes the queue, and once it is handled the still-invalid window is asked to
  // paint again.
  PostMessageW(w, WM_APP, 0, 0);
  Pump();
  EXPECT_EQ(Count(WM_PAINT), 2) << "asked again once something new came";
  // This time BeginPaint runs, the region empties and the queue goes quiet.
  log_.validate = true;
  PostMessageW(w, WM_APP, 0, 0);
  Pump();
  EXPECT_EQ(Count(WM_PAINT), 3);
  EXPECT_EQ(Pump(), 0u);
}

TEST_F(PaintTest, ParentsPaintFirstAndCoverTheirChildrenUnlessTheyClipThem) {
  HWND parent = Painter(WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 60});
  // The child's rectangle is in the parent's client coordinates, lying wholly inside the parent's
  // 100x60.
  HWND child = Painter(WS_CHILD | WS_VISIBLE, parent, {40, 20, 90, 50});
  Pump();
  std::vector<HWND> order;
  // The fixture's message log records the target window, which log_ does not, so it gives the
  // order of paints across both windows.
  StartMessageLog();
  InvalidateRect(parent, nullptr, TRUE);
  Pump();
  for (const LoggedMessage& m : StopMessageLog()) {
    if (m.msg == WM_PAINT) order.push_back(m.hwnd);
  }
  EXPECT_EQ(order, (std::vector<HWND>{parent, child})) << "the child under the parent's area paints again, after it";
  // Once the parent clips its children, invalidating it no longer invalidates the child's area, so
  // only the parent paints.
  SetWindowLongW(parent, GWL_STYLE, GetWindowLongW(parent, GWL_STYLE) | WS_CLIPCHILDREN);
  StartMessageLog();
  InvalidateRect(parent, nullptr, TRUE);
  Pump();
  order.clear();
  for (const LoggedMessage& m : StopMessageLog()) {
    if (m.msg == WM_PAINT) order.push_back(m.hwnd);
  }
  EXPECT_EQ(order, (std::vector<HWND>{parent}));
  // The parent's DC leaves the clipped child alone.
  HDC dc = GetDC(parent);
  RECT box{};
  // The child's rectangle is cut out of the parent's DC clip region, leaving it complex.
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  // The first release returns 1; the same DC released again returns 0.
  EXPECT_EQ(ReleaseDC(parent, dc), 1);
  EXPECT_EQ(ReleaseDC(parent, dc), 0) << "released once";
  // RedrawWindow reaches every child when asked, and paints at once.
  const int before = Count(WM_PAINT);
  // RDW_ALLCHILDREN carries the invalidation into the clipped child, and RDW_UPDATENOW sends both
  // WM_PAINTs before returning, hence two more without a pump.
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_EQ(Count(WM_PAINT), before + 2);
}

TEST_F(PaintTest, APictureShowsWhatTheWindowPainted) {
  HWND w = Painter(WS_POPUP | WS_VISIBLE | WS_CAPTION, nullptr, {0, 0, 60, 40});
  WindowPicture p;
  std::string error;
  ASSERT_TRUE(DrawWindow(w, &p, &error)) << error;
  // The picture is 2 pixels wider and 22 taller than the 60x40 client: a 1-pixel frame on each
  // side and a 20-pixel caption above.
  ASSERT_EQ(p.width, 60 + 2);
  ASSERT_EQ(p.height, 40 + 20 + 2);
  // The client area starts inside the frame, below the caption.
  const int x0 = 1, y0 = 21;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      const bool red = x >= 10 && x < 30 && y >= 10 && y < 20;
      ASSERT_EQ(PixelOf(p, x0 + x, y0 + y), red ? kPainterRed : GetSysColor(COLOR_WINDOW)) << x << "," << y;
    }
  }
  EXPECT_EQ(PixelOf(p, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(PixelOf(p, 5, 10), GetSysColor(COLOR_ACTIVECAPTION));
  // The caption's text is drawn in it.
  int light = 0;
  for (int y = 1; y < 21; ++y) {
    // Counts caption-text pixels inside the frame, rows 1..20 and columns 1..60; more than 10
    // means the caption's text was drawn.
    for (int x = 1; x < 61; ++x) light += PixelOf(p, x, y) == GetSysColor(COLOR_CAPTIONTEXT);
  }
  EXPECT_GT(light, 10);

  // Drawn through GetDC too: a line of text lands on the window's picture.
  HDC dc = GetDC(w);
  // The same font is selected for drawing and for the measurement below, and both happen before
  // ReleaseDC.
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(dc, RGB(0, 0, 200));
  // Transparent so only glyph pixels change and the background stays white.
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 2, 25, u"Text", 4);
  SIZE size{};
  GetTextExtentPoint32W(dc, u"Text", 4, &size);
  ReleaseDC(w, dc);
  ASSERT_TRUE(DrawWindow(w, &p, &error));
  int blue = 0, outside = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      const COLORREF c = PixelOf(p, x0 + x, y0 + y);
      // Ink means blue at least 61 above red: white, the red figure and the caption colours
      // outside the client fail it.
      const bool inked = GetBValue(c) > GetRValue(c) + 60;
      // The box starts where TextOutW put the text, (2, 25) in client coordinates, with one spare
      // column beyond the measured width.
      const bool in = x >= 2 && x < 2 + size.cx + 1 && y >= 25 && y < 25 + size.cy;
      blue += inked && in;
      outside += inked && !in;
    }
  }
  EXPECT_GT(blue, 10);
  EXPECT_EQ(outside, 0);

  // The PNG holds the same pixels.
  pxltest::ScopedStateDir dir;
  // The PNG is written inside the scoped state directory made for this test.
  const std::string path = dir.path() + "/painted.png";
  ASSERT_TRUE(WriteWindowPng(w, path, &error)) << error;
  WindowPicture png;
  ASSERT_TRUE(ReadWindowPng(path, &png));
  ASSERT_EQ(png.width, 62);
  ASSERT_EQ(png.height, 62);
  // Same size and same bytes as the picture drawn directly, so the PNG round trip loses nothing.
  EXPECT_EQ(png.rgb, p.rgb);
}

TEST_F(PaintTest, WindowDcsAreCheckedAndCounted) {
  HWND w = Painter();
  // A client DC, a whole-window DC and a screen DC from the null window; each adds one live
  // surface DC.
  HDC client = GetDC(w), whole = GetWindowDC(w), screen = GetDC(nullptr);
  ASSERT_TRUE(client && whole && screen);
  EXPECT_EQ(gdi::LiveSurfaceDcs(), surfaces_ + 3);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(client, BITSPIXEL), 32);
  RECT box{};
  GetClipBox(screen, &box);
  EXPECT_EQ(box.right, gdi::kScreenWidth);
  // A DC made for a memory DC of the window's: a 32-bit bitmap.
  HBITMAP bm = CreateCompatibleBitmap(client, 4, 4);
  BITMAP info{};
  GetObjectW(bm, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 32);
  DeleteObject(bm);
  // All three are released through w, the screen DC included, and each release returns 1.
  for (HDC dc : {client, whole, screen}) EXPECT_EQ(ReleaseDC(w, dc), 1);
  EXPECT_EQ(gdi::LiveSurfaceDcs(), surfaces_);
  // A handle that names no window: GetDC fails with ERROR_INVALID_WINDOW_HANDLE and BeginPaint
  // returns null.
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x44)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  PAINTSTRUCT ps;
  EXPECT_EQ(BeginPaint(reinterpret_cast<HWND>(0x44), &ps), nullptr);
}

// ---- Owner-drawn controls, pictures and subclassing --------------------------

struct DrawLog {
  // Copies of the structures are kept so their fields can be checked after the message returns;
  // the hDC inside is only usable during the draw.
  std::vector<MEASUREITEMSTRUCT> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
};
// Set in OwnerDrawTest::SetUp and cleared in TearDown; DrawnProc writes to it on every measure and
// draw.
DrawLog* g_drawLog = nullptr;

constexpr COLORREF kItemColour = RGB(10, 150, 60);
constexpr COLORREF kSelectedColour = RGB(200, 60, 200);

// Measures items 15 high and fills each with a colour of its state.
INT_PTR DrawnProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
  // TRUE from WM_INITDIALOG lets the dialog manager set the default focus; FALSE at the end hands
  // every other message to default dialog handling.
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_MEASUREITEM) {
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    // Set before the copy, so each logged measure carries 15 and every owner-drawn item is 15
    // pixels high.
    mi->itemHeight = 15;
    g_drawLog->measured.push_back(*mi);
    return TRUE;
  }
  if (msg == WM_DRAWITEM) {
    const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    g_drawLog->drawn.push_back(*di);
    // Only ODS_SELECTED chooses the colour; every other state bit is ignored.
    HBRUSH b = CreateSolidBrush((di->itemState & ODS_SELECTED) ? kSelectedColour : kItemColour);
    FillRect(di->hDC, &di->rcItem, b);
    DeleteObject(b);
    return TRUE;
  }
  return FALSE;
}

class OwnerDrawTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    g_drawLog = &log_;
    // Baselines come before the dialog exists, so the pictures its statics load must be gone once
    // it is destroyed.
    pictures_ = LivePictureCount();
    objects_ = gdi::LiveGdiObjects();
    // Dialog template 400 from the fixture's resources; the tests use its controls 401 to 407.
    dialog_ = CreateDialogParamW(resources_, MAKEINTRESOURCEW(400), nullptr, DrawnProc, 0);
    ASSERT_NE(dialog_, nullptr);
    // Shown so the dialog and its controls can be painted into a picture.
    ShowWindow(dialog_, SW_SHOW);
  }
  void TearDown() override {
    DestroyWindow(dialog_);
    Pump();
    EXPECT_EQ(LivePictureCount(), pictures_) << "the pictures the statics loaded go with them";
    EXPECT_EQ(gdi::LiveGdiObjects(), objects_);
    g_drawLog = nullptr;
    UserTest::TearDown();
  }
  WindowPicture Draw() { return DrawnPicture(dialog_); }
  // A control's pixel in the dialog's picture (client coordinates of the control).
  COLORREF At(const WindowPicture& p, int id, int x, int y) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog_, id), &r);
    return PixelOf(p, 1 + r.left + x, 21 + r.top + y);
  }
  // Keeps the draws of one control in the order they came.
  std::vector<DRAWITEMSTRUCT> DrawnFor(UINT id) {
    std::vector<DRAWITEMSTRUCT> out;
    for (const auto& d : log_.drawn) {
      if (d.CtlID == id) out.push_back(d);
    }
    return out;
  }
  DrawLog log_;
  HWND dialog_ = nullptr;
  std::size_t pictures_ = 0, objects_ = 0;
};

TEST_F(OwnerDrawTest, ItemsAreMeasuredThenDrawnWithTheirStateAndRectangle) {
  // Measured at creation: the list once, the combo for its field (-1) and its items.
  std::vector<std::pair<UINT, UINT>> measured;
  for (const auto& m : log_.measured) measured.push_back({m.CtlID, m.itemID});
  EXPECT_EQ(measured, (std::vector<std::pair<UINT, UINT>>{{401, 0}, {402, static_cast<UINT>(-1)}, {402, 0}}));
  HWND list = GetDlgItem(dialog_, 401);
  // The lParam of each LB_ADDSTRING comes back as that item's itemData, 100 to 102, as checked
  // below.
  for (int i = 0; i < 3; ++i) SendMessageW(list, LB_ADDSTRING, 0, 100 + i);
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  SendDlgItemMessageW(dialog_, 402, CB_ADDSTRING, 0, 7);
  SendDlgItemMessageW(dialog_, 402, CB_SETCURSEL, 0, 0);
  // Cleared so only the draws caused by the picture below are counted.
  log_.drawn.clear();
  SetFocus(list);
  const WindowPicture p = Draw();

  const auto items = DrawnFor(401);
  ASSERT_EQ(items.size(), 3u);
  RECT client;
  GetClientRect(list, &client);
  for (UINT i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].CtlType, ODT_LISTBOX);
    EXPECT_EQ(items[i].itemID, i);
    EXPECT_EQ(items[i].itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(items[i].itemData, 100u + i);
    EXPECT_EQ(items[i].hwndItem, list);
    // Inside the border, 15 pixels a line.
    EXPECT_EQ(items[i].rcItem.top, LONG(1 + 15 * i));
    EXPECT_EQ(items[i].rcItem.bottom - items[i].rcItem.top, 15);
    EXPECT_EQ(items[i].rcItem.left, 1);
    EXPECT_EQ(items[i].rcItem.right, client.right - 1);
  }
  EXPECT_EQ(items[0].itemState, 0u);
  // Item 1 is the current selection and the list has focus, so it gets both flags; items 0 and 2
  // get neither.
  EXPECT_EQ(items[1].itemState, ODS_SELECTED | ODS_FOCUS);
  // What the owner drew is in the picture.
  EXPECT_EQ(At(p, 401, 5, 1 + 5), kItemColour);
  EXPECT_EQ(At(p, 401, 5, 1 + 15 + 5), kSelectedColour);

  const auto combo = DrawnFor(402);
  ASSERT_FALSE(combo.empty());
  EXPECT_EQ(combo[0].CtlType, ODT_COMBOBOX);
  EXPECT_EQ(combo[0].itemID, 0u);
  EXPECT_EQ(combo[0].itemData, 7u);
  EXPECT_TRUE(combo[0].itemState & ODS_COMBOBOXEDIT);
  // The combo box is as high as its field (15 + 6); the list drops below it.
  RECT field;
  GetWindowRect(GetDlgItem(dialog_, 402), &field);
  // 21 is the measured item height of 15 plus 6.
  EXPECT_EQ(field.bottom - field.top, 21);

  const auto button = DrawnFor(403);
  ASSERT_EQ(button.size(), 1u);
  EXPECT_EQ(button[0].CtlType, ODT_BUTTON);
  EXPECT_EQ(button[0].itemState, 0u);
  const auto marker = DrawnFor(404);
  ASSERT_EQ(marker.size(), 1u);
  EXPECT_EQ(marker[0].CtlType, ODT_STATIC);
  EXPECT_EQ(At(p, 404, 3, 3), kItemColour);

  // A pushed and focused button says so.
  log_.drawn.clear();
  // A pushed state shows as ODS_SELECTED and focus as ODS_FOCUS on the next draw.
  SendDlgItemMessageW(dialog_, 403, BM_SETSTATE, TRUE, 0);
  SetFocus(GetDlgItem(dialog_, 403));
  Draw();
  ASSERT_FALSE(DrawnFor(403).empty());
  EXPECT_EQ(DrawnFor(403).back().itemState, ODS_SELECTED | ODS_FOCUS);
}

TEST_F(OwnerDrawTest, PictureStaticsShowTheirImages) {
  const WindowPicture p = Draw();
  // Bitmap 13 is green framed in red (6 x 4), icon 10 blue framed in navy.
  EXPECT_EQ(At(p, 405, 0, 0), RGB(0xC0, 0, 0));
  EXPECT_EQ(At(p, 405, 2, 2), RGB(0, 0xC0, 0));
  // The bitmap covers columns 0..5, so column 7 shows the dialog face.
  EXPECT_EQ(At(p, 405, 7, 2), GetSysColor(COLOR_3DFACE)) << "right of the bitmap";
  EXPECT_EQ(At(p, 406, 5, 5), RGB(0x33, 0x66, 0xCC));
  // STM_SETIMAGE puts another picture there; the one the control loaded
  // for itself goes.
  HBITMAP other = LoadBitmapW(resources_, MAKEINTRESOURCEW(11));
  // Counted after the test's own bitmap is loaded, so the drop by one is the bitmap the static
  // loaded for itself.
  const std::size_t before = gdi::LiveGdiObjects();
  SendDlgItemMessageW(dialog_, 405, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(other));
  EXPECT_EQ(gdi::LiveGdiObjects(), before - 1);
  EXPECT_EQ(At(Draw(), 405, 2, 2), RGB(0xFF, 0xCC, 0x00));
  HICON icon = LoadIconW(resources_, MAKEINTRESOURCEW(10));
  SendDlgItemMessageW(dialog_, 406, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  EXPECT_EQ(reinterpret_cast<HICON>(SendDlgItemMessageW(dialog_, 406, STM_GETICON, 0, 0)), icon);
  // Given pictures stay their giver's.
  SendDlgItemMessageW(dialog_, 405, STM_SETIMAGE, IMAGE_BITMAP, 0);
  SendDlgItemMessageW(dialog_, 406, STM_SETICON, 0, 0);
  EXPECT_TRUE(DeleteObject(other));
  EXPECT_TRUE(DestroyIcon(icon));
}

// The static class's procedure, saved before subclassing; BluePaintProc hands it every message
// except WM_PAINT.
WNDPROC g_staticProc = nullptr;
LRESULT BluePaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint validates the label, and the whole client area, not just rcPaint, is filled.
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(hdc, &r, blue);
    DeleteObject(blue);
    EndPaint(hwnd, &ps);
    return 0;
  }
  // A procedure value read from GWLP_WNDPROC is called through CallWindowProcW rather than
  // directly.
  return CallWindowProcW(g_staticProc, hwnd, msg, wParam, lParam);
}

// Created by the test and returned for WM_CTLCOLORSTATIC, so the static paints its background with
// it; the test deletes it at the end.
HBRUSH g_labelBrush = nullptr;
INT_PTR ColouringProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  // For WM_CTLCOLORSTATIC, lParam is the control's window and wParam its DC; only control 407 gets
  // the yellow brush.
  if (msg == WM_CTLCOLORSTATIC && GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == 407) {
    SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return reinterpret_cast<INT_PTR>(g_labelBrush);
  }
  // Everything else gets DrawnProc's answer; DrawnProc never looks at its window argument, so null
  // is enough.
  return DrawnProc(nullptr, msg, wParam, lParam);
}

TEST_F(OwnerDrawTest, ASubclassedControlPaintsThroughItsNewProcedureAndColoursComeFromTheParent) {
  HWND label = GetDlgItem(dialog_, 407);
  // Saved before replacement, both for forwarding and for putting it back.
  g_staticProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(label, GWLP_WNDPROC));
  const COLORREF face = At(Draw(), 407, 1, 1);
  EXPECT_EQ(face, GetSysColor(COLOR_3DFACE));
  SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BluePaintProc));
  InvalidateRect(label, nullptr, TRUE);
  EXPECT_EQ(At(Draw(), 407, 1, 1), RGB(0, 0, 255));
  // WM_GETTEXTLENGTH passes through BluePaintProc to the saved static procedure.
  EXPECT_EQ(GetWindowTextLengthW(label), 5) << "other messages reach the old procedure";
  // Restored before TearDown destroys the dialog, so the label is destroyed by its own procedure.
  SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_staticProc));

  // The dialog's brush for its static.
  g_labelBrush = CreateSolidBrush(RGB(255, 255, 0));
  // Replacing DWLP_DLGPROC swaps the dialog procedure in place, without recreating the dialog.
  SetWindowLongPtrW(dialog_, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(ColouringProc));
  InvalidateRect(label, nullptr, TRUE);
  EXPECT_EQ(At(Draw(), 407, 1, 1), RGB(255, 255, 0));
  SetWindowLongPtrW(dialog_, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(DrawnProc));
  // Repainted with DrawnProc back, so the label no longer uses g_labelBrush when it is deleted
  // below.
  InvalidateRect(label, nullptr, TRUE);
  Draw();
  DeleteObject(g_labelBrush);
}

// ---- The window system's drawing: text, frames, edges, icons -----------------

class DrawingTest : public ::testing::Test {
 protected:
  // Draws into a memory DC over a 300x100 DIB, with no windows involved.
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // A negative height makes the DIB top-down, so row y starts at bits_ + y * 300, one DWORD per
    // pixel.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 300, -100, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<DWORD*>(bits);
    // Only the low 24 bits hold colour; 0xFFFFFF is white.
    std::fill(bits_, bits_ + 300 * 100, 0xFFFFFF);
    // The DC's first bitmap is kept so TearDown can select it back before deleting the DIB.
    old_ = SelectObject(dc_, bitmap_);
    SelectObject(dc_, GetStockObject(DEFAULT_GUI_FONT));
    // Metrics of the GUI font; tmHeight is the line height the text tests expect.
    GetTextMetricsW(dc_, &tm_);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  COLORREF At(int x, int y) const {
    // DIB pixels keep blue in the low byte while COLORREF keeps red there, so the bytes are
    // swapped; e.g. 0x00C80000 becomes RGB(200, 0, 0).
    const DWORD c = bits_[y * 300 + x];
    return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
  }
  void Clear() { std::fill(bits_, bits_ + 300 * 100, 0xFFFFFF); }
  int Width(std::u16string_view text) {
    SIZE s{};
    GetTextExtentPoint32W(dc_, text.data(), static_cast<int>(text.size()), &s);
    return s.cx;
  }
  RECT Ink() {
    // Starts inverted, so with no ink the result stays (300,100)-(0,0), an empty rectangle;
    // otherwise the box is half-open around every non-white pixel.
    RECT r{300, 100, 0, 0};
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 300; ++x) {
        if ((bits_[y * 300 + x] & 0xFFFFFF) == 0xFFFFFF) continue;
        r = {std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
             std::max<LONG>(r.bottom, y + 1)};
      }
    }
    return r;
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  DWORD* bits_ = nullptr;
  TEXTMETRICW tm_{};
};

TEST_F(DrawingTest, BreaksAndMeasuresAsTheFlagsSay) {
  const std::u16string words = u"one two three four five six";
  struct Case {
    const char* what;
    UINT format;
    int width;
    int lines;  // the height in lines
    int right;  // the rectangle's right after DT_CALCRECT (-1: the width as given)
  } cases[] = {
      {"one line measures its text", DT_SINGLELINE, 300, 1, Width(words)},
      {"line ends break without DT_WORDBREAK too", 0, 300, 1, Width(words)},
      {"words break to the width", DT_WORDBREAK, Width(u"one two three") + 2, 2, -1},
      {"a narrow rectangle: a word a line, widened to the widest word", DT_WORDBREAK, 5, 6, Width(u"three")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The height given is 1; DT_CALCRECT replaces the bottom, so only top, left and width matter.
    RECT r{10, 10, 10 + c.width, 11};
    const int height = DrawTextW(dc_, words.c_str(), -1, &r, c.format | DT_CALCRECT);
    EXPECT_EQ(height, c.lines * tm_.tmHeight);
    EXPECT_EQ(r.bottom - r.top, height);
    EXPECT_EQ(r.right - r.left, c.right < 0 ? c.width : c.right);
  }
  RECT r{0, 0, 300, 0};
  // Both \n and \r\n end lines, giving three; under DT_SINGLELINE they do not.
  EXPECT_EQ(DrawTextW(dc_, u"first\nsecond\r\nthird", -1, &r, DT_CALCRECT), 3 * tm_.tmHeight);
  EXPECT_EQ(DrawTextW(dc_, u"first\nsecond", -1, &r, DT_CALCRECT | DT_SINGLELINE), tm_.tmHeight);
  // Prefixes: "&" marks, "&&" is one "&" (and is measured as one).
  r = {0, 0, 300, 0};
  DrawTextW(dc_, u"&Save && go", -1, &r, DT_CALCRECT | DT_SINGLELINE);
  // The "&" before S is dropped and "&&" becomes one "&", so the width equals that of the shown
  // text.
  EXPECT_EQ(r.right, Width(u"Save & go"));
  r = {0, 0, 300, 0};
  DrawTextW(dc_, u"&Save", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(r.right, Width(u"&Save"));
  // An ellipsis ends what does not fit.
  const int narrow = Width(u"one two");
  r = {0, 0, narrow, 0};
  DrawTextW(dc_, words.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(r.right, narrow);
  // The shortened text with its ellipsis fits the width yet fills more than half of it.
  EXPECT_GT(r.right, narrow / 2);
}

TEST_F(DrawingTest, DrawsWhereTheFlagsPlaceIt) {
  const std::u16string text = u"Centred";
  const int w = Width(text);
  RECT box{0, 0, 300, 100};
  SetBkMode(dc_, TRANSPARENT);
  const int bottom = DrawTextW(dc_, text.c_str(), -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  const RECT ink = Ink();
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 150, 3) << "centred across";
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 50, tm_.tmHeight / 2.0) << "and down";
  // The return is the text's bottom; e.g. with tmHeight 13, (100 - 13) / 2 + 13 = 56.
  EXPECT_EQ(bottom, (100 - tm_.tmHeight) / 2 + tm_.tmHeight);
  EXPECT_LE(ink.right - ink.left, w + 1);
  // Clipped to the rectangle unless DT_NOCLIP.
  std::fill(bits_, bits_ + 300 * 100, 0xFFFFFF);
  RECT small{0, 0, w / 2, 30};
  // Without DT_NOCLIP the glyphs are cut at the rectangle's right edge, half the text's width.
  DrawTextW(dc_, text.c_str(), -1, &small, DT_SINGLELINE);
  EXPECT_LE(Ink().right, w / 2);
  std::fill(bits_, bits_ + 300 * 100, 0xFFFFFF);
  DrawTextW(dc_, text.c_str(), -1, &small, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(Ink().right, w / 2 + 2);
  // Right alignment, and a prefix's underline below its character.
  std::fill(bits_, bits_ + 300 * 100, 0xFFFFFF);
  RECT line{0, 0, 300, 30};
  // Right-aligned against x = 300; the prefix's underline under W pushes the ink below the ascent.
  DrawTextW(dc_, u"&W", -1, &line, DT_SINGLELINE | DT_RIGHT);
  const RECT w2 = Ink();
  EXPECT_LE(w2.right, 300);
  EXPECT_GE(w2.left, 300 - Width(u"W") - 1);
  EXPECT_GT(w2.bottom, tm_.tmAscent) << "the underline below the baseline";
}

TEST_F(DrawingTest, FramesEdgesFocusRectanglesAndIcons) {
  // A frame of a system colour's brush (given as the colour index + 1).
  const RECT box{2, 2, 8, 6};
  // A system colour index plus one used as a brush, as in the window class.
  ASSERT_TRUE(FrameRect(dc_, &box, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_HIGHLIGHT + 1))));
  EXPECT_EQ(At(2, 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(At(7, 5), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(At(3, 3), RGB(255, 255, 255));
  // Column 8 is the frame rectangle's exclusive right, so it stays white.
  EXPECT_EQ(At(8, 2), RGB(255, 255, 255));
  // A sunken edge: shadow then dark shadow at the top left, highlight then
  // light at the bottom right; BF_ADJUST leaves the inside.
  Clear();
  RECT edge{10, 10, 20, 20};
  // A sunken edge is two pixels deep on each side, so BF_ADJUST moves 10 to 12 and 20 to 18.
  DrawEdge(dc_, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  EXPECT_EQ(At(10, 15), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(At(11, 15), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(At(19, 15), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(18, 15), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(edge.left, 12);
  EXPECT_EQ(edge.bottom, 18);
  // A focus rectangle inverts every other pixel of its frame: twice, and
  // it is gone.
  Clear();
  const RECT focus{30, 30, 40, 36};
  DrawFocusRect(dc_, &focus);
  EXPECT_NE(At(30, 30), At(31, 30));
  // The inverted pixels alternate with period 2 along the frame.
  EXPECT_EQ(At(30, 30), At(32, 30));
  EXPECT_EQ(At(35, 33), RGB(255, 255, 255)) << "the inside is left alone";
  DrawFocusRect(dc_, &focus);
  // Inverting twice restores every pixel; columns 28..41 check a little past both sides as well.
  for (int x = 28; x < 42; ++x) ASSERT_EQ(At(x, 30), RGB(255, 255, 255)) << x;
  // An icon drawn through its mask leaves the pixels the mask sets.
  Clear();
  // Monochrome bitmap rows are word aligned, hence two bytes per row with the leftmost pixel in
  // the high bit: 0xF0 sets all four, 0x90 only the two ends.
  const BYTE maskRows[4][2] = {{0xF0, 0}, {0x90, 0}, {0x90, 0}, {0xF0, 0}};  // a frame of 1s, 0s inside
  HBITMAP mask = CreateBitmap(4, 4, 1, 1, maskRows);
  HDC colourDc = CreateCompatibleDC(nullptr);
  // Red inside, black where the mask is set; the set mask bits keep the destination there, and the
  // clear ones show the red.
  HBITMAP colour = CreateBitmap(4, 4, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(colourDc, colour);
  HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
  const RECT all{0, 0, 4, 4};
  FillRect(colourDc, &all, red);
  const RECT frame{0, 0, 4, 4};
  FrameRect(colourDc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectObject(colourDc, old);
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
  const RECT under{50, 50, 58, 58};
  FillRect(dc_, &under, blue);
  // Drawn at 8x8 from 4x4, each icon pixel covers 2x2: (50, 50) maps to mask pixel (0, 0), (53,
  // 53) to the red inside, and (58, 53) lies past column 57, outside the icon.
  ASSERT_TRUE(DrawIconEx(dc_, 50, 50, icon, 8, 8, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(At(50, 50), RGB(0, 0, 200)) << "transparent where the mask is set";
  EXPECT_EQ(At(53, 53), RGB(200, 0, 0)) << "the icon's colour inside, stretched twice";
  EXPECT_EQ(At(58, 53), RGB(255, 255, 255));
  EXPECT_TRUE(DestroyIcon(icon));
  // The handle freed just above is refused rather than drawn.
  EXPECT_FALSE(DrawIconEx(dc_, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL)) << "a destroyed icon is refused";
  for (HGDIOBJ o : std::initializer_list<HGDIOBJ>{red, blue, mask, colour}) DeleteObject(o);
  DeleteDC(colourDc);
}

TEST_F(DrawingTest, RoundedAndPieShapesStayInTheirBoxes) {
  SelectObject(dc_, GetStockObject(BLACK_BRUSH));
  // 10x10 ellipses round the corners, so (0, 0) stays white; column 19 is the last filled, as 20
  // is exclusive.
  RoundRect(dc_, 0, 0, 20, 20, 10, 10);
  EXPECT_EQ(At(0, 0), RGB(255, 255, 255)) << "a rounded corner";
  EXPECT_EQ(At(0, 10), RGB(0, 0, 0));
  EXPECT_EQ(At(19, 10), RGB(0, 0, 0));
  EXPECT_EQ(At(20, 10), RGB(255, 255, 255));
  // A quarter from the right (0 degrees) counter-clockwise to the top.
  Clear();
  // The box is (30,0)-(51,21); the arc runs from the radial through (51, 10) to the radial through
  // (40, 0), filling the top-right quarter only.
  Pie(dc_, 30, 0, 51, 21, 51, 10, 40, 0);
  EXPECT_EQ(At(45, 5), RGB(0, 0, 0));
  EXPECT_EQ(At(35, 15), RGB(255, 255, 255));
  EXPECT_EQ(At(35, 5), RGB(255, 255, 255));
  // White is the stock brush a new DC starts with, so the DC goes back to that before TearDown
  // deletes it.
  SelectObject(dc_, GetStockObject(WHITE_BRUSH));
}

}  // namespace
