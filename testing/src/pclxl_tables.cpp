/*
 * Holds the static protocol tables the test reader consults. A single attribute list, written once
 * as an X-macro, expands into both an id enum and the kAttributes rows, and the operator table
 * names its attributes through that enum. Lookups by numeric code go through 256-slot pointer
 * indexes built on first use, while lookups by name scan the tables linearly. OutsideClassOpName
 * names codes that have no operator row, and GroupName gives display text for operator groups.
 * Every returned pointer or view refers to static storage and stays valid for the whole run.
 */
#include "pclxl_tables.h"

#include <array>

namespace pxltest::pclxl::tables {
namespace {

// Each helper pairs one shape with one element type, and the results combine with | into the set
// of encodings an attribute accepts. For example, kUB | kR32 lets GrayLevel be a single ubyte or a
// single real32.
constexpr TypeSet S(ElementType e) { return Type(Shape::kScalar, e); }
constexpr TypeSet A(ElementType e) { return Type(Shape::kArray, e); }
constexpr TypeSet XY(ElementType e) { return Type(Shape::kXy, e); }
constexpr TypeSet BOX(ElementType e) { return Type(Shape::kBox, e); }

using E = ElementType;
// The suffix gives the shape: none for a scalar, A for an array, XY for a pair.
constexpr TypeSet kUB = S(E::kUByte), kU16 = S(E::kUInt16), kU32 = S(E::kUInt32),
                  kS16 = S(E::kSInt16), kR32 = S(E::kReal32);
constexpr TypeSet kUBA = A(E::kUByte), kU16A = A(E::kUInt16), kS16A = A(E::kSInt16),
                  kR32A = A(E::kReal32);
constexpr TypeSet kUBXY = XY(E::kUByte), kU16XY = XY(E::kUInt16), kS16XY = XY(E::kSInt16),
                  kR32XY = XY(E::kReal32);
// Point-like pairs accept ubyte, uint16 or sint16 elements but not real32, so a real32 pair given
// as Point or EndPoint falls outside this set.
constexpr TypeSet kPointXY = kUBXY | kU16XY | kS16XY;
// Boxes likewise allow only the three integer element types; DestinationBox below narrows this to
// uint16 boxes.
constexpr TypeSet kBox = BOX(E::kUByte) | BOX(E::kUInt16) | BOX(E::kSInt16);
// Used by FontName, StreamName, TextData, CommentData and PCLSelectFont, which all take ubyte or
// uint16 arrays.
constexpr TypeSet kName = kUBA | kU16A;
// Adds sint16 arrays to the name set; LineDashStyle and both spacing attributes use it.
constexpr TypeSet kSpacing = kUBA | kU16A | kS16A;
// The VUAttr rows accept any unsigned scalar width from one to four bytes.
constexpr TypeSet kVendorValue = kUB | kU16 | kU32;

// X(name, id, types, nonstandard types, class 3.0 only)
#define PXL_ATTRIBUTES(X)                                      \
  X(PaletteDepth, 0x02, kUB, 0, false)                         \
  X(ColorSpace, 0x03, kUB, 0, false)                           \
  X(NullBrush, 0x04, kUB, 0, false)                            \
  X(NullPen, 0x05, kUB, 0, false)                              \
  X(PaletteData, 0x06, kUBA, 0, false)                         \
  X(PatternSelectID, 0x08, kS16, 0, false)                     \
  X(GrayLevel, 0x09, kUB | kR32, 0, false)                     \
  X(Lightness, 0x0A, kAnyType, 0, false)                       \
  X(RGBColor, 0x0B, kUBA | kR32A, 0, false)                    \
  X(PatternOrigin, 0x0C, kS16XY, 0, false)                     \
  X(NewDestinationSize, 0x0D, kU16XY, 0, false)                \
  X(PrimaryArray, 0x0E, kUBA, 0, false)                        \
  X(PrimaryDepth, 0x0F, kUB, 0, false)                         \
  X(Saturation, 0x10, kAnyType, 0, false)                      \
  X(ColorimetricColorSpace, 0x11, kAnyType, 0, false)          \
  X(XYChromaticities, 0x12, kR32A, 0, false)                   \
  X(WhiteReferencePoint, 0x13, kR32A, 0, false)                \
  X(CRGBMinMax, 0x14, kR32A, 0, false)                         \
  X(GammaGain, 0x15, kR32A, 0, false)                          \
  X(AllObjectTypes, 0x1D, kUB, 0, true)                        \
  X(TextObjects, 0x1E, kUB, 0, true)                           \
  X(VectorObjects, 0x1F, kUB, 0, true)                         \
  X(RasterObjects, 0x20, kUB, 0, true)                         \
  X(DeviceMatrix, 0x21, kUB, 0, false)                         \
  X(DitherMatrixDataType, 0x22, kUB, 0, false)                 \
  X(DitherOrigin, 0x23, kPointXY, 0, false)                    \
  X(MediaDestination, 0x24, kUB, 0, false)                     \
  X(MediaSize, 0x25, kUB | kUBA, 0, false)                     \
  X(MediaSource, 0x26, kUB, 0, false)                          \
  X(MediaType, 0x27, kUBA, 0, false)                           \
  X(Orientation, 0x28, kUB, 0, false)                          \
  X(PageAngle, 0x29, kU16 | kS16, 0, false)                    \
  X(PageOrigin, 0x2A, kPointXY, 0, false)                      \
  X(PageScale, 0x2B, kUBXY | kU16XY | kR32XY, 0, false)        \
  X(ROP3, 0x2C, kUB, 0, false)                                 \
  X(TxMode, 0x2D, kUB, 0, false)                               \
  X(CustomMediaSize, 0x2F, kU16XY | kR32XY, 0, false)          \
  X(CustomMediaSizeUnits, 0x30, kUB, 0, false)                 \
  X(PageCopies, 0x31, kU16, 0, false)                          \
  X(DitherMatrixSize, 0x32, kU16XY, 0, false)                  \
  X(DitherMatrixDepth, 0x33, kUB, 0, false)                    \
  X(SimplexPageMode, 0x34, kUB, 0, false)                      \
  X(DuplexPageMode, 0x35, kUB, 0, false)                       \
  X(DuplexPageSide, 0x36, kUB, 0, false)                       \
  X(ArcDirection, 0x41, kUB, 0, false)                         \
  X(BoundingBox, 0x42, kBox, 0, false)                         \
  X(DashOffset, 0x43, kUB | kU16 | kS16, 0, false)             \
  X(EllipseDimension, 0x44, kUBXY | kU16XY, 0, false)          \
  X(EndPoint, 0x45, kPointXY, 0, false)                        \
  X(FillMode, 0x46, kUB, 0, false)                             \
  X(LineCapStyle, 0x47, kUB, 0, false)                         \
  X(LineJoinStyle, 0x48, kUB, 0, false)                        \
  X(MiterLength, 0x49, kUB | kU16, kR32, false)                \
  X(LineDashStyle, 0x4A, kSpacing, 0, false)                   \
  X(PenWidth, 0x4B, kUB | kU16, 0, false)                      \
  X(Point, 0x4C, kPointXY, 0, false)                           \
  X(NumberOfPoints, 0x4D, kUB | kU16, 0, false)                \
  X(SolidLine, 0x4E, kUB, 0, false)                            \
  X(StartPoint, 0x4F, kPointXY, 0, false)                      \
  X(PointType, 0x50, kUB, 0, false)                            \
  X(ControlPoint1, 0x51, kPointXY, 0, false)                   \
  X(ControlPoint2, 0x52, kPointXY, 0, false)                   \
  X(ClipRegion, 0x53, kUB, 0, false)                           \
  X(ClipMode, 0x54, kUB, 0, false)                             \
  X(ColorDepth, 0x62, kUB, 0, false)                           \
  X(BlockHeight, 0x63, kU16, 0, false)                         \
  X(ColorMapping, 0x64, kUB, 0, false)                         \
  X(CompressMode, 0x65, kUB, 0, false)                         \
  X(DestinationBox, 0x66, BOX(E::kUInt16), 0, false)           \
  X(DestinationSize, 0x67, kU16XY, 0, false)                   \
  X(PatternPersistence, 0x68, kUB, 0, false)                   \
  X(PatternDefineID, 0x69, kS16, 0, false)                     \
  X(SourceHeight, 0x6B, kU16, 0, false)                        \
  X(SourceWidth, 0x6C, kU16, 0, false)                         \
  X(StartLine, 0x6D, kU16, 0, false)                           \
  X(PadBytesMultiple, 0x6E, kUB, 0, false)                     \
  X(BlockByteLength, 0x6F, kU32, 0, false)                     \
  X(NumberOfScanLines, 0x73, kU16, 0, false)                   \
  X(ColorTreatment, 0x78, kUB, 0, true)                        \
  X(CommentData, 0x81, kName, 0, false)                        \
  X(DataOrg, 0x82, kUB, 0, false)                              \
  X(Measure, 0x86, kUB, 0, false)                              \
  X(SourceType, 0x88, kUB, 0, false)                           \
  X(UnitsPerMeasure, 0x89, kU16XY | kR32XY, 0, false)          \
  X(StreamName, 0x8B, kName, 0, false)                         \
  X(StreamDataLength, 0x8C, kU32, 0, false)                    \
  X(PCLSelectFont, 0x8D, kName, 0, false)                      \
  X(ErrorReport, 0x8F, kUB, 0, false)                          \
  X(VUExtension, 0x91, kU32, 0, false)                         \
  X(VUDataLength, 0x92, kU32, 0, false)                        \
  X(VUAttr1, 0x93, kVendorValue, 0, false)                     \
  X(VUAttr2, 0x94, kVendorValue, 0, false)                     \
  X(VUAttr3, 0x95, kVendorValue, 0, false)                     \
  X(VUAttr4, 0x96, kVendorValue, 0, false)                     \
  X(VUAttr5, 0x97, kVendorValue, 0, false)                     \
  X(VUAttr6, 0x98, kVendorValue, 0, false)                     \
  X(CharAngle, 0xA1, kU16 | kS16 | kR32, 0, false)             \
  X(CharCode, 0xA2, kUB | kU16, 0, false)                      \
  X(CharDataSize, 0xA3, kU16, kU32, false)                     \
  X(CharScale, 0xA4, kUBXY | kU16XY | kR32XY, 0, false)        \
  X(CharShear, 0xA5, kUBXY | kU16XY | kS16XY | kR32XY, 0, false) \
  X(CharSize, 0xA6, kUB | kU16 | kR32, 0, false)               \
  X(FontHeaderLength, 0xA7, kU16, 0, false)                    \
  X(FontName, 0xA8, kName, 0, false)                           \
  X(FontFormat, 0xA9, kUB, 0, false)                           \
  X(SymbolSet, 0xAA, kU16, 0, false)                           \
  X(TextData, 0xAB, kName, 0, false)                           \
  X(CharSubModeArray, 0xAC, kUBA, 0, false)                    \
  X(WritingMode, 0xAD, kUB, 0, false)                          \
  X(XSpacingData, 0xAF, kSpacing, 0, false)                    \
  X(YSpacingData, 0xB0, kSpacing, 0, false)                    \
  X(CharBoldValue, 0xB1, kR32, 0, false)

namespace a {
// Each row becomes an enumerator whose value is its protocol id, so PaletteDepth equals 0x02. The
// operator table below reaches these names through using namespace a.
#define PXL_ATTR_ENUM(name, id, types, nonstd, class3) name = id,
// The uint8_t base holds every listed id in one byte, and as an unscoped enum it converts
// implicitly to integer types wherever attribute ids are expected.
enum : uint8_t { PXL_ATTRIBUTES(PXL_ATTR_ENUM) };
#undef PXL_ATTR_ENUM
}  // namespace a

// #name stringizes the row name, so each stored name is spelled exactly as in the list, which is
// what FindAttr(string_view) compares against.
#define PXL_ATTR_ROW(name, id, types, nonstd, class3) AttrInfo{id, #name, types, nonstd, class3},
// Expanding the same list for both the enum and this array keeps ids and rows in step: adding one
// X line adds both the enumerator and the row. The rows keep list order.
constexpr AttrInfo kAttributes[] = {PXL_ATTRIBUTES(PXL_ATTR_ROW)};
#undef PXL_ATTR_ROW
#undef PXL_ATTRIBUTES

using enum Where;
using enum Group;
using enum Role;
using enum Data;
using namespace a;

// The table is built once, on the first call, as a function-local static, which C++ initializes
// thread-safely. Each row gives the code, the name, where the operator may appear, its group and
// its role there, its Data kind, and two lists of attribute ids named through the enum above.
// Grouped operators are marked kBegin, kMiddle or kEnd, and ungrouped ones are kAlone.
const std::vector<OpInfo>& OperatorTable() {
  static const std::vector<OpInfo> ops = {
      {0x41, "BeginSession", kOutsideSession, kNoGroup, kAlone, kNoData, {Measure, UnitsPerMeasure}, {ErrorReport}},
      {0x42, "EndSession", kSessionOutsidePage, kNoGroup, kAlone, kNoData, {}, {}},
      {0x43, "BeginPage", kSessionOutsidePage, kNoGroup, kAlone, kNoData, {},
       {Orientation, MediaSource, MediaSize, CustomMediaSize, CustomMediaSizeUnits, SimplexPageMode,
        DuplexPageMode, DuplexPageSide, MediaDestination, MediaType}},
      {0x44, "EndPage", kPage, kNoGroup, kAlone, kNoData, {}, {PageCopies}},
      {0x47, "Comment", kSession, kNoGroup, kAlone, kNoData, {}, {CommentData}},
      {0x48, "OpenDataSource", kSession, kNoGroup, kAlone, kNoData, {SourceType, DataOrg}, {}},
      {0x49, "CloseDataSource", kSession, kNoGroup, kAlone, kNoData, {}, {}},
      {0x4F, "BeginFontHeader", kSession, kFontHeader, kBegin, kNoData, {FontName, FontFormat}, {}},
      {0x50, "ReadFontHeader", kSession, kFontHeader, kMiddle, kAlways, {FontHeaderLength}, {}},
      {0x51, "EndFontHeader", kSession, kFontHeader, kEnd, kNoData, {}, {}},
      {0x52, "BeginChar", kSession, kChar, kBegin, kNoData, {FontName}, {}},
      {0x53, "ReadChar", kSession, kChar, kMiddle, kAlways, {CharCode, CharDataSize}, {}},
      {0x54, "EndChar", kSession, kChar, kEnd, kNoData, {}, {}},
      {0x55, "RemoveFont", kSession, kNoGroup, kAlone, kNoData, {FontName}, {}},
      {0x56, "SetCharAttributes", kPage, kNoGroup, kAlone, kNoData, {WritingMode}, {}},
      {0x5B, "BeginStream", kSession, kStream, kBegin, kNoData, {StreamName}, {}},
      {0x5C, "ReadStream", kSession, kStream, kMiddle, kAlways, {StreamDataLength}, {}},
      {0x5D, "EndStream", kSession, kStream, kEnd, kNoData, {}, {}},
      {0x5E, "ExecStream", kSession, kNoGroup, kAlone, kNoData, {StreamName}, {}},
      {0x5F, "RemoveStream", kSession, kNoGroup, kAlone, kNoData, {StreamName}, {}},
      {0x60, "PopGS", kPage, kNoGroup, kAlone, kNoData, {}, {}},
      {0x61, "PushGS", kPage, kNoGroup, kAlone, kNoData, {}, {}},
      {0x62, "SetClipReplace", kPage, kNoGroup, kAlone, kNoData, {ClipRegion}, {}},
      {0x63, "SetBrushSource", kPage, kNoGroup, kAlone, kNoData, {},
       {RGBColor, GrayLevel, PrimaryArray, PrimaryDepth, NullBrush, PatternSelectID, PatternOrigin,
        NewDestinationSize}},
      {0x64, "SetCharAngle", kPage, kNoGroup, kAlone, kNoData, {CharAngle}, {}},
      {0x65, "SetCharScale", kPage, kNoGroup, kAlone, kNoData, {CharScale}, {}},
      {0x66, "SetCharShear", kPage, kNoGroup, kAlone, kNoData, {CharShear}, {}},
      {0x67, "SetClipIntersect", kPage, kNoGroup, kAlone, kNoData, {ClipRegion}, {}},
      {0x68, "SetClipRectangle", kPage, kNoGroup, kAlone, kNoData, {ClipRegion, BoundingBox}, {}},
      {0x69, "SetClipToPage", kPage, kNoGroup, kAlone, kNoData, {}, {}},
      {0x6A, "SetColorSpace", kPage, kNoGroup, kAlone, kNoData, {},
       {ColorSpace, ColorimetricColorSpace, XYChromaticities, WhiteReferencePoint, CRGBMinMax,
        GammaGain, PaletteDepth, PaletteData}},
      {0x6B, "SetCursor", kPage, kNoGroup, kAlone, kNoData, {Point}, {}},
      {0x6C, "SetCursorRel", kPage, kNoGroup, kAlone, kNoData, {Point}, {}},
      {0x6D, "SetHalftoneMethod", kPage, kNoGroup, kAlone, kWhenGiven, {},
       {DitherOrigin, DeviceMatrix, DitherMatrixDataType, DitherMatrixSize, DitherMatrixDepth}},
      {0x6E, "SetFillMode", kPage, kNoGroup, kAlone, kNoData, {FillMode}, {}},
      {0x6F, "SetFont", kPage, kNoGroup, kAlone, kNoData, {},
       {FontName, CharSize, SymbolSet, PCLSelectFont}},
      {0x70, "SetLineDash", kPage, kNoGroup, kAlone, kNoData, {},
       {LineDashStyle, DashOffset, SolidLine}},
      {0x71, "SetLineCap", kPage, kNoGroup, kAlone, kNoData, {LineCapStyle}, {}},
      {0x72, "SetLineJoin", kPage, kNoGroup, kAlone, kNoData, {LineJoinStyle}, {}},
      {0x73, "SetMiterLimit", kPage, kNoGroup, kAlone, kNoData, {MiterLength}, {}},
      {0x74, "SetPageDefaultCTM", kPage, kNoGroup, kAlone, kNoData, {}, {}},
      {0x75, "SetPageOrigin", kPage, kNoGroup, kAlone, kNoData, {PageOrigin}, {}},
      {0x76, "SetPageRotation", kPage, kNoGroup, kAlone, kNoData, {PageAngle}, {}},
      {0x77, "SetPageScale", kPage, kNoGroup, kAlone, kNoData, {},
       {PageScale, Measure, UnitsPerMeasure}},
      {0x78, "SetPaintTxMode", kPage, kNoGroup, kAlone, kNoData, {TxMode}, {}},
      {0x79, "SetPenSource", kPage, kNoGroup, kAlone, kNoData, {},
       {RGBColor, GrayLevel, PrimaryArray, PrimaryDepth, NullPen, PatternSelectID, PatternOrigin,
        NewDestinationSize}},
      {0x7A, "SetPenWidth", kPage, kNoGroup, kAlone, kNoData, {PenWidth}, {}},
      {0x7B, "SetROP", kPage, kNoGroup, kAlone, kNoData, {ROP3}, {}},
      {0x7C, "SetSourceTxMode", kPage, kNoGroup, kAlone, kNoData, {TxMode}, {}},
      {0x7D, "SetCharBoldValue", kPage, kNoGroup, kAlone, kNoData, {CharBoldValue}, {}},
      {0x7F, "SetClipMode", kPage, kNoGroup, kAlone, kNoData, {ClipMode}, {}},
      {0x80, "SetPathToClip", kPage, kNoGroup, kAlone, kNoData, {}, {}},
      {0x81, "SetCharSubMode", kPage, kNoGroup, kAlone, kNoData, {CharSubModeArray}, {}},
      {0x84, "CloseSubPath", kPage, kNoGroup, kAlone, kNoData, {}, {}},
      {0x85, "NewPath", kPage, kNoGroup, kAlone, kNoData, {}, {}},
      {0x86, "PaintPath", kPage, kNoGroup, kAlone, kNoData, {}, {}},
      {0x91, "ArcPath", kPage, kNoGroup, kAlone, kNoData, {BoundingBox, StartPoint, EndPoint}, {ArcDirection}},
      {0x93, "BezierPath", kPage, kNoGroup, kAlone, kWhenGiven, {},
       {NumberOfPoints, PointType, ControlPoint1, ControlPoint2, EndPoint}},
      {0x95, "BezierRelPath", kPage, kNoGroup, kAlone, kWhenGiven, {},
       {NumberOfPoints, PointType, ControlPoint1, ControlPoint2, EndPoint}},
      {0x96, "Chord", kPage, kNoGroup, kAlone, kNoData, {BoundingBox, StartPoint, EndPoint}, {}},
      {0x97, "ChordPath", kPage, kNoGroup, kAlone, kNoData, {BoundingBox, StartPoint, EndPoint}, {}},
      {0x98, "Ellipse", kPage, kNoGroup, kAlone, kNoData, {BoundingBox}, {}},
      {0x99, "EllipsePath", kPage, kNoGroup, kAlone, kNoData, {BoundingBox}, {}},
      {0x9B, "LinePath", kPage, kNoGroup, kAlone, kWhenGiven, {}, {EndPoint, NumberOfPoints, PointType}},
      {0x9D, "LineRelPath", kPage, kNoGroup, kAlone, kWhenGiven, {}, {EndPoint, NumberOfPoints, PointType}},
      {0x9E, "Pie", kPage, kNoGroup, kAlone, kNoData, {BoundingBox, StartPoint, EndPoint}, {}},
      {0x9F, "PiePath", kPage, kNoGroup, kAlone, kNoData, {BoundingBox, StartPoint, EndPoint}, {}},
      {0xA0, "Rectangle", kPage, kNoGroup, kAlone, kNoData, {BoundingBox}, {}},
      {0xA1, "RectanglePath", kPage, kNoGroup, kAlone, kNoData, {BoundingBox}, {}},
      {0xA2, "RoundRectangle", kPage, kNoGroup, kAlone, kNoData, {BoundingBox, EllipseDimension}, {}},
      {0xA3, "RoundRectanglePath", kPage, kNoGroup, kAlone, kNoData, {BoundingBox, EllipseDimension}, {}},
      {0xA8, "Text", kPage, kNoGroup, kAlone, kNoData, {TextData}, {XSpacingData, YSpacingData}},
      {0xA9, "TextPath", kPage, kNoGroup, kAlone, kNoData, {TextData}, {XSpacingData, YSpacingData}},
      {0xB0, "BeginImage", kPage, kImage, kBegin, kNoData,
       {ColorMapping, ColorDepth, SourceWidth, SourceHeight, DestinationSize}, {}},
      {0xB1, "ReadImage", kPage, kImage, kMiddle, kAlways, {StartLine, BlockHeight, CompressMode},
       {PadBytesMultiple, BlockByteLength}},
      {0xB2, "EndImage", kPage, kImage, kEnd, kNoData, {}, {}},
      {0xB3, "BeginRastPattern", kPage, kRastPattern, kBegin, kNoData,
       {ColorMapping, ColorDepth, SourceWidth, SourceHeight, DestinationSize, PatternDefineID,
        PatternPersistence},
       {}},
      {0xB4, "ReadRastPattern", kPage, kRastPattern, kMiddle, kAlways,
       {StartLine, BlockHeight, CompressMode}, {PadBytesMultiple, BlockByteLength}},
      {0xB5, "EndRastPattern", kPage, kRastPattern, kEnd, kNoData, {}, {}},
      {0xB6, "BeginScan", kPage, kScan, kBegin, kNoData, {}, {}},
      {0xB8, "EndScan", kPage, kScan, kEnd, kNoData, {}, {}},
      {0xB9, "ScanLineRel", kPage, kScan, kMiddle, kAlways, {}, {NumberOfScanLines}},
      {0xBF, "PassThrough", kPage, kNoGroup, kAlone, kAlways, {}, {}},
  };
  // The vector is const and is never rebuilt, so references and element pointers taken by FindOp
  // stay valid.
  return ops;
}

// Pairs a code with a display name for the kOutsideClassOps list.
struct NamedCode {
  uint8_t code;
  std::string_view name;
};
// None of these codes has a row in OperatorTable, so FindOp returns nullptr for them while
// OutsideClassOpName still gives their names.
constexpr NamedCode kOutsideClassOps[] = {
    {0x46, "VendorUnique"},          {0x57, "SetDefaultGS"},
    {0x58, "SetColorTreatment"},     {0x7E, "SetNeutralAxis"},
    {0x82, "BeginUserDefinedLineCap"}, {0x83, "EndUserDefinedLineCap"},
    {0x92, "SetColorTrapping"},      {0x94, "SetAdaptiveHalftoning"},
};

// Index by code for the lookups the reader makes per token.
template <typename T, size_t N>
struct ByCode {
  // The {} value-initializes every pointer to nullptr, so any code without a row reads back as
  // null, meaning unknown.
  std::array<const T*, N> slot{};
};

}  // namespace

// An immediately invoked lambda builds the index once, storing each row's address at its id. An id
// with no row, such as 0x07, hits a null slot. If two rows shared an id, the later row would
// overwrite the earlier one.
const AttrInfo* FindAttr(uint16_t id) {
  static const ByCode<AttrInfo, 256> index = [] {
    ByCode<AttrInfo, 256> idx;
    // Binding by reference makes &a point into the static kAttributes array rather than into a
    // loop copy.
    for (const AttrInfo& a : kAttributes) idx.slot[a.id] = &a;
    return idx;
  }();
  // The check is needed because the parameter is 16 bits wide while the index has 256 slots; id
  // 0x0100 returns nullptr instead of reading past the array.
  return id < 256 ? index.slot[id] : nullptr;
}

// Scans kAttributes in list order and compares whole names exactly and case-sensitively, so
// "RGBColor" matches but "rgbcolor" does not. Unknown names give nullptr.
const AttrInfo* FindAttr(std::string_view name) {
  for (const AttrInfo& a : kAttributes) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

// Follows the same scheme as the attribute index, but filling the index calls OperatorTable(), so
// the first FindOp also builds the vector. Pointers refer into that static vector.
const OpInfo* FindOp(uint8_t code) {
  static const ByCode<OpInfo, 256> index = [] {
    ByCode<OpInfo, 256> idx;
    for (const OpInfo& o : OperatorTable()) idx.slot[o.code] = &o;
    return idx;
  }();
  // A uint8_t code is always below 256, so no bounds check is needed. Codes without a row, such as
  // 0x45 or any kOutsideClassOps code, return nullptr.
  return index.slot[code];
}

// Scans by exact, case-sensitive name, building the table first if it does not exist yet. This
// costs one comparison per row, unlike the indexed code lookup.
const OpInfo* FindOp(std::string_view name) {
  for (const OpInfo& o : OperatorTable()) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

// For example, 0x57 gives "SetDefaultGS", while 0x41 gives an empty view because BeginSession has
// a row in OperatorTable and not in this list.
std::string_view OutsideClassOpName(uint8_t code) {
  for (const NamedCode& n : kOutsideClassOps) {
    if (n.code == code) return n.name;
  }
  return {};
}

// The returned views refer to string literals, so they never dangle.
std::string_view GroupName(Group g) {
  switch (g) {
    case kImage: return "image";
    case kRastPattern: return "raster pattern";
    case kFontHeader: return "font header";
    case kChar: return "character";
    case kScan: return "scan";
    case kStream: return "stream";
    case kNoGroup: break;
  }
  // This is reached for kNoGroup and for any value outside the named cases, so an empty result
  // means the operator belongs to no named group.
  return "";
}

}  // namespace pxltest::pclxl::tables
