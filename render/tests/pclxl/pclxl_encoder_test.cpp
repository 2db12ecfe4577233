// The PCL XL encoder seen from the stream it writes: value encodings, the
// operators and attributes of each emitter, points fitted and packed into the
// smallest types, the state cache, and a failing output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "pclxl/pclxl_operators.h"
#include "job/doc_control.h"
#include "encoder_fixture.h"
#include "render/units.h"

namespace rendertest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using pxltest::pclxl::Operator;
using pxltest::pclxl::Point;
using PclXlWriterTest = EncoderTest;
using PclXlPointsTest = EncoderTest;
using PclXlPageTransformTest = EncoderTest;
using PclXlStateCacheTest = EncoderTest;
using PclXlEmittersTest = EncoderTest;
using PclXlCommentsTest = EncoderTest;
using PclXlFailureTest = EncoderTest;

// The encodings whose form depends on the value: the byte forms are what
// these writers are for.
TEST_F(PclXlWriterTest, ChoosesTheEncodingByValue) {
  // Each case pairs one writer call with the bytes it must start with and the total it must write,
  // so a long array is checked by its header and first element while the size checks that the
  // length field matches the payload.
  struct Case {
    const char* what;
    std::function<int(PDEV*)> write;
    std::vector<uint8_t> prefix;  // the first bytes written
    size_t size;                  // all bytes written
  };
  // Every element is 7, so the first payload byte after a length field can be seen in the prefix;
  // 300 elements cover the 255- and 256-element cases.
  std::vector<BYTE> bytes(300, 7);
  // Each word is 1, so its bytes appear as 1 then 0 in the prefix, which shows the low byte is
  // written first.
  std::vector<WORD> words(300, 1);
  // Multi-byte values go low byte first. For example, attribute 300 is 0x012C and is written as
  // 0x2C 0x01. A count of 256 is written as 0x00 0x01, and a four-byte length of 256 as 0x00 0x01
  // 0x00 0x00. The uint16 array of 256 is 4 header bytes plus 512 data bytes.
  const Case cases[] = {
      {"attribute 44 as attr_ubyte", [](PDEV* p) { return xl_AttrId(p, 44); }, {0xF8, 44}, 2},
      {"attribute 300 as attr_uint16", [](PDEV* p) { return xl_AttrId(p, 300); }, {0xF9, 0x2C, 0x01}, 3},
      {"255 elements: ubyte count", [&](PDEV* p) { return xl_UByteArray(p, bytes.data(), 255); },
       {0xC8, 0xC0, 0xFF, 7}, 3 + 255},
      {"256 elements: uint16 count", [&](PDEV* p) { return xl_UByteArray(p, bytes.data(), 256); },
       {0xC8, 0xC1, 0x00, 0x01, 7}, 4 + 256},
      {"uint16 array of 256", [&](PDEV* p) { return xl_UInt16Array(p, words.data(), 256); },
       {0xC9, 0xC1, 0x00, 0x01, 1, 0}, 4 + 512},
      {"255 data bytes: one-byte length", [&](PDEV* p) { return xl_EmbeddedData(p, bytes.data(), 255); },
       {0xFB, 0xFF, 7}, 2 + 255},
      {"256 data bytes: four-byte length", [&](PDEV* p) { return xl_EmbeddedData(p, bytes.data(), 256); },
       {0xFA, 0x00, 0x01, 0x00, 0x00, 7}, 5 + 256},
      {"point in 0-255: ubyte_xy", [](PDEV* p) { return xl_PointXY(p, 255, 0); }, {0xD0, 0xFF, 0x00}, 3},
      {"negative point: sint16_xy", [](PDEV* p) { return xl_PointXY(p, -1, 5); },
       {0xD3, 0xFF, 0xFF, 0x05, 0x00}, 5},
      {"point above 255: sint16_xy", [](PDEV* p) { return xl_PointXY(p, 256, 0); },
       {0xD3, 0x00, 0x01, 0x00, 0x00}, 5},
      {"box in 0-255: ubyte_box", [](PDEV* p) { return xl_PointBox(p, 1, 2, 3, 255); },
       {0xE0, 1, 2, 3, 255}, 5},
      {"box with one large corner: sint16_box", [](PDEV* p) { return xl_PointBox(p, 1, 2, 3, 256); },
       {0xE3, 1, 0, 2, 0, 3, 0, 0, 1}, 9},
      {"real32 low byte first", [](PDEV* p) { return xl_Real32(p, 2.0f); }, {0xC5, 0, 0, 0, 0x40}, 5},
      {"dword low byte first", [](PDEV* p) { return xl_PutDword(p, 0x11223344); }, {0x44, 0x33, 0x22, 0x11}, 4},
  };
  // All cases write through the same pdev, so each Bytes() result must hold only what that case
  // wrote for the size check to mean anything.
  for (const Case& c : cases) {
    ASSERT_EQ(c.write(pdev()), 0) << c.what;
    std::vector<uint8_t> written = Bytes();
    EXPECT_EQ(written.size(), c.size) << c.what;
    // Cutting to the shorter of the two lengths keeps a short output short, so it fails the
    // comparison instead of being padded with zeros that could match the prefix.
    written.resize(std::min(c.prefix.size(), written.size()));
    EXPECT_EQ(written, c.prefix) << c.what;
  }
}

