// The page-layout picture shows what the layout settings print: for each
// setting of a table the picture (written as a PNG and read back) shows the
// sheet upright or turned, as many logical pages as a sheet takes, in the
// order the pages-per-sheet code prints them and the right way up; the
// tables' keys and the composed parts follow the settings; settings outside
// the pictures draw nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "kernel/module.h"
#include "model/defaults.h"
#include "model/items.h"
#include "model/model_query.h"
#include "picture_reader.h"
#include "pictures/layout_picture.h"
#include "testing/state_dir.h"
#include "ui_fixture.h"
#include "user/resources.h"
#include "user/window_picture.h"

// A namespace of its own: the suite is compiled in one unit with others.
namespace layoutpicture {
namespace {

using picturereader::Box;
using picturereader::PageSeen;
using picturereader::Reader;

constexpr int kLayoutControl = 1186;

// Where page m (0-based) of a cols x rows sheet lies in each order of the
// pages: across then down, down then across, across leftwards, down then
// leftwards, and the same from the bottom (4-7).
std::pair<int, int> Place(int order, int m, int cols, int rows) {
  int c = 0, r = 0;
  switch (order & 3) {
    case 0: c = m % cols, r = m / cols; break;
    case 1: c = m / rows, r = m % rows; break;
    case 2: c = cols - 1 - m % cols, r = m / cols; break;
    default: c = cols - 1 - m / rows, r = m % rows; break;
  }
  if (order >= 4) r = rows - 1 - r;
  return {c, r};
}

class LayoutPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = LoadLibraryW(uitest::Wide(PXLRES_LIBRARY).c_str());
    ASSERT_NE(resources_, nullptr);
    const std::u16string model = uitest::Wide(pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    model_ = OpenModelData(model.c_str());
    ASSERT_NE(model_, nullptr);
    ASSERT_TRUE(BuildDefaultSettings(model_, &installed_, &printerData_, u"Layout"));
    // The cases draw one sheet: without the stack of collated copies the
    // model's defaults put behind it.
    base_ = installed_;
    ASSERT_TRUE(WriteNumber(334, &base_, nullptr, 0));
    window_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                              nullptr);
    control_ = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 10, 10, 150, 71, window_,
                               reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kLayoutControl)), nullptr, nullptr);
    ASSERT_NE(control_, nullptr);
    UpdateWindow(window_);
  }
  void TearDown() override {
    DestroyWindow(window_);
    ClosePrinterModelData(model_);
    FreeLibrary(resources_);
  }

  // The settings of a case: the model's defaults, uncollated, with these
  // items set.
  DRVDEVMODE Settings(std::initializer_list<std::pair<ITEMID, LONG>> items) {
    DRVDEVMODE dm = base_;
    for (const auto& [item, value] : items) EXPECT_TRUE(WriteNumber(item, &dm, nullptr, value)) << item;
    return dm;
  }

  // The picture drawn for the settings on the control, written as a PNG and
  // read back as a person would see it.
  WORD Draw(const DRVDEVMODE& dm, pxl::user::WindowPicture* seen) {
    BITMAPLIST list = nullptr;
    const WORD built = BuildLayoutPicture(resources_, nullptr, kLayoutControl, &dm, &list);
    if (built != PICTURE_DONE) return built;
    const WORD drawn = DrawBitmapList(resources_, control_, kLayoutControl, list, nullptr, TRUE, kTileBackground);
    FreeBitmapList(list);
    const std::string png = state_.path() + "/layout.png";
    std::string error;
    EXPECT_TRUE(pxl::user::WriteWindowPng(control_, png, &error)) << error;
    EXPECT_TRUE(pxl::user::ReadWindowPng(png, seen));
    return drawn;
  }

  // The picture of the settings read, with its sheet drawn turned or not.
  std::optional<Box> DrawSheet(std::initializer_list<std::pair<ITEMID, LONG>> items, bool turned,
                               pxl::user::WindowPicture* seen) {
    EXPECT_EQ(Draw(Settings(items), seen), PICTURE_DONE);
    const auto sheet = Reader(*seen).Bounds("sheet-edge");
    EXPECT_TRUE(sheet.has_value());
    if (sheet) {
      EXPECT_EQ(sheet->w > sheet->h, turned) << "sheet " << sheet->w << " x " << sheet->h;
    }
    return sheet;
  }

  // The plan the tables make for the settings.
  LAYOUTPLAN Plan(const DRVDEVMODE& dm, WORD* result = nullptr) {
    LAYOUTSETTINGS s;
    EXPECT_EQ(ReadLayoutSettings(&dm, &s), PICTURE_DONE);
    LAYOUTPLAN plan;
    const WORD r = PlanLayoutPicture(s, &plan);
    if (result != nullptr) *result = r;
    return plan;
  }
  static const PLANNEDPART* OfLayer(const LAYOUTPLAN& plan, int layer) {
    for (const PLANNEDPART& p : plan.parts)
      if (p.layer == layer) return &p;
    return nullptr;
  }

  pxltest::ScopedStateDir state_;
  HMODULE resources_ = nullptr;
  MODELDB* model_ = nullptr;
  DRVDEVMODE installed_{};
  DRVDEVMODE base_{};
  PRINTERDATA printerData_{};
  HWND window_ = nullptr;
  HWND control_ = nullptr;
};

