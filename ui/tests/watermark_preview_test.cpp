// The watermark page's preview: the miniature of the page with the active
// watermark where its settings put it, read from the control's picture by
// its pixels; dragging it writes the offsets it was dragged to; a page
// without a size or a resolution shows its outline alone.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "user/window_picture.h"
#include "watermark_fixture.h"
#include "watermarks/stamps.h"

namespace wmpreview {

using namespace wmtest;

constexpr int kPreview = 16101, kAcross = 16119, kUp = 16122, kCentred = 16117;

// The stored watermark the tests choose: blue, upright, opaque, 30 mm to
// the right of the page's centre.
void WriteMark() {
  STAMPRECORD r = Stamp(u"MARK", u"Liberation Sans", 1200);
  r.number = 1;
  r.colour = r.colourChoice = 0xFF0000;
  r.offsetX = 300;
  WriteStoredStamp(kSampleStore, 1, r);
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return right < left; }
  double cx() const { return (left + right) / 2.0; }
  double cy() const { return (top + bottom) / 2.0; }
};

// The box of the pixels of the preview's picture that pass `is`.
template <typename Is>
Box PixelsOf(HWND preview, Is is) {
  const std::string path = ::testing::TempDir() + "/preview.png";
  std::string error;
  EXPECT_TRUE(pxl::user::WriteWindowPng(preview, path, &error)) << error;
  pxl::user::WindowPicture picture;
  EXPECT_TRUE(pxl::user::ReadWindowPng(path, &picture));
  Box box;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = &picture.rgb[static_cast<size_t>((y * picture.width + x) * 3)];
      if (!is(p[0], p[1], p[2])) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  return box;
}
bool Blue(int r, int g, int b) { return b > 150 && r < 110 && g < 110; }
bool Black(int r, int g, int b) { return r < 40 && g < 40 && b < 40; }

RECT PaperRect(HWND page) {
  RECT client{};
  GetClientRect(GetDlgItem(page, kPreview), &client);
  return PreviewPageRect(client, PreviewGeometry(page));
}