TEST_F(PclXlPointsTest, PacksEachRunIntoTheSmallestTypeThatHoldsIt) {
  // Each case gives the points, the run length xl_PackPoints must return, and the type it must
  // choose for that run.
  struct Case {
    std::vector<XLPOINT> points;
    DWORD run;
    BYTE type;
  };
  // Worked cases: 100 fits sbyte. 200 needs ubyte. -200 with 300 needs sint16. 40000 needs uint16.
  // In the four-point case the run stops before -5, which uint16 cannot hold, so 3 points go out
  // as uint16. 70000 and -40000 fit no 16-bit type, so the run is 0.
  const Case cases[] = {
      {{{0, 0}, {100, 100}}, 2, ::xl::eSByte},
      {{{0, 0}, {200, 0}}, 2, ::xl::eUByte},
      {{{0, 0}, {-200, 300}}, 2, ::xl::eSInt16},
      {{{0, 0}, {40000, 0}}, 2, ::xl::eUInt16},
      {{{0, 0}, {100, 0}, {40000, 0}, {-5, 0}}, 3, ::xl::eUInt16},
      {{{-5, 0}, {200, 0}}, 2, ::xl::eSInt16},
      {{{70000, 0}}, 0, 0xFF},
      {{{-40000, 0}}, 0, 0xFF},
  };
  for (const Case& c : cases) {
    // The type starts at 0xFF, so the 0xFF expected for the unpackable points is the value it had
    // before the call.
    BYTE type = 0xFF;
    EXPECT_EQ(xl_PackPoints(c.points.data(), DWORD(c.points.size()), &XL_IDENTITY, &type, nullptr), c.run)
        << "first point " << c.points[0].x;
    EXPECT_EQ(type, c.type) << "first point " << c.points[0].x;
  }
}

// The four points from the packing cases become two LinePath runs. The first three go out as
// uint16 and -5 goes alone as sbyte.
TEST_F(PclXlPointsTest, PolylineSplitsIntoRunsAndMovesTheOriginForFarPoints) {
  const XLPOINT line[] = {{0, 0}, {100, 0}, {40000, 0}, {-5, 0}};
  ASSERT_EQ(xl_Polyline(pdev(), line, 4), 0);
  auto stream = DecodeAsPage();
  auto body = stream.Pages().at(0).body;
  ASSERT_EQ(body.size(), 2u) << body.Dump();
  EXPECT_EQ(body[0].Enum("PointType"), ::xl::eUInt16);
  EXPECT_THAT(body[0].points, ElementsAre(Point{0, 0}, Point{100, 0}, Point{40000, 0}));
  EXPECT_EQ(body[1].Enum("PointType"), ::xl::eSByte);
  EXPECT_THAT(body[1].points, ElementsAre(Point{-5, 0}));

  // Called only for its effect on the captured output, so the next decode covers only the far
  // polyline.
  Bytes();
  // 100000 fits no 16-bit type, so the origin moves. The x steps are 32767, 32767, 32767 and 1699,
  // which sum to 100000, hence four SetPageOrigin before the path and four after to undo them. The
  // points are then written relative to the first one: (0,0) and (10,10).
  const XLPOINT far[] = {{100000, 20}, {100010, 30}};
  ASSERT_EQ(xl_Polyline(pdev(), far, 2), 0);
  auto far_stream = DecodeAsPage();
  EXPECT_THAT(far_stream.Pages().at(0).body.Names(),
              ElementsAre("SetPageOrigin", "SetPageOrigin", "SetPageOrigin", "SetPageOrigin", "LinePath",
                          "SetPageOrigin", "SetPageOrigin", "SetPageOrigin", "SetPageOrigin"));
  const Operator& path = far_stream.ops().Get("LinePath");
  EXPECT_THAT(path.points, ElementsAre(Point{0, 0}, Point{10, 10}));
}

TEST_F(PclXlPointsTest, BezierRunsHoldWholeCurvesAndFarCurvesAreFitted) {
  // Seven points are a start point and two whole curves of three points each. One BezierPath
  // carries both curves, and its NumberOfPoints of 6 leaves out the start point.
  const XLPOINT curves[] = {{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}, {50, 10}, {60, 0}};
  ASSERT_EQ(xl_PolyBezier(pdev(), curves, 7), 0);
  auto stream = DecodeAsPage();
  const Operator& path = stream.ops().Get("BezierPath");
  EXPECT_EQ(path.Int("NumberOfPoints"), 6);
  EXPECT_EQ(stream.ops().Count("BezierPath"), 1u);

  Bytes();
  // The width is 100000, more than 65535, so the curve is centred and halved. The centre is (0,5).
  // The y values come out as (0-5)/2 = -2.5, written -2, and (10-5)/2 = 2.5, written 2. The x
  // values come out as ±50000/2 = ±25000.
  const XLPOINT wide[] = {{-50000, 0}, {0, 10}, {50000, 0}};
  ASSERT_EQ(xl_PolyBezier(pdev(), wide, 3), 0);
  auto wide_stream = DecodeAsPage();
  EXPECT_THAT(wide_stream.Pages().at(0).body.Names(),
              ElementsAre("SetPageOrigin", "SetPageScale", "BezierPath", "SetPageScale", "SetPageOrigin"));
  EXPECT_THAT(wide_stream.ops().Get("BezierPath").points,
              ElementsAre(Point{-25000, -2}, Point{0, 2}, Point{25000, -2}));
}

