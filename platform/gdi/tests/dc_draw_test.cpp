// The front end's drawing state without a driver that draws: logical to
// device coordinates under mapping modes and world transforms, clip kinds,
// objects and their counts, and the refusal of drawing calls a driver does
// not take.
#include <gtest/gtest.h>

#include <utility>

#include "fake_setup.h"
#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "gdi/engine_objects.h"
#include "kernel/last_error.h"

namespace {

using gditest::FakeDriver;
using gditest::FakePort;
using gditest::ScopedPort;

class DcDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    objects_ = gdi::LiveGdiObjects();
    hdc_ = CreateDCW(nullptr, u"Office", nullptr, nullptr);
    ASSERT_NE(hdc_, nullptr);
  }
  void TearDown() override {
    DeleteDC(hdc_);
    EXPECT_EQ(gdi::LiveGdiObjects(), objects_);
    EXPECT_EQ(gdi::LiveDrawingObjects(), gdi::DrawingCounts{});
  }
  std::pair<LONG, LONG> ToDevice(int x, int y) {
    POINT p{x, y};
    EXPECT_TRUE(LPtoDP(hdc_, &p, 1));
    return {p.x, p.y};
  }

  FakeDriver driver_;
  FakePort port_{driver_};
  ScopedPort scoped_{&port_};
  HDC hdc_ = nullptr;
  size_t objects_ = 0;
};

TEST_F(DcDrawTest, MappingModesAndTheWorldTransformPlaceLogicalPoints) {
  EXPECT_EQ(ToDevice(10, 20), (std::pair<LONG, LONG>{10, 20}));
  // Points at 600 dpi, the origin moved by the printable area's offset.
  SetMapMode(hdc_, MM_ANISOTROPIC);
  SetWindowExtEx(hdc_, 72, 72, nullptr);
  SetViewportExtEx(hdc_, 600, 600, nullptr);
  SetViewportOrgEx(hdc_, -100, -50, nullptr);
  EXPECT_EQ(ToDevice(72, 36), (std::pair<LONG, LONG>{500, 250}));
  // The world transform applies before the page's: a quarter turn.
  EXPECT_FALSE(SetWorldTransform(hdc_, nullptr));
  SetGraphicsMode(hdc_, GM_ADVANCED);
  const XFORM turn{0, 1, -1, 0, 0, 0};
  EXPECT_TRUE(SetWorldTransform(hdc_, &turn));
  EXPECT_EQ(ToDevice(72, 0), (std::pair<LONG, LONG>{-100, 550}));
  const XFORM shift{1, 0, 0, 1, 72, 0};
  EXPECT_TRUE(ModifyWorldTransform(hdc_, &shift, MWT_RIGHTMULTIPLY));
  EXPECT_EQ(ToDevice(72, 0), (std::pair<LONG, LONG>{500, 550}));
  EXPECT_TRUE(ModifyWorldTransform(hdc_, nullptr, MWT_IDENTITY));
  EXPECT_EQ(ToDevice(72, 36), (std::pair<LONG, LONG>{500, 250}));
  // Isotropic: the smaller scale on both axes.
  SetMapMode(hdc_, MM_ISOTROPIC);
  SetViewportOrgEx(hdc_, 0, 0, nullptr);
  SetWindowExtEx(hdc_, 10, 10, nullptr);
  SetViewportExtEx(hdc_, 20, 40, nullptr);
  EXPECT_EQ(ToDevice(5, 5), (std::pair<LONG, LONG>{10, 10}));
}

TEST_F(DcDrawTest, ClipKindsFollowTheRegionsMade) {
  RECT box;
  EXPECT_EQ(IntersectClipRect(hdc_, 100, 100, 500, 500), SIMPLEREGION);
  EXPECT_EQ(GetClipBox(hdc_, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 500);
  EXPECT_EQ(ExcludeClipRect(hdc_, 200, 200, 300, 300), COMPLEXREGION);
  HRGN far = CreateRectRgn(1000, 1000, 1100, 1100);
  EXPECT_EQ(ExtSelectClipRgn(hdc_, far, RGN_AND), NULLREGION);
  EXPECT_EQ(SelectClipRgn(hdc_, far), SIMPLEREGION);
  EXPECT_EQ(ExtSelectClipRgn(hdc_, nullptr, RGN_COPY), SIMPLEREGION);
  EXPECT_EQ(ExtSelectClipRgn(hdc_, nullptr, RGN_AND), RGN_ERROR);
  HRGN e = CreateEllipticRgn(0, 0, 100, 50);
  EXPECT_EQ(GetRgnBox(e, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.bottom, 50);
  EXPECT_EQ(CombineRgn(e, e, far, RGN_DIFF), COMPLEXREGION);
  EXPECT_EQ(CombineRgn(e, far, nullptr, RGN_COPY), SIMPLEREGION);
  EXPECT_TRUE(DeleteObject(far));
  EXPECT_TRUE(DeleteObject(e));
  EXPECT_FALSE(DeleteObject(e));
}

TEST_F(DcDrawTest, ObjectsAreCheckedSelectedAndCounted) {
  EXPECT_EQ(CreatePen(PS_USERSTYLE, 1, 0), nullptr);
  const LOGBRUSH solid{BS_SOLID, 0, 0};
  const DWORD style[] = {1, 2};
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &solid, 0, nullptr), nullptr);  // cosmetic is 1 wide
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 0, nullptr), nullptr);
  EXPECT_EQ(CreateHatchBrush(6, 0), nullptr);
  EXPECT_EQ(CreateBitmap(8, 8, 1, 3, nullptr), nullptr);
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 2, style);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_EQ(gdi::LiveGdiObjects(), objects_ + 2);
  EXPECT_EQ(SelectObject(hdc_, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(hdc_, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(hdc_, GetStockObject(NULL_PEN)), pen);
  EXPECT_TRUE(DeleteObject(GetStockObject(NULL_PEN)));  // stock objects stay
  EXPECT_NE(SelectObject(hdc_, GetStockObject(NULL_PEN)), nullptr);
  DeleteObject(pen);
  DeleteObject(brush);
  // The fake driver hooks no path call: a drawing is refused, not dropped.
  SelectObject(hdc_, GetStockObject(BLACK_PEN));
  EXPECT_FALSE(Rectangle(hdc_, 0, 0, 10, 10));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // A path bracket records without drawing; a path taken twice is refused.
  EXPECT_TRUE(BeginPath(hdc_));
  EXPECT_TRUE(Rectangle(hdc_, 0, 0, 10, 10));
  EXPECT_TRUE(EndPath(hdc_));
  EXPECT_TRUE(SelectClipPath(hdc_, RGN_COPY));
  EXPECT_FALSE(FillPath(hdc_));
}

}  // namespace