TEST_F(WatermarkTest, ThePreviewShowsTheWatermarkWhereThePageSays) {
  WriteMark();
  std::vector<BYTE> out;
  RunSample(&out, [&](HWND frame, HWND page) {
    ASSERT_TRUE(pxl::user::Choose(page, 16103, 2));
    pxl::user::Pump();
    HWND preview = GetDlgItem(page, kPreview);
    const RECT paper = PaperRect(page);
    const PAGEGEOMETRY g = PreviewGeometry(page);
    ASSERT_TRUE(UsableGeometry(g));
    // The page's outline, in the page's proportions.
    const Box outline = PixelsOf(preview, Black);
    EXPECT_NEAR(outline.left, paper.left, 1);
    EXPECT_NEAR(outline.right, paper.right - 1, 1);
    EXPECT_NEAR(double(paper.bottom - paper.top) / (paper.right - paper.left), double(g.height) / g.width, 0.03);
    // The watermark: in the middle of the page's height, 30 mm right of its
    // centre at the miniature's scale.
    const Box mark = PixelsOf(preview, Blue);
    ASSERT_FALSE(mark.empty()) << "the watermark is drawn";
    const double scale = (paper.right - paper.left - 2) / (g.width / double(g.xdpi) * 254);
    EXPECT_NEAR(mark.cx(), (paper.left + paper.right) / 2.0 + 300 * scale, 2.5);
    EXPECT_NEAR(mark.cy(), (paper.top + paper.bottom) / 2.0, 2.5);
    // What the page remembers of it is where it is drawn.
    const RECT remembered = SheetWatermarks(page)->stamp;
    EXPECT_LE(remembered.left, mark.left + 1);
    EXPECT_GE(remembered.right, mark.right - 1);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// A drag moves the offsets by the distance dragged, at the miniature's
// scale; past the page's edge the watermark stops following; a watermark
// fixed at the centre does not move.
TEST_F(WatermarkTest, ADragMovesTheOffsetsByTheDraggedDistance) {
  WriteMark();
  std::vector<BYTE> out;
  ASSERT_EQ(RunSample(&out, [&](HWND frame, HWND page) {
              ASSERT_TRUE(pxl::user::Choose(page, 16103, 2));
              pxl::user::Pump();
              HWND preview = GetDlgItem(page, kPreview);
              const RECT box = SheetWatermarks(page)->stamp;
              const POINT start{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
              const POINT end{start.x - 14, start.y + 9};
              const RECT paper = PaperRect(page);
              const PAGEGEOMETRY g = PreviewGeometry(page);
              auto offsets = [&](POINT centre) {
                const double dx = centre.x - (paper.left + paper.right) / 2;
                const double dy = centre.y - (paper.top + paper.bottom) / 2;
                return std::pair<LONG, LONG>{
                    static_cast<LONG>(std::trunc(double(g.width) / g.xdpi * 254 * dx / (paper.right - paper.left))),
                    -static_cast<LONG>(std::trunc(double(g.height) / g.ydpi * 254 * dy / (paper.bottom - paper.top)))};
              };
              ASSERT_TRUE(pxl::user::Drag(preview, {start, {start.x - 5, start.y + 3}, end}))
                  << pxl::user::LastRefusal();
              const auto [x, y] = offsets(end);
              EXPECT_EQ(ReadNumber(364, wmtest::Context(page)->pdm, wmtest::Context(page)->ppd), x);
              EXPECT_EQ(ReadNumber(365, wmtest::Context(page)->pdm, wmtest::Context(page)->ppd), y);
              EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, kAcross)),
                        (x < 0 ? u"-" : u"") + uitest::Wide(std::to_string(std::abs(x) / 10) + "." +
                                                            std::to_string(std::abs(x) % 10)));
              EXPECT_EQ(GetCapture(), nullptr) << "the drag let the mouse go";
              EXPECT_EQ(GetCursor(), WatermarkCursor(page, 0)) << "over the watermark it can be taken again";

              // Far past the page's edge it stays where it last overlapped it.
              pxl::user::Pump();
              const RECT again = SheetWatermarks(page)->stamp;
              const POINT from{(again.left + again.right) / 2, (again.top + again.bottom) / 2};
              ASSERT_TRUE(pxl::user::Drag(preview, {from, {from.x + 4, from.y}, {from.x + 2000, from.y}}));
              EXPECT_EQ(ReadNumber(364, wmtest::Context(page)->pdm, wmtest::Context(page)->ppd), offsets({from.x + 4, from.y}).first);

              // Centred, it is not taken.
              ASSERT_TRUE(pxl::user::Click(page, kCentred));
              pxl::user::Pump();
              const RECT fixed = SheetWatermarks(page)->stamp;
              const POINT at{(fixed.left + fixed.right) / 2, (fixed.top + fixed.bottom) / 2};
              ASSERT_TRUE(pxl::user::Drag(preview, {at, {at.x + 10, at.y + 10}}));
              EXPECT_EQ(ReadNumber(364, wmtest::Context(page)->pdm, wmtest::Context(page)->ppd), 0);
              EXPECT_EQ(ReadNumber(365, wmtest::Context(page)->pdm, wmtest::Context(page)->ppd), 0);
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            }),
            IDOK);
  EXPECT_EQ(Number(Devmode(out), 371), 1);
}

// A sheet opened without permission shows the watermark in the preview but
// leaves the preview disabled: a drag moves nothing, and OK hands out the
// offsets the sheet was given.
TEST_F(WatermarkTest, AReadOnlySheetShowsThePreviewButDoesNotMoveIt) {
  WriteMark();
  std::vector<BYTE> chosen;
  ASSERT_EQ(RunSample(&chosen, [&](HWND frame, HWND page) {
              ASSERT_TRUE(pxl::user::Choose(page, 16103, 2));
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            }),
            IDOK);
  const LONG across = Number(Devmode(chosen), 364), up = Number(Devmode(chosen), 365);
  std::vector<BYTE> out;
  RunSample(
      &out,
      [&](HWND frame, HWND page) {
        pxl::user::Pump();
        HWND preview = GetDlgItem(page, kPreview);
        EXPECT_FALSE(IsWindowEnabled(preview));
        EXPECT_FALSE(PixelsOf(preview, Blue).empty()) << "the watermark is still drawn";
        const RECT box = SheetWatermarks(page)->stamp;
        const POINT start{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        pxl::user::Drag(preview, {start, {start.x - 5, start.y + 3}, {start.x - 14, start.y + 9}});
        EXPECT_EQ(ReadNumber(364, wmtest::Context(page)->pdm, wmtest::Context(page)->ppd), across);
        EXPECT_EQ(ReadNumber(365, wmtest::Context(page)->pdm, wmtest::Context(page)->ppd), up);
        pxl::commctrl::PressButton(frame, PSBTN_OK);
      },
      DM_NOPERMISSION, &chosen);
  EXPECT_EQ(Number(Devmode(out), 364), across);
  EXPECT_EQ(Number(Devmode(out), 365), up);
}

// On a paper longer than the offsets go (Legal: 177.8 mm from its centre to
// its top) a drag far up stops at the end of the offset's range, and the
// edit shows the offset kept: OK takes it. An offset typed past that end
// is refused with the range message when OK is pressed and the edit shows
// the offset kept again, which the next OK takes.
TEST_F(WatermarkTest, ADragOrATypedOffsetStopsAtTheOffsetsRange) {
  WriteMark();
  std::vector<std::u16string> boxes;
  pxl::user::SetMessageBoxHandler([&](const pxl::user::MessageBoxCall& box) {
    boxes.push_back(box.text);
    return pxl::user::DefaultMessageBoxAnswer(box.type);
  });
  std::vector<BYTE> out;
  LONG kept = 0;
  ASSERT_EQ(RunSample(&out, [&](HWND frame, HWND page) {
              ASSERT_TRUE(pxl::commctrl::SelectPage(frame, 0));
              HWND paperPage = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
              const std::vector<std::u16string> papers = pxl::user::ItemTexts(GetDlgItem(paperPage, 1006));
              const auto legal = std::find(papers.begin(), papers.end(), u"Legal");
              ASSERT_NE(legal, papers.end());
              ASSERT_TRUE(pxl::user::Choose(paperPage, 1006, static_cast<int>(legal - papers.begin())));
              ASSERT_TRUE(pxl::commctrl::SelectPage(frame, kWatermarkPage));
              ASSERT_TRUE(pxl::user::Choose(page, 16103, 2));
              pxl::user::Pump();
              HWND preview = GetDlgItem(page, kPreview);
              const RECT box = SheetWatermarks(page)->stamp;
              const POINT start{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
              const RECT paper = PaperRect(page);
              ASSERT_TRUE(pxl::user::Drag(preview, {start, {start.x, start.y - 5}, {start.x, paper.top + 1}}))
                  << pxl::user::LastRefusal();
              EXPECT_EQ(ReadNumber(365, wmtest::Context(page)->pdm, wmtest::Context(page)->ppd), 1500);
              EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, kUp)), u"150.0");
              EXPECT_TRUE(boxes.empty());

              const LONG across = ReadNumber(364, wmtest::Context(page)->pdm, wmtest::Context(page)->ppd);
              const std::u16string acrossShown = pxl::user::WindowText(GetDlgItem(page, kAcross));
              ASSERT_TRUE(pxl::user::Retype(page, kAcross, u"166.7"));
              pxl::commctrl::PressButton(frame, PSBTN_OK);
              ASSERT_TRUE(IsWindow(frame)) << "OK is refused";
              ASSERT_EQ(boxes.size(), 1u);
              EXPECT_NE(boxes[0].find(u"between -150.0 and 150.0"), std::u16string::npos)
                  << std::string(boxes[0].begin(), boxes[0].end());
              EXPECT_EQ(ReadNumber(364, wmtest::Context(page)->pdm, wmtest::Context(page)->ppd), across);
              EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, kAcross)), acrossShown);
              kept = across;
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            }),
            IDOK);
  EXPECT_EQ(Number(Devmode(out), 364), kept);
  EXPECT_EQ(Number(Devmode(out), 365), 1500);
  EXPECT_EQ(boxes.size(), 1u);
  pxl::user::SetMessageBoxHandler(nullptr);
}