// A drawing whose coordinates exceed 16 bits is written inside a page
// transform: centred, scaled down when wider than 65535, and undone after.
TEST_F(PclXlPointsTest, FarDrawingsAreWrappedInAPageTransform) {
  // Worked example: the rectangle is 80000 wide, so it is scaled by 2 about its centre (0,5). The
  // box becomes (-40000/2, (0-5)/2, 40000/2, (10-5)/2), which is (-20000, -2, 20000, 2) with the
  // halves truncated. After the rectangle the scale 0.5 and the origin (0,-5) undo the transform
  // in reverse order.
  ASSERT_EQ(xl_Rectangle(pdev(), -40000, 0, 40000, 10), 0);
  auto stream = DecodeAsPage();
  auto body = stream.Pages().at(0).body;
  ASSERT_THAT(body.Names(), ElementsAre("SetPageOrigin", "SetPageScale", "Rectangle", "SetPageScale",
                                        "SetPageOrigin"));
  EXPECT_THAT(body[0].Ints("PageOrigin"), ElementsAre(0, 5));
  EXPECT_THAT(body[1].Attr("PageScale").Reals(), ElementsAre(2.0, 2.0));
  EXPECT_THAT(body[2].Ints("BoundingBox"), ElementsAre(-20000, -2, 20000, 2));
  EXPECT_THAT(body[3].Attr("PageScale").Reals(), ElementsAre(0.5, 0.5));
  EXPECT_THAT(body[4].Ints("PageOrigin"), ElementsAre(0, -5));

  Bytes();
  XLTRANSFORM t = XL_IDENTITY;
  t.x = 70000;
  // An origin x of 70000 is reached in steps that each fit a sint16: 32767 + 32767 + 4466 = 70000.
  ASSERT_EQ(xl_PushTransform(pdev(), &t), 0);
  auto steps = DecodeAsPage();
  std::vector<int64_t> xs;
  for (const Operator* op : steps.ops().FindAll("SetPageOrigin")) xs.push_back(op->Ints("PageOrigin")[0]);
  EXPECT_THAT(xs, ElementsAre(32767, 32767, 4466));

  Bytes();
  // Points that fit 16 bits get no transform. (10,20) fits ubyte_xy, while 300 in the end point
  // needs sint16_xy.
  ASSERT_EQ(xl_SetCursor(pdev(), 10, 20), 0);
  ASSERT_EQ(xl_LineTo(pdev(), 300, 20), 0);
  auto near = DecodeAsPage();
  EXPECT_EQ(near.ops().Get("SetCursor").Attr("Point").ToString(), "ubyte_xy(10,20)");
  EXPECT_EQ(near.ops().Get("LinePath").Attr("EndPoint").ToString(), "sint16_xy(300,20)");
}

// Shapes at and past the width a 16-bit coordinate spans: each coordinate
// written lies in its type's range, and the page transform around it puts
// every point back where the caller drew it (to within the scale).
TEST_F(PclXlPointsTest, ShapesAsWideAs16BitsSpanLandWhereTheyWereDrawn) {
  // Each shape is drawn from a bounding box and recognised in the stream by the name of the
  // operator it writes.
  struct Shape {
    const char* what;
    std::function<int(PDEV*, LONG, LONG, LONG, LONG)> draw;
    const char* op;
  };
  const Shape shapes[] = {
      {"rectangle", [](PDEV* p, LONG l, LONG t, LONG r, LONG b) { return xl_Rectangle(p, l, t, r, b); },
       "Rectangle"},
      {"ellipse", [](PDEV* p, LONG l, LONG t, LONG r, LONG b) { return xl_Ellipse(p, l, t, r, b); }, "Ellipse"},
      {"clip rectangle",
       [](PDEV* p, LONG l, LONG t, LONG r, LONG b) { return xl_SetClipRectangle(p, 0, l, t, r, b); },
       "SetClipRectangle"},
      {"bezier",
       [](PDEV* p, LONG l, LONG t, LONG r, LONG b) {
         // The middle control point sits a third of the way across and at the bottom edge, so the
         // curve spans the whole box.
         const XLPOINT curve[] = {{l, t}, {l + (r - l) / 3, b}, {r, t}};
         return xl_PolyBezier(p, curve, 3);
       },
       "BezierPath"},
  };
  // The spans sit either side of 65535 and of 131071, and 200001 lies well past both.
  const LONG spans[] = {65534, 65535, 65536, 131071, 131072, 200001};
  for (const Shape& shape : shapes) {
    for (LONG span : spans) {
      SCOPED_TRACE(std::string(shape.what) + ", span " + std::to_string(span));
      // The box starts at x -40000 and y -1000, so both axes leave the sint16 range. For example,
      // span 65536 gives r = 25536 and b = 64536.
      const LONG l = -40000, t = -1000, r = l + span, b = t + span;
      ASSERT_EQ(shape.draw(pdev(), l, t, r, b), 0);
      auto stream = DecodeAsPage();
      // The page transform ops are replayed to map written coordinates back to the page. An origin
      // step is in the current scaled units, so it is multiplied by the scale accumulated so far.
      double originX = 0, originY = 0, scale = 1;
      std::vector<Point> drawn;
      const auto pages = stream.Pages();
      for (const Operator& op : pages.at(0).body) {
        if (op.name == "SetPageOrigin") {
          originX += double(op.Ints("PageOrigin")[0]) * scale;
          originY += double(op.Ints("PageOrigin")[1]) * scale;
        } else if (op.name == "SetPageScale") {
          // The first SetPageScale after the drawing is the undo step. Stopping there keeps the
          // scale used to draw, which later serves as the tolerance; applying the undo would bring
          // it back to 1.
          if (!drawn.empty()) break;
          // Only the x factor is read, so this replay assumes the same scale on both axes.
          scale *= op.Attr("PageScale").Reals()[0];
        } else if (op.name == shape.op) {
          std::vector<Point> points = op.points;
          // Rectangle, Ellipse and SetClipRectangle carry their corners in BoundingBox rather than
          // as path points.
          if (op.Has("BoundingBox")) {
            auto box = op.Ints("BoundingBox");
            points = {{box[0], box[1]}, {box[2], box[3]}};
          }
          for (const Point& q : points) {
            // The cast truncates toward zero, which is the same direction as the halving in the
            // written coordinates, such as -2.5 becoming -2.
            drawn.push_back({int64_t(originX + double(q.x) * scale), int64_t(originY + double(q.y) * scale)});
          }
        }
      }
      // For the bezier, r - l equals span, so span / 3 is the same middle x that the draw call
      // computed.
      const std::vector<Point> wanted =
          std::string(shape.op) == "BezierPath"
              ? std::vector<Point>{{l, t}, {l + span / 3, b}, {r, t}}
              : std::vector<Point>{{l, t}, {r, b}};
      ASSERT_EQ(drawn.size(), wanted.size()) << stream.Dump();
      for (size_t i = 0; i < wanted.size(); ++i) {
        // One written unit covers scale page units, so a truncated half-unit can move a point by
        // up to the scale. That scale is the allowed error.
        EXPECT_NEAR(double(drawn[i].x), double(wanted[i].x), scale) << "point " << i;
        EXPECT_NEAR(double(drawn[i].y), double(wanted[i].y), scale) << "point " << i;
      }
    }
  }
}