// Items of the layout.
constexpr ITEMID kOrientation = 7, kTurnLandscape = 260, kNup = 263, kLayout = 341, kColumns = 342, kRows = 343,
                 kPageOrder = 344, kSheetOrientation = 345, kRepeat = 352, kWatermark = 366, kPosterSize = 416;

TEST_F(LayoutPictureTest, PagesASheetShowInTheirNumberOrderAndTurn) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<ITEMID, LONG>> items;
    bool turned;  // the sheet drawn landscape
    int cols, rows, order, turn;
    bool same = false;  // every page the first (repeat)
  } cases[] = {
      {"one portrait page", {{kNup, 0}}, false, 1, 1, 0, 0},
      {"one landscape page", {{kNup, 0}, {kOrientation, 2}}, true, 1, 1, 0, 0},
      {"one landscape page turned", {{kNup, 0}, {kOrientation, 2}, {kTurnLandscape, 1}}, true, 1, 1, 0, 180},
      {"2 portrait pages across", {{kNup, 1}}, true, 2, 1, 0, 0},
      {"2 portrait pages leftwards", {{kNup, 2}}, true, 2, 1, 2, 0},
      {"2 landscape pages down", {{kNup, 1}, {kOrientation, 2}}, false, 1, 2, 0, 0},
      {"2 landscape pages up", {{kNup, 2}, {kOrientation, 2}}, false, 1, 2, 4, 0},
      {"4 portrait pages across", {{kNup, 3}}, false, 2, 2, 0, 0},
      {"4 portrait pages down", {{kNup, 4}}, false, 2, 2, 1, 0},
      {"4 portrait pages leftwards", {{kNup, 5}}, false, 2, 2, 2, 0},
      {"4 portrait pages down leftwards", {{kNup, 6}}, false, 2, 2, 3, 0},
      {"4 portrait pages stay upright when landscape ones turn", {{kNup, 3}, {kTurnLandscape, 1}}, false, 2, 2, 0, 0},
      {"4 landscape pages turned", {{kNup, 4}, {kOrientation, 2}, {kTurnLandscape, 1}}, true, 2, 2, 1, 180},
      {"8 portrait pages across", {{kNup, 7}}, true, 4, 2, 0, 0},
      {"8 portrait pages down leftwards", {{kNup, 10}}, true, 4, 2, 3, 0},
      {"8 landscape pages down", {{kNup, 8}, {kOrientation, 2}}, false, 2, 4, 1, 0},
      {"8 landscape pages leftwards, turned", {{kNup, 9}, {kOrientation, 2}, {kTurnLandscape, 1}}, false, 2, 4, 2, 180},
      {"a page repeated 3 x 3", {{kLayout, 2}, {kRepeat, 3}}, false, 3, 3, 0, 0, true},
      {"a landscape page repeated 2 x 2, turned", {{kLayout, 2}, {kRepeat, 2}, {kOrientation, 2}, {kTurnLandscape, 1}},
       true, 2, 2, 0, 180, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pxl::user::WindowPicture seen;
    const auto sheet = DrawSheet(c.items, c.turned, &seen);
    ASSERT_TRUE(sheet.has_value());
    Reader reader(seen);
    const std::vector<PageSeen> pages = reader.Pages(sheet);
    ASSERT_EQ(static_cast<int>(pages.size()), c.cols * c.rows);
    // The pages' columns and rows, from where they lie.
    std::vector<int> xs, ys;
    for (const PageSeen& p : pages) xs.push_back(p.box.x), ys.push_back(p.box.y);
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    ASSERT_EQ(static_cast<int>(xs.size()), c.cols);
    ASSERT_EQ(static_cast<int>(ys.size()), c.rows);
    for (const PageSeen& p : pages) {
      const int col = static_cast<int>(std::find(xs.begin(), xs.end(), p.box.x) - xs.begin());
      const int row = static_cast<int>(std::find(ys.begin(), ys.end(), p.box.y) - ys.begin());
      EXPECT_EQ(p.turn, c.turn) << "page at column " << col << ", row " << row;
      ASSERT_GE(p.number, 1) << "page at column " << col << ", row " << row << " carries no number";
      if (c.same) {
        EXPECT_EQ(p.number, 1);
      } else {
        EXPECT_EQ(Place(c.order, p.number - 1, c.cols, c.rows), std::make_pair(col, row)) << "page " << p.number;
      }
    }
  }
}