// A page of no size, or of no resolution, has nothing to divide by: the
// miniature is its outline, nothing is drawn or measured on it, and the
// drawing says so without failing.
TEST(WatermarkPreviewTest, APageWithoutSizeOrResolutionShowsItsOutlineOnly) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 160);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const STAMPRECORD mark = Stamp(u"MARK", u"Liberation Sans", 1200);
  const PAGEGEOMETRY geometries[] = {{4904, 6400, 600, 0}, {4904, 6400, 0, 600}, {0, 6400, 600, 600},
                                     {4904, -1, 600, 600}};
  for (const PAGEGEOMETRY& g : geometries) {
    SCOPED_TRACE(g.width * 10 + g.height + g.xdpi + g.ydpi);
    EXPECT_FALSE(UsableGeometry(g));
    // The miniature keeps inside the control's area less its 2-pixel rim.
    const RECT paper = PreviewPageRect(RECT{0, 0, 120, 160}, g);
    EXPECT_TRUE(paper.left >= 2 && paper.top >= 2 && paper.right <= 118 && paper.bottom <= 158);
    EXPECT_LT(paper.left, paper.right);
    RECT box{1, 1, 2, 2};
    EXPECT_EQ(DrawStampPreview(dc, mark, paper, &box, g, false), 1);
    EXPECT_TRUE(IsRectEmpty(&box));
    EXPECT_EQ(MeasureStampText(dc, mark, paper, g), 0);
  }
  // A usable page measures the text at its width on paper: 1/600 inch.
  const PAGEGEOMETRY letter{4904, 6400, 600, 600};
  const LONG width = MeasureStampText(dc, mark, PreviewPageRect(RECT{0, 0, 120, 160}, letter), letter);
  EXPECT_GT(width, 3 * 600) << "120-point capitals, four of them, are more than 3 inches wide";
  EXPECT_LT(width, 6 * 600);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace wmpreview