// Attributes the standard types as unsigned are written in range, meaning
// what the caller asked for: an angle as its turn in 0-359, a dash offset
// as its place within the pattern.
TEST_F(PclXlEmittersTest, SignedValuesOfUnsignedAttributesAreBroughtIntoRange) {
  // Angles are reduced to 0-359. For example, -90 becomes 270, 450 becomes 90, and -721 becomes
  // -1, which is written 359.
  const std::pair<SHORT, int64_t> angles[] = {{-90, 270}, {-360, 0}, {450, 90}, {359, 359}, {-721, 359}, {180, 180}};
  for (auto [angle, written] : angles) {
    ASSERT_EQ(xl_SetCharAngle(pdev(), angle), 0);
    auto stream = DecodeAsPage();
    // The decoder records nothing outside the standard for any of these angles.
    EXPECT_TRUE(stream.nonstandard.empty()) << angle;
    EXPECT_EQ(stream.ops().Get("SetCharAngle").Attr("CharAngle").ToString(),
              "uint16(" + std::to_string(written) + ")")
        << angle;
  }
  // The same turn given the other way is already current.
  ASSERT_EQ(xl_SetCharAngle(pdev(), 270), 0);
  // The Text call between the two setters matters: text setters keep writing until text is drawn,
  // so without it the -90 would not be dropped as already current.
  const WORD codes[1] = {65};
  ASSERT_EQ(xl_Text(pdev(), 1, codes, nullptr, nullptr), 0);
  ASSERT_EQ(xl_SetCharAngle(pdev(), -90), 0);
  EXPECT_EQ(DecodeAsPage().ops().Count("SetCharAngle"), 1u);

  // Each dash case gives the entries, the offset passed, and the offset that must be written, with
  // -1 meaning none.
  struct Dash {
    std::vector<WORD> entries;
    SHORT offset;
    int64_t written;  // -1: no DashOffset
  };
  // The pattern length is the sum of the entries, and an odd count is repeated, so {5} is 10 long.
  // For example, -3 in a pattern of 6 becomes 3, -3 in 10 becomes 7, and -1 in 60000 becomes
  // 59999, which still fits uint16. An offset that lands on 0, or a pattern of length 0, writes no
  // DashOffset.
  const Dash dashes[] = {
      {{4, 2}, -3, 3},        // 6-long pattern
      {{4, 2}, -6, -1},       // a whole pattern back is its start
      {{5}, -3, 7},           // odd count: on 5, off 5
      {{4, 2}, 5, 5},
      {{4, 2}, 0, -1},
      {{0, 0}, -3, -1},       // no length to move within
      {{30000, 30000}, -1, 59999},
  };
  for (const Dash& d : dashes) {
    ASSERT_EQ(xl_SetLineDash(pdev(), WORD(d.entries.size()), d.entries.data(), d.offset), 0);
    const auto stream = DecodeAsPage();
    const Operator& op = stream.ops().Get("SetLineDash");
    if (d.written < 0) {
      EXPECT_FALSE(op.Has("DashOffset")) << d.offset;
    } else {
      EXPECT_EQ(op.Attr("DashOffset").ToString(), "uint16(" + std::to_string(d.written) + ")") << d.offset;
    }
  }
}

TEST_F(PclXlPageTransformTest, RotationIsBroughtIntoPlusMinus360) {
  // The results match taking 360 off the size of the angle while it is past 360. -370 becomes -10,
  // 720 stops at 360, and -721 goes through -361 to -1. 360 and -360 themselves stay as they are.
  const std::pair<LONG, int64_t> cases[] = {{-370, -10}, {720, 360}, {361, 1}, {-360, -360}, {90, 90}, {-721, -1}};
  for (auto [angle, written] : cases) {
    ASSERT_EQ(xl_SetPageRotation(pdev(), angle), 0);
    EXPECT_EQ(DecodeAsPage().ops().Get("SetPageRotation").Int("PageAngle"), written) << angle;
  }
}