// Columns by rows and the 16 and 32 pages a sheet show their cells, an
// arrow from the first page in the order of the pages, and the document's
// pages beside the sheet carrying the count of pages on one sheet.
TEST_F(LayoutPictureTest, GridsShowTheirCellsOrderAndCount) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<ITEMID, LONG>> items;
    bool turned;
    int cells;
    char starts;  // the arrow's first page: on the sheet's left, right or middle
    char way;     // the arrow's first stretch: right, left or down
    bool countOnLeft;
    int countTurn;  // the document page's top
  } cases[] = {
      {"3 x 2 across", {{kLayout, 1}, {kColumns, 3}, {kRows, 2}, {kPageOrder, 0}, {kSheetOrientation, 1}}, false, 6,
       'l', 'r', true, 0},
      {"3 x 2 down", {{kLayout, 1}, {kColumns, 3}, {kRows, 2}, {kPageOrder, 1}, {kSheetOrientation, 1}}, false, 6, 'l',
       'd', true, 0},
      {"2 x 4 leftwards", {{kLayout, 1}, {kColumns, 2}, {kRows, 4}, {kPageOrder, 2}, {kSheetOrientation, 1}}, false, 8,
       'r', 'l', false, 0},
      {"4 x 3 down leftwards on a landscape sheet",
       {{kLayout, 1}, {kColumns, 4}, {kRows, 3}, {kPageOrder, 3}, {kSheetOrientation, 2}}, true, 12, 'r', 'd', false, 0},
      {"one row of 5", {{kLayout, 1}, {kColumns, 5}, {kRows, 1}, {kPageOrder, 0}, {kSheetOrientation, 1}}, false, 5,
       'l', 'r', true, 0},
      {"one row of 4 leftwards", {{kLayout, 1}, {kColumns, 4}, {kRows, 1}, {kPageOrder, 3}, {kSheetOrientation, 1}},
       false, 4, 'r', 'l', false, 0},
      {"one column of 6", {{kLayout, 1}, {kColumns, 1}, {kRows, 6}, {kSheetOrientation, 1}}, false, 6, 'm', 'd', true, 0},
      {"6 x 6 landscape pages turned",
       {{kLayout, 1}, {kColumns, 6}, {kRows, 6}, {kOrientation, 2}, {kTurnLandscape, 1}, {kSheetOrientation, 1}}, false,
       36, 'l', 'r', true, 180},
      {"16 portrait pages across", {{kNup, 11}}, false, 16, 'l', 'r', true, 0},
      {"16 landscape pages down leftwards", {{kNup, 14}, {kOrientation, 2}}, true, 16, 'r', 'd', false, 0},
      {"8 x 7 across", {{kLayout, 1}, {kColumns, 8}, {kRows, 7}, {kPageOrder, 0}, {kSheetOrientation, 1}}, false, 56,
       'l', 'r', true, 0},
      {"32 portrait pages down", {{kNup, 16}}, true, 32, 'l', 'd', true, 0},
      {"32 landscape pages leftwards, turned", {{kNup, 17}, {kOrientation, 2}, {kTurnLandscape, 1}}, false, 32, 'r',
       'l', false, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pxl::user::WindowPicture seen;
    const auto sheet = DrawSheet(c.items, c.turned, &seen);
    ASSERT_TRUE(sheet.has_value());
    Reader reader(seen);
    EXPECT_EQ(static_cast<int>(reader.Cells("page-edge", *sheet, "arrow").size()), c.cells);
    const auto arrow = reader.ArrowStart();
    ASSERT_TRUE(arrow.has_value());
    const int off = arrow->first.cx() - sheet->cx();
    EXPECT_EQ(off < -2 ? 'l' : off > 2 ? 'r' : 'm', c.starts);
    EXPECT_LE(arrow->first.cy(), sheet->cy()) << "the first page is in the top half";
    EXPECT_EQ(arrow->second, c.way);
    // The document's pages beside the sheet: the one in front carries the
    // count of pages on one sheet.
    const auto count = reader.LabelOutside(*sheet);
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->number, c.cells);
    EXPECT_EQ(count->turn, c.countTurn);
    EXPECT_EQ(count->box.cx() < sheet->x, c.countOnLeft);
  }
}

