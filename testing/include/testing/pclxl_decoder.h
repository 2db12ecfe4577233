// A strict PCL XL reader for tests: it turns a job's bytes into PJL lines, the
// stream header and a list of operators with typed attributes, and refuses
// what a printer would refuse (bad tags and values, wrong embedded data,
// operators out of place, missing attributes, a session left open).
//
//   pxltest::pclxl::Job job = pxltest::pclxl::DecodeJob(bytes);
//   EXPECT_EQ(job.header.Set("RESOLUTION"), "600");
//   const auto& page = job.xl.ops().Get("BeginPage");
//   EXPECT_EQ(page.Enum("Orientation"), 0);
//   EXPECT_EQ(page.Attr("CustomMediaSize").ToString(), "real32_xy(8.5,11)");
//   EXPECT_EQ(job.xl.ops().Count("EndPage"), 3u) << job.xl.Dump();
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testing/pjl_reader.h"

namespace pxltest::pclxl {

enum class ElementType : uint8_t { kUByte, kUInt16, kUInt32, kSInt16, kSInt32, kReal32 };
enum class Shape : uint8_t { kScalar, kArray, kXy, kBox };

// One typed value of the stream: a scalar, an array, an xy pair or a box.
class Value {
 public:
  Value() = default;
  Value(ElementType type, Shape shape, std::vector<double> elements)
      : type_(type), shape_(shape), elements_(std::move(elements)) {}

  ElementType element_type() const { return type_; }
  Shape shape() const { return shape_; }
  size_t size() const { return elements_.size(); }
  bool is_integer() const { return type_ != ElementType::kReal32; }

  // Element i; Int fails (std::logic_error) on a real32 value.
  int64_t Int(size_t i = 0) const;
  double Real(size_t i = 0) const;
  std::vector<int64_t> Ints() const;
  std::vector<double> Reals() const { return elements_; }
  // The elements of an integer array as characters (bytes for ubyte, low
  // byte of each element otherwise), for names and comment texts.
  std::string Text() const;

  std::string TypeName() const;  // "uint16_xy"
  std::string ToString() const;  // "uint16_xy(600,600)"; arrays "ubyte_array[3](1,2,3)"

 private:
  ElementType type_ = ElementType::kUByte;
  Shape shape_ = Shape::kScalar;
  std::vector<double> elements_;
};

struct Attribute {
  std::string_view name;
  uint16_t id = 0;
  Value value;
  size_t offset = 0;  // of the value's tag
};

struct Point {
  int64_t x = 0;
  int64_t y = 0;
  bool operator==(const Point&) const = default;
};

class Operator {
 public:
  std::string_view name;
  uint8_t code = 0;
  size_t offset = 0;  // of the operator tag
  // In stream order; an attribute given twice keeps its first place and
  // the later value, as a printer reads it.
  std::vector<Attribute> attributes;
  // The embedded data that follows the operator (several blocks joined).
  std::optional<std::vector<uint8_t>> data;
  // Points carried in the embedded data of a path operator, decoded by its
  // PointType and the data source's byte order.
  std::vector<Point> points;

  bool Has(std::string_view attr) const { return Find(attr) != nullptr; }
  const Value* Find(std::string_view attr) const;
  // The accessors below throw std::out_of_range naming the operator when the
  // attribute is absent, std::logic_error when it has another shape.
  const Value& Attr(std::string_view attr) const;
  int64_t Enum(std::string_view attr) const;  // a ubyte scalar
  int64_t Int(std::string_view attr) const;   // an integer scalar
  double Real(std::string_view attr) const;   // any scalar
  std::vector<int64_t> Ints(std::string_view attr) const;
  std::string Text(std::string_view attr) const;

  std::string Dump() const;

 private:
  const Value& Scalar(std::string_view attr) const;
};

// A view over a run of decoded operators.
class Operators {
 public:
  Operators() = default;
  explicit Operators(std::span<const Operator> ops) : ops_(ops) {}

  auto begin() const { return ops_.begin(); }
  auto end() const { return ops_.end(); }
  size_t size() const { return ops_.size(); }
  bool empty() const { return ops_.empty(); }
  const Operator& operator[](size_t i) const { return ops_[i]; }

  // The nth operator of that name, or none.
  const Operator* Find(std::string_view name, size_t nth = 0) const;
  // The same, throwing std::out_of_range with a dump when there is none.
  const Operator& Get(std::string_view name, size_t nth = 0) const;
  std::vector<const Operator*> FindAll(std::string_view name) const;
  size_t Count(std::string_view name) const;
  std::map<std::string, size_t> Counts() const;
  std::vector<std::string> Names() const;
  std::string Dump() const;

 private:
  std::span<const Operator> ops_;
};

// One page: its BeginPage, its EndPage and what lies between them.
struct Page {
  const Operator* begin = nullptr;
  const Operator* end = nullptr;
  Operators body;
};

// The stream header line, e.g. ") HP-PCL XL;2;0;<comment>".
struct StreamHeader {
  char binding = 0;
  std::string class_name;
  int protocol_class = 0;
  int protocol_revision = 0;
  std::string comment;  // the free text after the third ';'
  std::string line;     // the whole line without its line feed
  size_t offset = 0;
};

class Stream {
 public:
  StreamHeader header;
  // Things a strict standard reader would refuse but this system is known
  // to send (a vendor class name, a vendor compression, a non-standard
  // attribute type), each as "offset N: what"; a test may assert it empty.
  std::vector<std::string> nonstandard;
  size_t end_offset = 0;  // first byte after the stream (after its UEL)
  bool ended_by_uel = false;

  Operators ops() const { return Operators(ops_); }
  std::vector<Page> Pages() const;
  std::string Dump() const;

 private:
  friend class StreamDecoder;
  std::vector<Operator> ops_;
};

struct Job {
  pjl::Lines header;  // from the leading UEL through "@PJL ENTER LANGUAGE="
  Stream xl;
  pjl::Lines trailer;  // after the UEL that ends the stream
  std::string Dump() const;
};

// Decodes a stream that starts with its header line, up to and including
// the UEL that ends it (or the end of the bytes). `base` is the job offset
// of bytes[0], used in error offsets. Throws DecodeError.
Stream DecodeStream(std::span<const uint8_t> bytes, size_t base = 0);

// Decodes a whole job: UEL, PJL header, stream, UEL, PJL trailer. Throws
// DecodeError.
Job DecodeJob(std::span<const uint8_t> bytes);
Job DecodeJob(std::string_view bytes);

// The standard's codes by name and back, for dumps and test streams.
std::optional<uint8_t> OperatorCode(std::string_view name);
std::optional<uint16_t> AttributeId(std::string_view name);
std::string_view OperatorName(uint8_t code);  // empty when unassigned
std::string_view AttributeName(uint16_t id);  // empty when unassigned

}  // namespace pxltest::pclxl