// Each case runs a few emitters from a fresh page and lists what reaches the
// stream: a state that is already current writes nothing.
TEST_F(PclXlStateCacheTest, DropsWhatIsAlreadyCurrent) {
  // Two RGB palette entries of three bytes each make 6 bytes.
  const BYTE palette[6] = {0, 0, 0, 255, 255, 255};
  const BYTE pattern_bytes[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  // An 8 by 8 pattern with 8 data bytes and a pad of one byte per row.
  XLPATTERN pattern{};
  pattern.colorSpace = ::xl::eGray;
  pattern.colorDepth = 0;
  pattern.width = pattern.height = 8;
  pattern.destWidth = pattern.destHeight = 8;
  pattern.patternId = 1;
  pattern.padBytes = 1;
  pattern.dataLength = 8;
  pattern.data = pattern_bytes;
  const WORD dash[2] = {4, 2};
  struct Case {
    const char* what;
    std::function<void(PDEV*)> run;
    std::vector<std::string> ops;
  };
  // The expected list holds only the operators that reach the stream, in order.
  const Case cases[] = {
      {"the same gray brush twice",
       [](PDEV* p) { xl_SetBrushGray(p, 128); xl_SetBrushGray(p, 128); }, {"SetBrushSource"}},
      {"a colour space change in between",
       [](PDEV* p) { xl_SetBrushGray(p, 128); xl_SetColorSpace(p, ::xl::eGray); xl_SetBrushGray(p, 128); },
       {"SetBrushSource", "SetColorSpace", "SetBrushSource"}},
      {"the page-start black RGB brush and pen", [](PDEV* p) { xl_SetBrushRgb(p, 0, 0, 0); xl_SetPenRgb(p, 0, 0, 0); }, {}},
      {"a pen colour does not stand for the brush",
       [](PDEV* p) { xl_SetPenRgb(p, 1, 2, 3); xl_SetBrushRgb(p, 1, 2, 3); xl_SetPenRgb(p, 1, 2, 3); },
       {"SetPenSource", "SetBrushSource"}},
      {"null brush twice", [](PDEV* p) { xl_SetBrushNull(p); xl_SetBrushNull(p); }, {"SetBrushSource"}},
      {"the current colour space", [](PDEV* p) { xl_SetColorSpace(p, ::xl::eRGB); }, {}},
      {"a palette twice, then the plain space",
       [&](PDEV* p) {
         // The second identical palette is dropped. Plain RGB after a palette still writes,
         // because the palette space is not the plain one.
         xl_SetColorSpacePalette(p, ::xl::eRGB, 2, 6, palette);
         xl_SetColorSpacePalette(p, ::xl::eRGB, 2, 6, palette);
         xl_SetColorSpace(p, ::xl::eRGB);
       },
       {"SetColorSpace", "SetColorSpace"}},
      {"page-start line and paint values",
       [](PDEV* p) {
         // Every value here equals the page-start state, so the whole case writes nothing.
         xl_SetFillMode(p, 0); xl_SetLineCap(p, 0); xl_SetLineJoin(p, 0); xl_SetMiterLimit(p, 10);
         xl_SetPenWidth(p, 1); xl_SetClipMode(p, 0); xl_SetPatternTxMode(p, 0); xl_SetSourceTxMode(p, 0);
         xl_SetROP(p, 252); xl_SetLineSolid(p); xl_SetClipToPage(p); xl_SetPageDefaultCTM(p);
       },
       {}},
      {"changed values once each",
       [](PDEV* p) {
         // The loop sets each changed value twice, and only the first time writes.
         for (int i = 0; i < 2; ++i) {
           xl_SetFillMode(p, 1); xl_SetROP(p, 0xCC); xl_SetPenWidth(p, 5); xl_SetSourceTxMode(p, 1);
         }
       },
       {"SetFillMode", "SetROP", "SetPenWidth", "SetSourceTxMode"}},
      {"the integer and real miter limits replace each other",
       [](PDEV* p) {
         // The integer and real forms are cached apart, so the integer 10 after a real 10.0 still
         // writes.
         xl_SetMiterLimitReal(p, 10.0f); xl_SetMiterLimitReal(p, 10.0f); xl_SetMiterLimit(p, 10);
       },
       {"SetMiterLimit", "SetMiterLimit"}},
      {"a dash twice, then solid",
       [&](PDEV* p) { xl_SetLineDash(p, 2, dash, 0); xl_SetLineDash(p, 2, dash, 0); xl_SetLineSolid(p); },
       {"SetLineDash", "SetLineDash"}},
      {"a clip rectangle twice, then the page",
       [](PDEV* p) {
         // The second identical rectangle and the second clip to page are dropped.
         xl_SetClipRectangle(p, 0, 10, 10, 100, 100); xl_SetClipRectangle(p, 0, 10, 10, 100, 100);
         xl_SetClipToPage(p); xl_SetClipToPage(p);
       },
       {"SetClipRectangle", "SetClipToPage"}},
      {"a page transform change invalidates the clip",
       [](PDEV* p) {
         // Moving the page origin forgets the cached clip, so the same rectangle writes again. The
         // default CTM writes once and its repeat is dropped.
         xl_SetClipRectangle(p, 0, 10, 10, 100, 100); xl_SetPageOrigin(p, 5, 5);
         xl_SetClipRectangle(p, 0, 10, 10, 100, 100); xl_SetPageDefaultCTM(p); xl_SetPageDefaultCTM(p);
       },
       {"SetClipRectangle", "SetPageOrigin", "SetClipRectangle", "SetPageDefaultCTM"}},
      {"a pattern defined twice",
       [&](PDEV* p) { xl_DefineBrushPattern(p, &pattern); xl_DefineBrushPattern(p, &pattern); },
       {"SetColorSpace", "BeginRastPattern", "ReadRastPattern", "EndRastPattern", "SetBrushSource"}},
      {"a pattern selected by id leaves the brush colour unknown",
       [](PDEV* p) { xl_SetBrushGray(p, 9); xl_SetBrushPattern(p, 1, 0, 0, 0, 0); xl_SetBrushGray(p, 9); },
       {"SetBrushSource", "SetBrushSource", "SetBrushSource"}},
      {"text setters write until text is drawn",
       [](PDEV* p) {
         // Before any text both loop passes write all three setters. After Text the same values
         // are dropped, and only the change to Font1 writes.
         const WORD codes[2] = {65, 66};
         for (int i = 0; i < 2; ++i) {
           xl_SetFont(p, "Font0", 12.0f, 590); xl_SetCharBoldValue(p, 0); xl_SetCharAttributes(p, 0);
         }
         xl_Text(p, 2, codes, nullptr, nullptr);
         xl_SetFont(p, "Font0", 12.0f, 590); xl_SetCharBoldValue(p, 0); xl_SetCharAttributes(p, 0);
         xl_SetFont(p, "Font1", 12.0f, 590);
       },
       {"SetFont", "SetCharBoldValue", "SetCharAttributes", "SetFont", "SetCharBoldValue",
        "SetCharAttributes", "Text", "SetFont"}},
      {"scale into a clean text state writes the angle behind it",
       [](PDEV* p) {
         // After Text the scale 1,1 writes nothing. The changed scale and the shear are each
         // followed by a SetCharAngle.
         const WORD codes[1] = {65};
         xl_Text(p, 1, codes, nullptr, nullptr);
         xl_SetCharScale(p, 1.0f, 1.0f); xl_SetCharScale(p, 2.0f, 1.0f); xl_SetCharShear(p, 0.5f, 0.0f);
       },
       {"Text", "SetCharScale", "SetCharAngle", "SetCharShear", "SetCharAngle"}},
  };
  for (const Case& c : cases) {
    // Each case must run on a fresh page state, since the expectations assume page-start values.
    c.run(pdev());
    EXPECT_THAT(PageOps(), ElementsAreArray(c.ops)) << c.what;
  }
}

TEST_F(PclXlStateCacheTest, StartsAgainAtEachPage) {
  // After ResetGsCache the same gray and fill mode write again, as they do at the start of a page.
  xl_SetBrushGray(pdev(), 40);
  xl_SetFillMode(pdev(), 1);
  ResetGsCache(&pdev()->gs);
  xl_SetBrushGray(pdev(), 40);
  xl_SetFillMode(pdev(), 1);
  EXPECT_THAT(PageOps(), ElementsAre("SetBrushSource", "SetFillMode", "SetBrushSource", "SetFillMode"));
}

TEST_F(PclXlEmittersTest, WriteTheirAttributesInOrder) {
  const WORD codes[3] = {72, 105, 33};
  const SHORT dx[3] = {20, 18, 22};
  // The same four bytes serve as both the font header data and the character data.
  const BYTE glyph[4] = {1, 0, 2, 0};
  const BYTE sub[1] = {0};
  ASSERT_EQ(xl_BeginFontHeader(pdev(), "F1"), 0);
  ASSERT_EQ(xl_ReadFontHeader(pdev(), 4, glyph), 0);
  ASSERT_EQ(xl_EndFontHeader(pdev()), 0);
  ASSERT_EQ(xl_BeginChar(pdev(), "F1"), 0);
  ASSERT_EQ(xl_ReadChar(pdev(), 65, 4, glyph), 0);
  ASSERT_EQ(xl_EndChar(pdev()), 0);
  ASSERT_EQ(xl_SetFont(pdev(), "F1", 10.5f, 590), 0);
  ASSERT_EQ(xl_SetCharSubMode(pdev(), sub, 1), 0);
  // X spacing is given and Y spacing is null, so the Text operator must carry XSpacingData and no
  // YSpacingData.
  ASSERT_EQ(xl_Text(pdev(), 3, codes, dx, nullptr), 0);
  ASSERT_EQ(xl_BeginImage(pdev(), 0, 2, 3, 2, 30, 20), 0);
  ASSERT_EQ(xl_ReadImage(pdev(), 0, 2, 0, 1, 18), 0);
  // The temporary vector lives until the end of the full expression, so its data stays valid for
  // the whole call.
  ASSERT_EQ(xl_DataBytes(pdev(), std::vector<BYTE>(18, 9).data(), 18), 0);
  ASSERT_EQ(xl_EndImage(pdev()), 0);
  ASSERT_EQ(xl_RemoveFont(pdev(), "F1"), 0);
  auto stream = DecodeAsPage();
  auto ops = stream.ops();
  const Operator& font = ops.Get("SetFont");
  EXPECT_EQ(font.Text("FontName"), "F1");
  EXPECT_EQ(font.Real("CharSize"), 10.5);
  EXPECT_EQ(font.Int("SymbolSet"), 590);
  const Operator& text = ops.Get("Text");
  EXPECT_THAT(text.Ints("TextData"), ElementsAre(72, 105, 33));
  EXPECT_THAT(text.Ints("XSpacingData"), ElementsAre(20, 18, 22));
  EXPECT_FALSE(text.Has("YSpacingData"));
  const Operator& read = ops.Get("ReadImage");
  EXPECT_EQ(read.Int("PadBytesMultiple"), 1);
  EXPECT_EQ(read.data->size(), 18u);
  EXPECT_EQ(ops.Get("BeginImage").Attr("DestinationSize").ToString(), "uint16_xy(30,20)");
  // CharDataSize in the standard's uint16.
  EXPECT_EQ(ops.Get("ReadChar").Attr("CharDataSize").ToString(), "uint16(4)");
  EXPECT_TRUE(stream.nonstandard.empty());
  EXPECT_EQ(ops.Get("RemoveFont").Text("FontName"), "F1");
}

TEST_F(PclXlEmittersTest, PageAttributesFollowTheirConditions) {
  struct Case {
    const char* what;
    XLPAGEINFO page;
    std::vector<std::string> attrs;
  };
  // Fields marked XL_ABSENT, a source of -1, and a media type that is null or empty are all left
  // out of BeginPage. A duplex side without a duplex mode is dropped. A custom size replaces
  // MediaSize with CustomMediaSize and its units.
  const Case cases[] = {
      {"simplex A4 from tray 4 to bin 1", {0, 4, 2, 0, 0, 0, nullptr, 1, 0, XL_ABSENT, XL_ABSENT},
       {"Orientation", "MediaSource", "MediaSize", "MediaDestination", "SimplexPageMode"}},
      {"duplex back side, no source", {0, -1, 0, 0, 0, 0, nullptr, XL_ABSENT, XL_ABSENT, 1, 1},
       {"Orientation", "MediaSize", "DuplexPageMode", "DuplexPageSide"}},
      {"a side without a duplex mode is not written", {0, 1, 0, 0, 0, 0, "", XL_ABSENT, XL_ABSENT, XL_ABSENT, 1},
       {"Orientation", "MediaSource", "MediaSize"}},
      {"custom size and a media type",
       {0, 1, XL_CUSTOM_SIZE, 100.5f, 200.0f, ::xl::eMillimeter, "Plain", 0, 0, XL_ABSENT, XL_ABSENT},
       {"Orientation", "MediaSource", "CustomMediaSize", "CustomMediaSizeUnits", "MediaType",
        "MediaDestination", "SimplexPageMode"}},
  };
  for (const Case& c : cases) {
    // The page under test replaces the wrapper's page.
    ASSERT_EQ(xl_EndPage(pdev(), 1), 0);
    ASSERT_EQ(xl_BeginPage(pdev(), &c.page), 0);
    auto stream = DecodeAsPage();
    const Operator& page = stream.ops().Get("BeginPage", 1);
    std::vector<std::string> names;
    for (const auto& a : page.attributes) names.emplace_back(a.name);
    EXPECT_THAT(names, ElementsAreArray(c.attrs)) << c.what;
    if (page.Has("CustomMediaSize")) {
      EXPECT_THAT(page.Attr("CustomMediaSize").Reals(), ElementsAre(100.5, 200.0));
      EXPECT_EQ(page.Text("MediaType"), "Plain");
    }
  }
}

// A sheet the model gives no MediaSize code for goes by its size in
// millimetres, exactly as the caller gave it in 0.1 mm; a model paper goes
// by its code.
TEST_F(PclXlEmittersTest, ASheetWithoutAModelSizeGoesByItsMillimetres) {
  // Sizes are in tenths of a millimetre, so 2500 x 3000 must be written as 250.0 x 300.0 mm and
  // 901 as 90.1.
  const std::pair<DWORD, DWORD> sizes[] = {{2500, 3000}, {1500, 2000}, {2159, 2794}, {901, 4318}};
  ASSERT_EQ(EmitBeginPage(pdev()), 1);
  ASSERT_EQ(EmitEndPage(pdev()), 1);
  // Once the record is released, each sheet is described only by the width and length set below.
  ReleasePaperRecord(&pdev()->sheetPaper);
  for (auto [width, length] : sizes) {
    pdev()->sheetPaper.ulWidth = TenthsMmToUnits(width);
    pdev()->sheetPaper.ulLength = TenthsMmToUnits(length);
    ASSERT_EQ(EmitBeginPage(pdev()), 1);
    ASSERT_EQ(EmitEndPage(pdev()), 1);
  }
  auto stream = DecodeAsPage(false);
  auto pages = stream.Pages();
  // One page in the model's default paper, then one page per size.
  ASSERT_EQ(pages.size(), 1 + std::size(sizes));
  EXPECT_EQ(pages[0].begin->Enum("MediaSize"), 0) << "the sample model's default paper, letter";
  for (size_t i = 0; i < std::size(sizes); ++i) {
    const auto [width, length] = sizes[i];
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(length));
    const Operator& begin = *pages[i + 1].begin;
    EXPECT_FALSE(begin.Has("MediaSize"));
    EXPECT_EQ(begin.Enum("CustomMediaSizeUnits"), ::xl::eMillimeter);
    // The expected value is the float quotient widened to double, so the stream must carry the
    // same single-precision value, not a rounded decimal.
    EXPECT_THAT(begin.Attr("CustomMediaSize").Reals(),
                ElementsAre(double(FLOAT(width) / 10.0f), double(FLOAT(length) / 10.0f)));
  }
}