// Grids of 7 or 8 columns or rows, as the layout dialog takes them: the
// sheet's division shows every cell, in as many columns and rows, and the
// document's page in front carries their count, for portrait and landscape
// pages on either sheet.
TEST_F(LayoutPictureTest, SevenOrEightColumnsOrRowsShowEveryCellAndTheirCount) {
  constexpr int kDivisionLayer = 6, kCountedLayer = 10;
  // The picture of one layer of the plan alone.
  auto layerSeen = [&](const LAYOUTPLAN& plan, int layer, pxl::user::WindowPicture* seen) {
    const PLANNEDPART* part = OfLayer(plan, layer);
    ASSERT_NE(part, nullptr) << "no part on layer " << layer;
    BITMAPLIST list = AllocBitmapList(1);
    ASSERT_NE(list, nullptr);
    list[0] = BITMAPENTRY{LoadBitmapW(resources_, MAKEINTRESOURCEW(static_cast<WORD>(part->id))), part->x, part->y};
    ASSERT_NE(list[0].bitmap, nullptr) << "no bitmap " << part->id;
    ASSERT_EQ(DrawBitmapList(resources_, control_, kLayoutControl, list, nullptr, TRUE, kTileBackground), PICTURE_DONE);
    FreeBitmapList(list);
    std::string error;
    ASSERT_TRUE(pxl::user::DrawWindow(control_, seen, &error)) << error;
  };
  for (LONG columns = 1; columns <= kMostGridCells; ++columns)
    for (LONG rows = 1; rows <= kMostGridCells; ++rows) {
      if (columns <= 6 && rows <= 6) continue;
      for (LONG orientation : {1, 2})
        for (LONG sheet : {1, 2}) {
          SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows) + ", pages " +
                       std::to_string(orientation) + ", sheet " + std::to_string(sheet));
          const LAYOUTPLAN plan = Plan(Settings({{kLayout, 1}, {kColumns, columns}, {kRows, rows},
                                                 {kOrientation, orientation}, {kSheetOrientation, sheet}}));
          EXPECT_EQ(plan.turned, sheet == 2);
          pxl::user::WindowPicture division, counted;
          layerSeen(plan, kDivisionLayer, &division);
          const std::vector<Box> cells =
              Reader(division).Cells("page-edge", Box{0, 0, division.width, division.height}, "arrow");
          EXPECT_EQ(static_cast<LONG>(cells.size()), columns * rows);
          // Columns and rows: the places of the cells, a pixel apart being
          // one place (a page is centred in its cell to the pixel).
          auto places = [](std::vector<int> at) {
            std::sort(at.begin(), at.end());
            LONG n = 0;
            for (size_t i = 0; i < at.size(); ++i) n += i == 0 || at[i] - at[i - 1] > 1 ? 1 : 0;
            return n;
          };
          std::vector<int> xs, ys;
          for (const Box& b : cells) xs.push_back(b.cx()), ys.push_back(b.cy());
          EXPECT_EQ(places(xs), columns);
          EXPECT_EQ(places(ys), rows);
          layerSeen(plan, kCountedLayer, &counted);
          const auto count = Reader(counted).LabelOutside(Box{});
          ASSERT_TRUE(count.has_value());
          EXPECT_EQ(count->number, columns * rows);
        }
    }
}

