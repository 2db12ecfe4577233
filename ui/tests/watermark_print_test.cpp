// Printing a job with a watermark: the application's device context on a
// printer whose driver has this user-interface library; at each page's end
// the library draws the job's watermark, which reaches the stream as the
// filled outlines of its text (and its frame). The stream is read back with
// the tests' decoder and every watermark checked against what its record
// predicts: its text in its face and size, turned by its angle, at its
// place, on the pages it belongs on.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "kernel/mul_div.h"
#include "model/item_ids.h"
#include "model/items.h"
#include "testing/pclxl_decoder.h"
#include "testing/printer.h"
#include "ui_fixture.h"
#include "watermark_fixture.h"

namespace wmprint {

using namespace wmtest;
namespace xl = pxltest::pclxl;

constexpr char16_t kPrinter[] = u"Watermark Printer";
constexpr char16_t kDriver[] = u"Watermark Printer Driver";
constexpr double kDegree = 0.017453292519943295;

// What a page of the stream fills and strokes, with the brush and raster
// operation it is drawn with.
struct Shape {
  enum Kind { kPath, kRectangle, kEllipse } kind = kPath;
  std::vector<xl::Point> points;  // a path's points, or a box's two corners
  bool pattern = false;           // the brush is a pattern
  bool nullBrush = false;
  std::vector<int64_t> colour;    // RGB, or one grey level
  int rop = 0;
  int penWidth = 0;
};

void AddAttributePoint(const xl::Operator& op, const char* name, std::vector<xl::Point>* points) {
  if (const xl::Value* v = op.Find(name)) points->push_back({v->Int(0), v->Int(1)});
}

std::vector<Shape> ShapesOf(const xl::Page& page) {
  std::vector<Shape> shapes;
  Shape brush;  // the current brush, raster operation and pen width
  std::vector<xl::Point> path;
  for (const xl::Operator& op : page.body) {
    if (op.name == "SetBrushSource") {
      brush.pattern = op.Has("PatternSelectID");
      brush.nullBrush = op.Has("NullBrush");
      brush.colour.clear();
      if (const xl::Value* rgb = op.Find("RGBColor")) brush.colour = rgb->Ints();
      if (const xl::Value* grey = op.Find("GrayLevel")) brush.colour = {grey->Int()};
    } else if (op.name == "SetROP") {
      brush.rop = static_cast<int>(op.Int("ROP3"));
    } else if (op.name == "SetPenWidth") {
      brush.penWidth = static_cast<int>(op.Int("PenWidth"));
    } else if (op.name == "NewPath") {
      path.clear();
    } else if (op.name == "SetCursor") {
      AddAttributePoint(op, "Point", &path);
    } else if (op.name == "LinePath" || op.name == "BezierPath") {
      path.insert(path.end(), op.points.begin(), op.points.end());
      for (const char* name : {"ControlPoint1", "ControlPoint2", "EndPoint"}) AddAttributePoint(op, name, &path);
    } else if (op.name == "PaintPath") {
      Shape s = brush;
      s.kind = Shape::kPath;
      s.points = path;
      shapes.push_back(s);
    } else if (op.name == "Rectangle" || op.name == "Ellipse") {
      Shape s = brush;
      s.kind = op.name == "Rectangle" ? Shape::kRectangle : Shape::kEllipse;
      const std::vector<int64_t> box = op.Attr("BoundingBox").Ints();
      s.points = {{box[0], box[1]}, {box[2], box[3]}};
      shapes.push_back(s);
    }
  }
  return shapes;
}

// Where a record's text goes, worked out from the rules of the drawing: its
// width and height in its face and size, the frame's line, the extent, and
// the centre of each copy.
struct Prediction {
  int w = 0, h = 0, t = 0, W = 0, H = 0;
  double a = 0;
  std::vector<POINT> centres;
};

Prediction Predict(HDC dc, const STAMPRECORD& r) {
  Prediction p;
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(r.size, GetDeviceCaps(dc, LOGPIXELSY), 720);
  lf.lfWeight = (r.style & STAMP_BOLD) != 0 ? 700 : 400;
  lf.lfItalic = (r.style & STAMP_ITALIC) != 0;
  std::u16string(r.face).copy(lf.lfFaceName, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  const std::u16string text = TextOf(r);
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteObject(font);
  p.w = extent.cx;
  p.h = tm.tmHeight;
  p.t = MulDiv(r.size, GetDeviceCaps(dc, LOGPIXELSY), 720) * ((r.style & STAMP_BOLD) != 0 ? 7 : 6) / 100;
  p.a = r.angle * kDegree;
  const double c = std::fabs(std::cos(p.a)), s = std::fabs(std::sin(p.a));
  if (r.frame == STAMP_FRAME_CIRCLE) {
    p.W = p.H = static_cast<int>(std::sqrt(double(p.w) * p.w + double(p.h) * p.h)) + 3 * p.t;
  } else {
    const double wp = r.frame == STAMP_FRAME_SQUARE ? 2 * p.t + p.w * 6 / 5 : p.w;
    const double hp = r.frame == STAMP_FRAME_SQUARE ? 2 * p.t + p.h * 6 / 5 : p.h;
    p.W = static_cast<int>(wp * c + hp * s);
    p.H = static_cast<int>(wp * s + hp * c);
  }
  const int pw = GetDeviceCaps(dc, HORZRES), ph = GetDeviceCaps(dc, VERTRES);
  if (r.fourCorners != 0) {
    p.centres = {{p.W / 2, p.H / 2},
                 {p.W / 2 + pw - p.W, p.H / 2},
                 {p.W / 2, p.H / 2 + ph - p.H},
                 {p.W / 2 + pw - p.W, p.H / 2 + ph - p.H}};
  } else {
    p.centres = {{pw / 2 + (600 * V(r.offsetX) + 127) / 254, ph / 2 + (127 - 600 * V(r.offsetY)) / 254}};
  }
  return p;
}

// A text path lies in its text's cell, turned by the angle about the
// text's origin, and its ink spans the text's width: so the text, its face
// and its size are the record's, at the record's angle and place.
void ExpectTextAt(const Shape& s, const Prediction& p, POINT centre) {
  ASSERT_EQ(s.kind, Shape::kPath);
  ASSERT_FALSE(s.points.empty());
  const double ox = centre.x - static_cast<int>(std::sin(p.a) * (p.h / 2));
  const double oy = centre.y - static_cast<int>(std::cos(p.a) * (p.h / 2));
  double uMin = 1e9, uMax = -1e9, vMin = 1e9, vMax = -1e9;
  for (const xl::Point& q : s.points) {
    const double dx = double(q.x) - ox, dy = double(q.y) - oy;
    const double u = dx * std::cos(p.a) - dy * std::sin(p.a);
    const double v = dx * std::sin(p.a) + dy * std::cos(p.a);
    uMin = std::min(uMin, u), uMax = std::max(uMax, u), vMin = std::min(vMin, v), vMax = std::max(vMax, v);
  }
  const double slack = 4 + p.h * 0.03;
  EXPECT_GE(uMin, -p.w / 2.0 - slack);
  EXPECT_LE(uMax, p.w / 2.0 + slack);
  EXPECT_LE(uMin, -p.w / 2.0 + p.w * 0.08) << "the ink starts where the text does";
  EXPECT_GE(uMax, p.w / 2.0 - p.w * 0.08) << "and ends where it does";
  EXPECT_GE(vMin, -slack);
  EXPECT_LE(vMax, p.h + slack);
  EXPECT_GE(vMax - vMin, p.h * 0.5) << "capitals are at least half the cell high";
}

class WatermarkPrintTest : public uitest::UiTest {
 protected:
  // The driver by its full path, as a device context loads it.
  void SetUp() override {
    uitest::UiTest::SetUp();
    std::u16string data = uitest::Wide(pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    std::u16string ui = uitest::Wide(PXLUI_LIBRARY);
    std::u16string render = uitest::Wide(pxltest::BinaryDir() + "/lib/libpxlrend.so");
    DRIVER_INFO_2W info{3, const_cast<LPWSTR>(kDriver), nullptr, render.data(), data.data(), ui.data()};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    pxltest::AddPrinterOnDriver(kPrinter, kDriver);
  }

  // The printer's default settings with this watermark active.
  std::vector<BYTE> Settings(const STAMPRECORD& stamp) {
    std::vector<BYTE> dm(DRVDEVMODE_SIZE);
    LONG size = DRVDEVMODE_SIZE;
    EXPECT_TRUE(ui_.convert(const_cast<LPWSTR>(kPrinter), nullptr, reinterpret_cast<DEVMODEW*>(dm.data()), &size,
                            CDM_DRIVER_DEFAULT));
    auto* pdm = reinterpret_cast<DRVDEVMODE*>(dm.data());
    EXPECT_TRUE(WriteStampItems(StampColumn::Active, pdm, nullptr, stamp));
    return dm;
  }
  // Prints `pages` pages, each with a marker whose left edge is 100 dots
  // times its number, so each page is known whatever order they come in.
  struct Printed {
    xl::Job job;
    std::vector<std::vector<Shape>> pages;  // by page number, markers left out
    Prediction prediction;
  };
  // `app` is what the application does to the DC on each page before it
  // draws (and leaves so at the page's end).
  Printed Print(const std::vector<BYTE>& dm, const STAMPRECORD& stamp, int pages = 1,
                void (*app)(HDC dc) = nullptr) {
    Printed out;
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr) return out;
    STAMPRECORD resolved = stamp;
    if (resolved.colour == STAMP_CUSTOM_COLOUR) resolved.colour = resolved.customColour;
    out.prediction = Predict(dc, resolved);
    const std::string path = state_.path() + "/watermark.prn";
    const std::u16string output = uitest::Wide(path);
    DOCINFOW doc{sizeof(DOCINFOW), u"Watermarked", output.c_str(), nullptr, 0};
    EXPECT_GT(StartDocW(dc, &doc), 0);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ old = SelectObject(dc, pen);
    for (int n = 1; n <= pages; ++n) {
      EXPECT_GT(StartPage(dc), 0);
      if (app != nullptr) app(dc);
      Rectangle(dc, 100 * n, 10, 100 * n + 20, 30);
      EXPECT_GT(EndPage(dc), 0);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
    EXPECT_GT(EndDocW(dc), 0);
    DeleteDC(dc);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.job = xl::DecodeJob(bytes);
    out.pages.assign(static_cast<size_t>(pages) + 1, {});
    for (const xl::Page& page : out.job.xl.Pages()) {
      std::vector<Shape> shapes = ShapesOf(page);
      int number = 0;
      for (auto it = shapes.begin(); it != shapes.end();) {
        if (it->kind == Shape::kRectangle && it->points[1].x - it->points[0].x <= 21 && it->points[0].y <= 11) {
          number = static_cast<int>((it->points[0].x + 50) / 100);
          it = shapes.erase(it);
        } else {
          ++it;
        }
      }
      EXPECT_GE(number, 1) << "a page without its marker";
      if (number >= 1 && number <= pages) out.pages[static_cast<size_t>(number)] = shapes;
    }
    return out;
  }
};

STAMPRECORD Record(const std::u16string& text, SHORT angle) {
  STAMPRECORD r = Stamp(text, u"Liberation Sans", 720);
  r.angle = angle;
  r.colour = r.colourChoice = 0x0000FF;
  r.centred = 1;
  return r;
}

TEST_F(WatermarkPrintTest, EachKindOfWatermarkPrintsWhereItsRecordSays) {
  struct Case {
    const char* what;
    STAMPRECORD stamp;
    bool ropFlag;       // the debug flag that makes see-through a raster operation
    bool pattern;       // drawn with the see-through pattern
    int rop;            // the fill's raster operation
    size_t copies;
    void (*app)(HDC dc);  // what the application leaves on the DC
  };
  auto with = [](STAMPRECORD r, auto change) {
    change(r);
    return r;
  };
  const Case cases[] = {
      {"upright and opaque", Record(u"HIGHLIGHT", 0), false, false, 0xF0, 1, nullptr},
      {"turned and see-through", with(Record(u"DRAFT", 45), [](STAMPRECORD& r) { r.transparent = 1; }), false, true,
       0xF0, 1, nullptr},
      {"see-through by the raster operation",
       with(Record(u"COPY", -30), [](STAMPRECORD& r) { r.transparent = 1; }), true, false, 0xA0, 1, nullptr},
      {"another face, bold and smaller",
       with(Record(u"Minutes", 20),
            [](STAMPRECORD& r) {
              std::fill(std::begin(r.face), std::end(r.face), u'\0');
              std::u16string(u"Liberation Serif").copy(r.face, 63);
              r.size = 360;
              r.style = STAMP_BOLD;
            }),
       false, false, 0xF0, 1, nullptr},
      {"moved 10 mm right and up",
       with(Record(u"MOVED", 0), [](STAMPRECORD& r) { r.offsetX = 100, r.offsetY = 100, r.centred = 0; }), false,
       false, 0xF0, 1, nullptr},
      {"in the four corners", with(Record(u"CORNER", 0), [](STAMPRECORD& r) { r.fourCorners = 1; }), false, false,
       0xF0, 4, nullptr},
      {"in the face the system takes for the model's Arial",
       with(Record(u"ARIAL", 0),
            [](STAMPRECORD& r) {
              std::fill(std::begin(r.face), std::end(r.face), u'\0');
              std::u16string(u"Arial").copy(r.face, 63);
            }),
       false, false, 0xF0, 1, nullptr},
      {"whatever transform the application left", Record(u"SCALED", 30), false, false, 0xF0, 1,
       [](HDC dc) {
         SetGraphicsMode(dc, GM_ADVANCED);
         const XFORM half{0.5f, 0, 0, 0.5f, 0, 0};
         SetWorldTransform(dc, &half);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> dm = Settings(c.stamp);
    SetSettingNumber(&dm, kItemStampRop, c.ropFlag ? 1 : 0);
    Printed printed = Print(dm, c.stamp, 1, c.app);
    const std::vector<Shape>& shapes = printed.pages[1];
    ASSERT_EQ(shapes.size(), c.copies) << printed.job.xl.Dump();
    for (size_t i = 0; i < shapes.size(); ++i) {
      SCOPED_TRACE(i);
      ExpectTextAt(shapes[i], printed.prediction, printed.prediction.centres[i]);
      EXPECT_EQ(shapes[i].pattern, c.pattern);
      EXPECT_EQ(shapes[i].rop, c.rop);
      if (!c.pattern) {
        EXPECT_EQ(shapes[i].colour, (std::vector<int64_t>{255, 0, 0})) << "red";
      }
    }
  }
}

// The frames: a circle around the text's centre, a square turned with it.
TEST_F(WatermarkPrintTest, FramesGoAroundTheText) {
  STAMPRECORD circle = Record(u"ROUND", 0);
  circle.frame = STAMP_FRAME_CIRCLE;
  Printed printed = Print(Settings(circle), circle);
  ASSERT_EQ(printed.pages[1].size(), 2u) << printed.job.xl.Dump();
  const Prediction& p = printed.prediction;
  // The circle comes as an ellipse or as its curves: either way its box.
  const Shape& ring = printed.pages[1][1];
  EXPECT_TRUE(ring.nullBrush);
  EXPECT_EQ(ring.penWidth, p.t);
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  for (const xl::Point& pt : ring.points) {
    left = std::min(left, pt.x), top = std::min(top, pt.y), right = std::max(right, pt.x), bottom = std::max(bottom, pt.y);
  }
  const int d = static_cast<int>(std::sqrt(double(p.w) * p.w + double(p.h) * p.h)) + 2 * p.t;
  const POINT c = p.centres[0];
  EXPECT_NEAR(left, c.x - d / 2, 2);
  EXPECT_NEAR(top, c.y - d / 2, 2);
  EXPECT_NEAR(right - left, d, 2);
  EXPECT_NEAR(bottom - top, d, 2);

  STAMPRECORD square = Record(u"BOXED", 30);
  square.frame = STAMP_FRAME_SQUARE;
  printed = Print(Settings(square), square);
  ASSERT_EQ(printed.pages[1].size(), 2u) << printed.job.xl.Dump();
  const Prediction& q = printed.prediction;
  ExpectTextAt(printed.pages[1][0], q, q.centres[0]);
  const Shape& box = printed.pages[1][1];
  ASSERT_EQ(box.kind, Shape::kPath);
  ASSERT_GE(box.points.size(), 4u);
  const double hw = (q.w * 6 / 5 + q.t) / 2.0, hh = (q.h * 6 / 5 + q.t) / 2.0;
  const double corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  for (int i = 0; i < 4; ++i) {
    const double x = q.centres[0].x + corners[i][0] * std::cos(q.a) - corners[i][1] * std::sin(q.a);
    const double y = q.centres[0].y - (corners[i][1] * std::cos(q.a) + corners[i][0] * std::sin(q.a));
    EXPECT_NEAR(box.points[static_cast<size_t>(i)].x, x, 2) << "corner " << i;
    EXPECT_NEAR(box.points[static_cast<size_t>(i)].y, y, 2) << "corner " << i;
  }
}

// A watermark for the first page only is on the first page and no other;
// one for every page is on each.
TEST_F(WatermarkPrintTest, TheFirstPageOnlyOrEveryPage) {
  for (DWORD first : {1u, 0u}) {
    SCOPED_TRACE(first);
    STAMPRECORD stamp = Record(u"FIRST", 0);
    stamp.firstPageOnly = first;
    Printed printed = Print(Settings(stamp), stamp, 3);
    for (int page = 1; page <= 3; ++page)
      EXPECT_EQ(printed.pages[static_cast<size_t>(page)].size(), first != 0 && page > 1 ? 0u : 1u) << page;
  }
  // No text, no watermark.
  STAMPRECORD none = Record(u"", 0);
  EXPECT_TRUE(Print(Settings(none), none).pages[1].empty());
}

// The colour: the custom one where the record says so; grey when the job
// prints in grey, whatever a property sheet open in the same process shows.
TEST_F(WatermarkPrintTest, TheColourIsTheJobsOwn) {
  STAMPRECORD custom = Record(u"CUSTOM", 0);
  custom.colour = STAMP_CUSTOM_COLOUR;
  custom.customColour = 0x0000FF;
  Printed printed = Print(Settings(custom), custom);
  ASSERT_EQ(printed.pages[1].size(), 1u);
  EXPECT_EQ(printed.pages[1][0].colour, (std::vector<int64_t>{255, 0, 0}));

  // A sheet of the printer in grey is open while a colour job and a grey
  // job print.
  const STAMPRECORD red = Record(u"COLOUR", 0);
  std::vector<BYTE> greySheet = Settings(red);
  SetSettingNumber(&greySheet, kItemColorMode, 1);
  HANDLE h = Open(kPrinter);
  std::vector<BYTE> out(DRVDEVMODE_SIZE);
  pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
    for (const LONG mode : {2, 1}) {
      SCOPED_TRACE(mode);
      std::vector<BYTE> job = Settings(red);
      SetSettingNumber(&job, kItemColorMode, mode);
      Printed colour = Print(job, red);
      ASSERT_EQ(colour.pages[1].size(), 1u);
      // In grey the watermark's own grey of red (85 parts of red), which
      // the renderer keeps; in colour, red.
      const std::vector<int64_t> expected = mode == 2 ? std::vector<int64_t>{255, 0, 0} : std::vector<int64_t>{84};
      EXPECT_EQ(colour.pages[1][0].colour, expected);
    }
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  DocumentPropertiesW(nullptr, h, const_cast<LPWSTR>(kPrinter), reinterpret_cast<DEVMODEW*>(out.data()),
                      reinterpret_cast<DEVMODEW*>(greySheet.data()), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
}

// The library answers every document event, and draws only at a page's end.
TEST_F(WatermarkPrintTest, EveryDocumentEventIsAnswered) {
  for (int event = 1; event <= 14; ++event)
    EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, event, 0, nullptr, 0, nullptr), 1) << event;
}

}  // namespace wmprint