TEST_F(PclXlEmittersTest, EndPageWritesOneCopyWhereThePrinterMakesNoneOrTheJobIsASample) {
  struct Case {
    const char* what;
    std::vector<std::pair<ITEMID, LONG>> items;
    int64_t copies;
  };
  const Case cases[] = {
      {"plain job", {}, 3},
      {"sample job", {{413, 3}}, 1},
      {"stapled", {{407, 2}}, 1},
      {"slip sheets from tray 4 on transparencies", {{273, 1}, {264, 4}, {267, 3}}, 1},
      {"slip sheets on plain paper", {{273, 1}, {264, 4}, {267, 0}}, 3},
  };
  // Each case asks EndPage for 3 copies and checks the PageCopies that comes out for the settings
  // of that case.
  for (const Case& c : cases) {
    for (auto [id, v] : c.items) SetSetting(pdev(), id, v);
    ASSERT_EQ(xl_EndPage(pdev(), 3), 0);
    const XLPAGEINFO next = {0, -1, 2, 0, 0, 0, nullptr, XL_ABSENT, XL_ABSENT, XL_ABSENT, XL_ABSENT};
    // A following page is begun after each EndPage before the stream is decoded.
    ASSERT_EQ(xl_BeginPage(pdev(), &next), 0);
    EXPECT_EQ(DecodeAsPage().ops().Get("EndPage").Int("PageCopies"), c.copies) << c.what;
  }
}