// Marks beside and over the sheet come and go with their settings.
TEST_F(LayoutPictureTest, MarksFollowTheirSettings) {
  auto seen = [&](std::initializer_list<std::pair<ITEMID, LONG>> items, const char* colour,
                  std::function<void(DRVDEVMODE*)> more = nullptr) {
    DRVDEVMODE dm = Settings(items);
    if (more) more(&dm);
    pxl::user::WindowPicture picture;
    EXPECT_EQ(Draw(dm, &picture), PICTURE_DONE);
    return Reader(picture).Count(colour) > 0;
  };
  auto text = [](const char16_t* t) {
    return [t](DRVDEVMODE* dm) {
      const ITEMVALUE v = ItemText(t);
      EXPECT_TRUE(SetItemValueChecked(358, dm, nullptr, -1, ITEMTYPE_WTEXT, &v));
    };
  };
  EXPECT_TRUE(seen({{kWatermark, 1}}, "watermark", text(u"DRAFT")));
  EXPECT_FALSE(seen({{kWatermark, 0}}, "watermark", text(u"DRAFT"))) << "no watermark selected";
  EXPECT_FALSE(seen({{kWatermark, 1}}, "watermark", text(u""))) << "a watermark without text";
  EXPECT_TRUE(seen({{407, 1}}, "staple"));
  EXPECT_FALSE(seen({{407, 0}}, "staple"));
  EXPECT_TRUE(seen({{273, 1}}, "slip"));
  EXPECT_TRUE(seen({{kLayout, 4}}, "cover")) << "a booklet";
  EXPECT_TRUE(seen({{275, 2}}, "red")) << "colour";
  EXPECT_FALSE(seen({{275, 1}}, "red")) << "grayscale";
  DRVDEVMODE two = Settings({});
  two.dm.dmDuplex = 2;
  pxl::user::WindowPicture picture;
  ASSERT_EQ(Draw(two, &picture), PICTURE_DONE);
  EXPECT_GT(Reader(picture).Count("duplex"), 0);
  // What no part covers shows the background tile.
  HBITMAP tile = LoadBitmapW(resources_, MAKEINTRESOURCEW(374));
  ASSERT_NE(tile, nullptr);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, tile);
  const COLORREF corner = GetPixel(memory, 0, 0);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(tile);
  EXPECT_EQ(Reader(picture).At(0, 0),
            static_cast<std::uint32_t>(GetRValue(corner)) << 16 | static_cast<std::uint32_t>(GetGValue(corner)) << 8 |
                GetBValue(corner));
}

// A poster: one page over n x n sheets.
TEST_F(LayoutPictureTest, APosterLiesOverItsSheets) {
  for (LONG n : {2, 3, 4}) {
    SCOPED_TRACE(n);
    pxl::user::WindowPicture seen;
    ASSERT_EQ(Draw(Settings({{kLayout, 3}, {kPosterSize, n}}), &seen), PICTURE_DONE);
    // Along the top row of sheets and down the left column, the sheets'
    // edges: one more than the sheets across and down.
    Reader reader(seen);
    const auto poster = reader.Bounds("sheet-edge");
    ASSERT_TRUE(poster.has_value());
    auto runs = [&](int x, int y, int dx, int dy, int n) {
      int count = 0;
      for (int i = 0; i < n; ++i)
        count += reader.Is(x + dx * i, y + dy * i, "sheet-edge") && !reader.Is(x + dx * (i - 1), y + dy * (i - 1), "sheet-edge");
      return count;
    };
    EXPECT_EQ(runs(poster->x, poster->y + 1, 1, 0, poster->w), n + 1);
    EXPECT_EQ(runs(poster->x + 1, poster->y, 0, 1, poster->h), n + 1);
  }
}

// The sample printer as installed collates its copies, and its picture
// shows the stack of copies behind the sheet; uncollated there is none.
TEST_F(LayoutPictureTest, CollatedCopiesShowTheirStack) {
  EXPECT_EQ(installed_.dm.dmCollate, 1);
  EXPECT_NE(OfLayer(Plan(installed_), 0), nullptr);
  EXPECT_EQ(OfLayer(Plan(base_), 0), nullptr);
}

