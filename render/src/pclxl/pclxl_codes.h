// Byte values of the PCL XL stream this driver writes (protocol class 2.0,
// little-endian binding): data-type tags, attribute ids, operators and the
// enumeration values the emitters use.
#pragma once

#include "win/base.h"

namespace xl {

// Data-type tags.
enum Tag : BYTE {
  // Single values sit in the 0xC0 row, x-y pairs in the 0xD0 row and boxes in the 0xE0 row, with
  // arrays at 0xC8 on; the low digit names the element type the same way in each: ubyte 0, uint16
  // 1, sint16 3, real32 5.
  kUByte = 0xC0,
  kUInt16 = 0xC1,
  kUInt32 = 0xC2,
  kSInt16 = 0xC3,
  kReal32 = 0xC5,
  kUByteArray = 0xC8,
  kUInt16Array = 0xC9,
  kSInt16Array = 0xCB,
  kUByteXy = 0xD0,
  kUInt16Xy = 0xD1,
  kSInt16Xy = 0xD3,
  kReal32Xy = 0xD5,
  kUByteBox = 0xE0,
  kSInt16Box = 0xE3,
  // These tags precede an attribute id of one or two bytes; every id in Attr is below 256, so each
  // one fits the one-byte form.
  kAttrUByte = 0xF8,
  kAttrUInt16 = 0xF9,
  kDataLength = 0xFA,      // four-byte length, then the data
  kDataLengthByte = 0xFB,  // one-byte length, then the data
};

// Attribute ids.
enum Attr : WORD {
  // In the stream an attribute follows its value and the operator follows its attributes, which is
  // the order the emitters chain them in.
  kPaletteDepth = 2,
  kColorSpace = 3,
  kNullBrush = 4,
  kNullPen = 5,
  kPaletteData = 6,
  kPatternSelectID = 8,
  kGrayLevel = 9,
  kRGBColor = 11,
  kPatternOrigin = 12,
  kNewDestinationSize = 13,
  kMediaDestination = 36,
  kMediaSize = 37,
  kMediaSource = 38,
  kMediaType = 39,
  kOrientation = 40,
  kPageAngle = 41,
  kPageOrigin = 42,
  kPageScale = 43,
  kROP3 = 44,
  kTxMode = 45,
  kCustomMediaSize = 47,
  kCustomMediaSizeUnits = 48,
  kPageCopies = 49,
  kSimplexPageMode = 52,
  kDuplexPageMode = 53,
  kDuplexPageSide = 54,
  kBoundingBox = 66,
  kDashOffset = 67,
  kEndPoint = 69,
  kFillMode = 70,
  kLineCapStyle = 71,
  kLineJoinStyle = 72,
  kMiterLength = 73,
  kLineDashStyle = 74,
  kPenWidth = 75,
  kPoint = 76,
  kNumberOfPoints = 77,
  kSolidLine = 78,
  kPointType = 80,
  kClipRegion = 83,
  kClipMode = 84,
  kColorDepth = 98,
  kBlockHeight = 99,
  kColorMapping = 100,
  kCompressMode = 101,
  kDestinationSize = 103,
  kPatternPersistence = 104,
  kPatternDefineID = 105,
  kSourceHeight = 107,
  kSourceWidth = 108,
  kStartLine = 109,
  kPadBytesMultiple = 110,
  kCommentData = 129,
  kDataOrg = 130,
  kMeasure = 134,
  kSourceType = 136,
  kUnitsPerMeasure = 137,
  kErrorReport = 143,
  kCharAngle = 161,
  kCharCode = 162,
  kCharDataSize = 163,
  kCharScale = 164,
  kCharShear = 165,
  kCharSize = 166,
  kFontHeaderLength = 167,
  kFontName = 168,
  kFontFormat = 169,
  kSymbolSet = 170,
  kTextData = 171,
  kCharSubModeArray = 172,
  kWritingMode = 173,
  kXSpacingData = 175,
  kYSpacingData = 176,
  kCharBoldValue = 177,
};

// Operators.
enum Op : BYTE {
  // kBeginSession and kEndSession bracket the pages, and each page lies between kBeginPage and
  // kEndPage.
  kBeginSession = 0x41,
  kEndSession = 0x42,
  kBeginPage = 0x43,
  kEndPage = 0x44,
  kComment = 0x47,
  kOpenDataSource = 0x48,
  kCloseDataSource = 0x49,
  kBeginFontHeader = 0x4F,
  kReadFontHeader = 0x50,
  kEndFontHeader = 0x51,
  kBeginChar = 0x52,
  kReadChar = 0x53,
  kEndChar = 0x54,
  kRemoveFont = 0x55,
  kSetCharAttributes = 0x56,
  // kPushGS and kPopGS save and restore the printer's graphics state in pairs.
  kPopGS = 0x60,
  kPushGS = 0x61,
  kSetClipReplace = 0x62,
  kSetBrushSource = 0x63,
  kSetCharAngle = 0x64,
  kSetCharScale = 0x65,
  kSetCharShear = 0x66,
  kSetClipRectangle = 0x68,
  kSetClipToPage = 0x69,
  kSetColorSpace = 0x6A,
  kSetCursor = 0x6B,
  kSetCursorRel = 0x6C,
  kSetFillMode = 0x6E,
  kSetFont = 0x6F,
  kSetLineDash = 0x70,
  kSetLineCap = 0x71,
  kSetLineJoin = 0x72,
  kSetMiterLimit = 0x73,
  kSetPageDefaultCTM = 0x74,
  // xl_PushTransform writes origin, rotation and scale in this order, and xl_PopTransform undoes
  // them in reverse.
  kSetPageOrigin = 0x75,
  kSetPageRotation = 0x76,
  kSetPageScale = 0x77,
  kSetPaintTxMode = 0x78,  // the pattern transfer mode
  kSetPenSource = 0x79,
  kSetPenWidth = 0x7A,
  kSetROP = 0x7B,
  kSetSourceTxMode = 0x7C,
  kSetCharBoldValue = 0x7D,
  kSetClipMode = 0x7F,
  kSetCharSubMode = 0x81,
  kCloseSubPath = 0x84,
  kNewPath = 0x85,
  kPaintPath = 0x86,
  kBezierPath = 0x93,
  kEllipse = 0x98,
  kLinePath = 0x9B,
  kRectangle = 0xA0,
  kRectanglePath = 0xA1,
  kText = 0xA8,
  // Image and raster pattern data go out as a Begin operator, one or more Read operators and an
  // End operator.
  kBeginImage = 0xB0,
  kReadImage = 0xB1,
  kEndImage = 0xB2,
  kBeginRastPattern = 0xB3,
  kReadRastPattern = 0xB4,
  kEndRastPattern = 0xB5,
};

// Enumeration values.
inline constexpr BYTE eGray = 1;
inline constexpr BYTE eRGB = 2;
// eUByte, eSByte, eUInt16 and eSInt16 are the point types xl_PackPoints chooses for a run,
// preferring the byte types.
inline constexpr BYTE eUByte = 0;
inline constexpr BYTE eSByte = 1;
inline constexpr BYTE eUInt16 = 2;
inline constexpr BYTE eSInt16 = 3;
// Values for measure attributes such as kMeasure.
inline constexpr BYTE eInch = 0;
inline constexpr BYTE eMillimeter = 1;
inline constexpr BYTE ePortraitOrientation = 0;
// Matches the little-endian binding named above.
inline constexpr BYTE eBinaryLowByteFirst = 1;
inline constexpr BYTE eDefaultSource = 0;

}  // namespace xl