TEST_F(PclXlCommentsTest, TimingTraceFollowsTheDebugSettingAndPageCommentsStay) {
  // The setting is tried at 0 and at 1. At 1 only the colour and status comments remain, and both
  // timing comments go.
  for (LONG noComments : {0, 1}) {
    SetSetting(pdev(), 451, noComments);
    // With no text the timing comment is a date and time stamp. With text it is an elapsed time in
    // ms followed by the text, as the patterns below require.
    ASSERT_EQ(xl_TimingComment(pdev(), nullptr), 0);
    ASSERT_EQ(xl_TimingComment(pdev(), "BeginPage"), 0);
    ASSERT_EQ(xl_ColorComment(pdev(), 3), 0);
    ASSERT_EQ(xl_StatusComment(pdev(), 0x105), 0);
    std::vector<std::string> texts;
    auto stream = DecodeAsPage();
    for (const Operator* op : stream.ops().FindAll("Comment")) texts.push_back(op->Text("CommentData"));
    if (noComments) {
      // Colour 3 is written as QZPC=03, and status 0x105 is written as QZSR=05.
      EXPECT_THAT(texts, ElementsAre("QZPC=03", "QZSR=05"));
    } else {
      ASSERT_EQ(texts.size(), 4u);
      EXPECT_THAT(texts[0], ::testing::MatchesRegex(R"(\[[0-9]{4}/[0-9]{2}/[0-9]{2},[0-9]{2}:[0-9]{2}:[0-9]{2}\])"));
      EXPECT_THAT(texts[1], ::testing::MatchesRegex(R"(\[[0-9]+ms\]BeginPage)"));
      EXPECT_THAT(std::vector(texts.begin() + 2, texts.end()), ElementsAre("QZPC=03", "QZSR=05"));
    }
  }
  SetSetting(pdev(), 1063, 1);
  // With this setting at 1, the same colour 3 is written as QZPC=01.
  ASSERT_EQ(xl_ColorComment(pdev(), 3), 0);
  EXPECT_EQ(DecodeAsPage().ops().Get("Comment").Text("CommentData"), "QZPC=01");
}