TEST_F(LayoutPictureTest, TheSheetTurnsWithThePagesItCarries) {
  struct Case {
    LONG orientation, nup, layout, sheet;
    bool turned;
  } cases[] = {
      {1, 1, 0, 1, true},  {1, 2, 0, 1, true},   {1, 3, 0, 1, false}, {1, 6, 0, 1, false}, {1, 9, 0, 1, true},
      {1, 12, 0, 1, false}, {1, 18, 0, 1, true}, {2, 1, 0, 1, false}, {2, 4, 0, 1, true},  {2, 0, 0, 1, true},
      {1, 0, 0, 1, false}, {2, 0, 1, 1, false},  {1, 0, 1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("orientation " + std::to_string(c.orientation) + ", code " + std::to_string(c.nup) + ", layout " +
                 std::to_string(c.layout) + ", sheet " + std::to_string(c.sheet));
    const LAYOUTPLAN plan =
        Plan(Settings({{kOrientation, c.orientation}, {kNup, c.nup}, {kLayout, c.layout}, {kSheetOrientation, c.sheet}}));
    EXPECT_EQ(plan.turned, c.turned);
    EXPECT_EQ(plan.keys[3], c.turned ? 1 : 0);
  }
}

TEST_F(LayoutPictureTest, KeysCarryDuplexTurnAndSideSetting) {
  struct Case {
    short duplex;
    LONG turn, side, nup;
    BYTE keys[4];
  } cases[] = {
      {1, 0, 0, 3, {0, 0, 0, 0}},   {2, 0, 0, 3, {2, 0, 0, 0}},   {3, 0, 0, 3, {4, 0, 0, 0}},
      {1, 1, 0, 3, {0, 2, 2, 0}},   {1, 0, 1, 3, {0, 0, 4, 0}},   {1, 0, 2, 3, {0, 0, 8, 0}},
      {1, 0, 1, 0, {0, 0, 0, 0}},  // the side setting counts for nothing without pages a sheet
      {2, 1, 2, 1, {3, 3, 11, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.duplex) + " " + std::to_string(c.turn) + " " + std::to_string(c.side) + " " +
                 std::to_string(c.nup));
    DRVDEVMODE dm = Settings({{kTurnLandscape, c.turn}, {335, c.side}, {kNup, c.nup}});
    dm.dm.dmDuplex = c.duplex;
    const LAYOUTPLAN plan = Plan(dm);
    EXPECT_EQ(std::vector<BYTE>(plan.keys, plan.keys + 4), std::vector<BYTE>(c.keys, c.keys + 4));
  }
}

// Settings no picture shows (an application's DEVMODE may carry any):
// nothing is drawn, and nothing reads outside the tables.
TEST_F(LayoutPictureTest, SettingsOutsideThePicturesDrawNothing) {
  struct Case {
    const char* what;
    short duplex;
    std::initializer_list<std::pair<ITEMID, LONG>> items;
  } cases[] = {
      {"duplex 0", 0, {}},
      {"duplex 4", 4, {}},
      {"side setting 3", 1, {{335, 3}, {kNup, 3}}},
      {"orientation 3", 1, {{kOrientation, 3}}},
      {"no columns", 1, {{kLayout, 1}, {kColumns, 0}, {kRows, 2}}},
      {"9 columns", 1, {{kLayout, 1}, {kColumns, 9}, {kRows, 2}}},
      {"no rows", 1, {{kLayout, 1}, {kColumns, 2}, {kRows, 0}}},
      {"65535 rows", 1, {{kLayout, 1}, {kColumns, 2}, {kRows, 65535}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DRVDEVMODE dm = Settings(c.items);
    dm.dm.dmDuplex = c.duplex;
    BITMAPLIST list = nullptr;
    EXPECT_EQ(BuildLayoutPicture(resources_, nullptr, kLayoutControl, &dm, &list), PICTURE_BAD_ARGUMENT);
    EXPECT_EQ(list, nullptr);
  }
  // Columns and rows count only in their own layout.
  BITMAPLIST list = nullptr;
  const DRVDEVMODE other = Settings({{kLayout, 0}, {kColumns, 0}, {kRows, 9}});
  EXPECT_EQ(BuildLayoutPicture(resources_, nullptr, kLayoutControl, &other, &list), PICTURE_DONE);
  FreeBitmapList(list);
}

TEST_F(LayoutPictureTest, GridPartsComeOnlyWithMoreThanOneCell) {
  const LAYOUTPLAN one = Plan(Settings({{kLayout, 1}, {kColumns, 1}, {kRows, 1}, {kSheetOrientation, 1}}));
  for (int layer : {6, 7, 9, 10}) EXPECT_EQ(OfLayer(one, layer), nullptr) << "layer " << layer;
  ASSERT_NE(OfLayer(one, 8), nullptr) << "one page";
  EXPECT_EQ(OfLayer(one, 8)->id, 1840u);
}

// Two columns of four rows: the document's blank page behind, and in front
// the page carrying the count 8, at the other place of the pair.
TEST_F(LayoutPictureTest, ACountedPageTakesThePairedPlace) {
  const LAYOUTPLAN grid = Plan(Settings({{kLayout, 1}, {kColumns, 2}, {kRows, 4}, {kSheetOrientation, 1}}));
  const PLANNEDPART* blank = OfLayer(grid, 9);
  const PLANNEDPART* counted = OfLayer(grid, 10);
  ASSERT_TRUE(blank != nullptr && counted != nullptr);
  EXPECT_EQ(blank->id, 4176u);
  EXPECT_EQ(counted->id, 4316u) << "row 6 of the counts (8 pages), portrait";
  EXPECT_NE(counted->x, blank->x) << "diagonally";
  EXPECT_NE(counted->y, blank->y);
  // One column of several rows: above or below only.
  const LAYOUTPLAN column =
      Plan(Settings({{kLayout, 1}, {kColumns, 1}, {kRows, 3}, {kOrientation, 2}, {kSheetOrientation, 1}}));
  blank = OfLayer(column, 9);
  counted = OfLayer(column, 10);
  ASSERT_TRUE(blank != nullptr && counted != nullptr);
  EXPECT_EQ(blank->id, 4151u) << "a landscape page";
  EXPECT_EQ(counted->id, 4301u) << "3 pages, landscape";
  EXPECT_EQ(counted->x, blank->x);
  EXPECT_NE(counted->y, blank->y);
  // The division of the sheet is plane 1's grid picture of the count.
  const LAYOUTPLAN row = Plan(Settings({{kLayout, 1}, {kColumns, 4}, {kRows, 1}, {kSheetOrientation, 1}}));
  ASSERT_NE(OfLayer(row, 6), nullptr);
  EXPECT_EQ(OfLayer(row, 6)->id, 4104u);
  EXPECT_EQ(GridPictureId(1, 1, 1), 1950u);
  EXPECT_EQ(GridPictureId(1, 1, 6), 4106u);
  EXPECT_EQ(GridPictureId(1, 1, 7), 6206u);
  EXPECT_EQ(GridPictureId(4, 8, 8), 6455u);
  EXPECT_EQ(GridPictureId(1, 9, 1), 0u);
  EXPECT_EQ(GridPictureId(1, 0, 6), 0u);
  EXPECT_EQ(GridPictureId(5, 1, 1), 0u);
}

TEST_F(LayoutPictureTest, StaplesAreCutFromTheirBitmap) {
  const LAYOUTPLAN plan = Plan(Settings({{407, 4}}));
  const PLANNEDPART* staple = OfLayer(plan, 14);
  ASSERT_NE(staple, nullptr);
  EXPECT_EQ(staple->id, 1960u);
  EXPECT_GT(staple->sourceWidth, 0);
  EXPECT_GT(staple->sourceHeight, 0);
  pxl::user::WindowPicture seen;
  ASSERT_EQ(Draw(Settings({{407, 4}}), &seen), PICTURE_DONE);
  const auto marks = Reader(seen).Bounds("staple");
  ASSERT_TRUE(marks.has_value());
  EXPECT_EQ(marks->w, staple->sourceWidth) << "only the two staples down an edge";
  EXPECT_EQ(marks->h, staple->sourceHeight);
  EXPECT_EQ(marks->x, staple->x) << "at their place in the control";
  EXPECT_EQ(marks->y, staple->y);
}

// Every part any setting calls for is a bitmap of the resource library, and
// a part cut from a bitmap lies within it.
TEST_F(LayoutPictureTest, EveryPartTheTablesNameIsInTheResourceLibrary) {
  std::map<DWORD, std::pair<LONG, LONG>> sizes;  // bitmaps seen: width, height
  int settings = 0, plans = 0;
  auto check = [&](std::initializer_list<std::pair<ITEMID, LONG>> items, short duplex) {
    ++settings;
    DRVDEVMODE dm = Settings(items);
    dm.dm.dmDuplex = duplex;
    WORD result = PICTURE_DONE;
    const LAYOUTPLAN plan = Plan(dm, &result);
    if (result != PICTURE_DONE) return;
    ++plans;
    for (const PLANNEDPART& p : plan.parts) {
      auto it = sizes.find(p.id);
      if (it == sizes.end()) {
        HBITMAP bitmap = LoadBitmapW(resources_, MAKEINTRESOURCEW(static_cast<WORD>(p.id)));
        ASSERT_NE(bitmap, nullptr) << "no bitmap " << p.id << " for layer " << p.layer;
        BITMAP info{};
        GetObjectW(bitmap, sizeof info, &info);
        DeleteObject(bitmap);
        it = sizes.emplace(p.id, std::make_pair(info.bmWidth, info.bmHeight)).first;
      }
      if (p.sourceWidth != 0) {
        EXPECT_LE(p.sourceX + p.sourceWidth, it->second.first) << p.id;
        EXPECT_LE(p.sourceY + p.sourceHeight, it->second.second) << p.id;
      }
    }
  };
  for (LONG layout = 0; layout <= 4; ++layout)
    for (LONG nup = 0; nup <= 18; ++nup)
      for (LONG orientation = 1; orientation <= 2; ++orientation)
        for (LONG turn = 0; turn <= 1; ++turn)
          for (short duplex = 1; duplex <= 3; ++duplex)
            check({{kLayout, layout}, {kNup, nup}, {kOrientation, orientation}, {kTurnLandscape, turn},
                   {335, nup % 3}, {407, (nup + duplex) % 9}, {kRepeat, nup % 7}, {kPosterSize, nup % 5},
                   {417, turn}, {418, turn}, {419, nup % 2}, {kWatermark, 1}},
                  duplex);
  for (LONG columns = 1; columns <= kMostGridCells; ++columns)
    for (LONG rows = 1; rows <= kMostGridCells; ++rows)
      for (LONG order = 0; order <= 4; ++order)
        for (LONG sheet = 1; sheet <= 2; ++sheet)
          for (LONG orientation = 1; orientation <= 2; ++orientation)
            check({{kLayout, 1}, {kColumns, columns}, {kRows, rows}, {kPageOrder, order}, {kSheetOrientation, sheet},
                   {kOrientation, orientation}, {kTurnLandscape, order % 2}},
                  1);
  // The stacks of collated copies, by bin, paper and slip sheets.
  for (LONG layout : {0, 3, 4})
    for (LONG bin : {1, 13, 16, 17})
      for (LONG source : {4, 7})
        for (LONG slips = 0; slips <= 1; ++slips)
          for (LONG kind = 0; kind <= 1; ++kind)
            for (LONG turn = 0; turn <= 1; ++turn)
              for (LONG orientation = 1; orientation <= 2; ++orientation)
                check({{kLayout, layout}, {334, 1}, {265, bin}, {267, 3}, {264, source}, {273, slips}, {396, kind},
                       {kTurnLandscape, turn}, {kOrientation, orientation}, {kPosterSize, 2 + bin % 3}},
                      1);
  // Every one of these settings lies within the pictures.
  EXPECT_EQ(plans, settings);
}

TEST_F(LayoutPictureTest, AMissingBitmapDrawsNothingAndLeavesNothing) {
  const std::size_t objects = gdi::LiveGdiObjects();
  HMODULE without = LoadLibraryW(uitest::Wide(PXLUI_LIBRARY).c_str());  // a library without the pictures
  ASSERT_NE(without, nullptr);
  BITMAPLIST list = nullptr;
  const DRVDEVMODE dm = Settings({{kNup, 3}});
  EXPECT_EQ(BuildLayoutPicture(without, nullptr, kLayoutControl, &dm, &list), PICTURE_NO_RESOURCE);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(gdi::LiveGdiObjects(), objects);
  FreeLibrary(without);
}

}  // namespace
}  // namespace layoutpicture
