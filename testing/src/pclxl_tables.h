// The reader's own tables of PCL XL codes: data types, attributes with the
// types they take, operators with where they may stand, which group they
// belong to, whether embedded data follows, and the attributes they accept.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "testing/pclxl_decoder.h"

namespace pxltest::pclxl::tables {

// A set of data types: bit (shape * 8 + element type).
using TypeSet = uint32_t;
constexpr TypeSet Type(Shape s, ElementType e) {
  return TypeSet{1} << (static_cast<unsigned>(s) * 8 + static_cast<unsigned>(e));
}
constexpr TypeSet kAnyType = 0xFFFFFFFFu;

struct AttrInfo {
  uint8_t id;
  std::string_view name;
  TypeSet types;
  TypeSet nonstandard_types;  // sent by this system, noted but accepted
  bool class3;                // belongs to protocol class 3.0 only
};

enum class Where : uint8_t {
  kOutsideSession,      // BeginSession
  kSessionOutsidePage,  // EndSession, BeginPage
  kPage,                // EndPage and the drawing and state operators
  kSession,             // anywhere in a session
};
enum class Group : uint8_t { kNoGroup, kImage, kRastPattern, kFontHeader, kChar, kScan, kStream };
enum class Role : uint8_t { kAlone, kBegin, kMiddle, kEnd };
enum class Data : uint8_t {
  kNoData,
  kAlways,     // embedded data always follows
  kWhenGiven,  // follows when the attributes that describe it are given
};

struct OpInfo {
  uint8_t code;
  std::string_view name;
  Where where;
  Group group;
  Role role;
  Data data;
  std::vector<uint8_t> required;
  std::vector<uint8_t> optional;
};

const AttrInfo* FindAttr(uint16_t id);
const AttrInfo* FindAttr(std::string_view name);
const OpInfo* FindOp(uint8_t code);
const OpInfo* FindOp(std::string_view name);
// Name of an operator assigned outside class 2.0/2.1, or empty.
std::string_view OutsideClassOpName(uint8_t code);
std::string_view GroupName(Group g);

// Attribute ids used by the reader's own rules.
namespace attr {
enum : uint8_t {
  kColorSpace = 0x03,
  kRGBColor = 0x0B,
  kNewDestinationSize = 0x0D,
  kDeviceMatrix = 0x21,
  kDitherMatrixDataType = 0x22,
  kDitherMatrixSize = 0x32,
  kDitherMatrixDepth = 0x33,
  kEndPoint = 0x45,
  kNumberOfPoints = 0x4D,
  kPointType = 0x50,
  kControlPoint1 = 0x51,
  kControlPoint2 = 0x52,
  kColorDepth = 0x62,
  kBlockHeight = 0x63,
  kColorMapping = 0x64,
  kCompressMode = 0x65,
  kDestinationSize = 0x67,
  kSourceHeight = 0x6B,
  kSourceWidth = 0x6C,
  kStartLine = 0x6D,
  kPadBytesMultiple = 0x6E,
  kDataOrg = 0x82,
  kUnitsPerMeasure = 0x89,
  kStreamDataLength = 0x8C,
  kCharDataSize = 0xA3,
  kFontHeaderLength = 0xA7,
  kFontName = 0xA8,
  kTextData = 0xAB,
  kXSpacingData = 0xAF,
  kYSpacingData = 0xB0,
};
}  // namespace attr

}  // namespace pxltest::pclxl::tables