// A write that fails part-way: the emitter reports it, the cache keeps the
// old state, and nothing more reaches the output.
TEST_F(PclXlFailureTest, AFailedWriteStopsTheOutputAndKeepsTheCache) {
  ASSERT_EQ(xl_SetBrushGray(pdev(), 1), 0);
  // The pattern is twice the spool buffer's capacity, so it cannot go out in a single buffered
  // write.
  const std::vector<BYTE> pattern(2 * SPOOLBUF_CAPACITY, 0x5A);
  XLPATTERN big{};
  big.colorSpace = ::xl::eGray;
  big.width = 256;
  big.height = 32;
  big.destWidth = big.destHeight = 32;
  big.patternId = 7;
  big.padBytes = 1;
  big.dataLength = DWORD(pattern.size());
  big.data = pattern.data();
  // The buffered bytes and the first part of the pattern go out; the write
  // that carries the rest fails.
  pxl::spooler::SetWriteLimit(SPOOLBUF_CAPACITY, false);
  // The define fails as a whole, and the brush cache does not switch to the pattern that was never
  // fully sent.
  EXPECT_EQ(xl_DefineBrushPattern(pdev(), &big), -1);
  EXPECT_TRUE(PdevWriteFailed(pdev()));
  EXPECT_NE(pdev()->gs.brush.kind, GS_SOURCE_PATTERN);
  pxl::spooler::ClearWriteLimit();
  // The write limit is cleared, yet each later call still returns -1: once the output has failed,
  // every later emitter fails too.
  EXPECT_EQ(xl_SetFillMode(pdev(), 1), -1);
  EXPECT_EQ(xl_Rectangle(pdev(), 0, 0, 10, 10), -1);
  EXPECT_EQ(xl_PutByte(pdev(), 0x42), -1);
  // The fill mode keeps its page-start 0, because the failed call did not update the cache.
  EXPECT_EQ(pdev()->gs.fillMode, 0);
  std::vector<uint8_t> written = Bytes();
  // At most the bytes that went out before the failing write remain, and no byte from the later
  // calls is among them.
  EXPECT_LE(written.size(), SPOOLBUF_CAPACITY);
  EXPECT_EQ(std::count(written.begin(), written.end(), 0x42), 0);
}

}  // namespace
}  // namespace rendertest
