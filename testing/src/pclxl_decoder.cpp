/*
 * Decodes a PCL XL print job into checked operators: the PJL header, the little-endian binary
 * stream and the PJL trailer. StreamDecoder walks the stream one token at a time. A value is held
 * as pending until an attribute id names it, and named attributes collect until an operator takes
 * them. Each operator is checked for placement, attributes and embedded-data length, and then
 * Apply updates the session, page, data-source, graphics-state and font state that later operators
 * are checked against. The first broken rule throws DecodeError with the offset in the whole job,
 * while tolerated oddities go to the stream's nonstandard list.
 */
#include "testing/pclxl_decoder.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>

#include "pclxl_tables.h"

namespace pxltest::pclxl {
namespace {

using tables::AttrInfo;
using tables::Data;
using tables::Group;
using tables::OpInfo;
using tables::Role;
using tables::Where;
namespace attr = tables::attr;

// Pads to at least two uppercase digits, so 0x1B gives "0x1B" and 7 gives "0x07".
std::string Hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

// A real32 is printed in float's shortest round-trip form, so 0.1f reads "0.1" rather than its
// double expansion. Every other type is printed as an integer.
std::string FormatNumber(ElementType type, double v) {
  char buf[64];
  std::to_chars_result r = type == ElementType::kReal32
                               ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                               : std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(v));
  return std::string(buf, r.ptr);
}

// Both tables are indexed by ElementType, which is the low three bits of a data type tag (0 ubyte
// through 5 real32). Their order must match that cast in OnValue.
constexpr std::string_view kElementNames[] = {"ubyte", "uint16", "uint32",
                                              "sint16", "sint32", "real32"};
constexpr size_t kElementSizes[] = {1, 2, 4, 2, 4, 4};

// For example, a uint16 array of 1, 2, 3 with max_elements 2 gives "uint16_array[3](1,2,...)".
std::string ValueText(const Value& v, size_t max_elements) {
  std::string out = v.TypeName();
  if (v.shape() == Shape::kArray) out += "[" + std::to_string(v.size()) + "]";
  out += "(";
  std::vector<double> e = v.Reals();
  for (size_t i = 0; i < e.size(); ++i) {
    if (i == max_elements) {
      out += ",...";
      break;
    }
    if (i) out += ",";
    out += FormatNumber(v.element_type(), e[i]);
  }
  return out + ")";
}

std::string AttributesText(const std::vector<Attribute>& attrs, size_t max_elements) {
  std::string out;
  for (const Attribute& a : attrs) {
    out += " " + std::string(a.name) + "=" + ValueText(a.value, max_elements);
  }
  return out;
}

// NUL, the control characters HT through CR, and space may sit between tokens and are skipped.
bool IsWhitespace(uint8_t b) {
  return b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20;
}

}  // namespace

// ---------------------------------------------------------------- Value

int64_t Value::Int(size_t i) const {
  // Elements are stored as doubles. Every integer type here has at most 32 bits, so the conversion
  // back is exact. A real32 value throws here instead.
  if (!is_integer()) throw std::logic_error(ToString() + " is not an integer value");
  return static_cast<int64_t>(elements_.at(i));
}

// Works for every element type. at() throws out_of_range when i is past the last element.
double Value::Real(size_t i) const { return elements_.at(i); }

std::vector<int64_t> Value::Ints() const {
  if (!is_integer()) throw std::logic_error(ToString() + " is not an integer value");
  return std::vector<int64_t>(elements_.begin(), elements_.end());
}

// Keeps only the low byte of each element, so a uint16 array of 0x141 gives "A". Through Ints(), a
// real32 value throws.
std::string Value::Text() const {
  std::string out;
  for (int64_t c : Ints()) out += static_cast<char>(c & 0xFF);
  return out;
}

// kShapes follows the Shape order scalar, array, xy, box, so a sint16 pair reads "sint16_xy".
std::string Value::TypeName() const {
  static constexpr std::string_view kShapes[] = {"", "_array", "_xy", "_box"};
  return std::string(kElementNames[static_cast<int>(type_)]) +
         std::string(kShapes[static_cast<int>(shape_)]);
}

std::string Value::ToString() const { return ValueText(*this, SIZE_MAX); }

// ---------------------------------------------------------------- Operator

const Value* Operator::Find(std::string_view attr_name) const {
  for (const Attribute& a : attributes) {
    if (a.name == attr_name) return &a.value;
  }
  return nullptr;
}

// The error message includes the whole operator dump, so a failing test shows which attributes
// were there.
const Value& Operator::Attr(std::string_view attr_name) const {
  if (const Value* v = Find(attr_name)) return *v;
  throw std::out_of_range(std::string(name) + " has no attribute " + std::string(attr_name) +
                          ": " + Dump());
}

// An enumeration must be a scalar ubyte. A uint16 or array value throws even when its number would
// fit.
int64_t Operator::Enum(std::string_view attr_name) const {
  const Value& v = Attr(attr_name);
  if (v.shape() != Shape::kScalar || v.element_type() != ElementType::kUByte) {
    throw std::logic_error(std::string(name) + " " + std::string(attr_name) + " is " +
                           v.ToString() + ", not a ubyte enumeration");
  }
  return v.Int();
}

const Value& Operator::Scalar(std::string_view attr_name) const {
  const Value& v = Attr(attr_name);
  if (v.shape() != Shape::kScalar) {
    throw std::logic_error(std::string(name) + " " + std::string(attr_name) + " is " +
                           v.ToString() + ", not a scalar");
  }
  return v;
}

// Scalar() rejects arrays, and Value::Int then rejects real32, so both mistakes throw.
int64_t Operator::Int(std::string_view attr_name) const { return Scalar(attr_name).Int(); }

double Operator::Real(std::string_view attr_name) const { return Scalar(attr_name).Real(); }

std::vector<int64_t> Operator::Ints(std::string_view attr_name) const {
  return Attr(attr_name).Ints();
}

std::string Operator::Text(std::string_view attr_name) const { return Attr(attr_name).Text(); }

std::string Operator::Dump() const {
  std::string out = "@" + std::to_string(offset) + " " + std::string(name) +
                    AttributesText(attributes, 24);
  if (data) out += " [data " + std::to_string(data->size()) + " bytes]";
  return out;
}

// ---------------------------------------------------------------- Operators

const Operator* Operators::Find(std::string_view name, size_t nth) const {
  // nth counts only the operators whose name matches, because && skips the decrement on other
  // names. With nth 1, the first match turns nth into 0 and the second match is returned.
  for (const Operator& op : ops_) {
    if (op.name == name && nth-- == 0) return &op;
  }
  return nullptr;
}

const Operator& Operators::Get(std::string_view name, size_t nth) const {
  if (const Operator* op = Find(name, nth)) return *op;
  throw std::out_of_range("no " + std::string(name) + " number " + std::to_string(nth) +
                          " among the operators:\n" + Dump());
}

std::vector<const Operator*> Operators::FindAll(std::string_view name) const {
  std::vector<const Operator*> out;
  for (const Operator& op : ops_) {
    if (op.name == name) out.push_back(&op);
  }
  return out;
}

size_t Operators::Count(std::string_view name) const { return FindAll(name).size(); }

// Counts every operator name in the stream, for example {"BeginPage": 2, "EndPage": 2}.
std::map<std::string, size_t> Operators::Counts() const {
  std::map<std::string, size_t> out;
  for (const Operator& op : ops_) ++out[std::string(op.name)];
  return out;
}

std::vector<std::string> Operators::Names() const {
  std::vector<std::string> out;
  out.reserve(ops_.size());
  for (const Operator& op : ops_) out.emplace_back(op.name);
  return out;
}

std::string Operators::Dump() const {
  std::string out;
  for (const Operator& op : ops_) out += "  " + op.Dump() + "\n";
  return out;
}

// ---------------------------------------------------------------- Stream, Job

std::vector<Page> Stream::Pages() const {
  // Each EndPage is paired with the latest BeginPage. A BeginPage with no EndPage after it yields
  // no page. The page's span excludes both ends and points into this stream's operators, so a Page
  // must not outlive its Stream.
  std::vector<Page> pages;
  const Operator* begin = nullptr;
  for (const Operator& op : ops_) {
    if (op.name == "BeginPage") begin = &op;
    if (op.name == "EndPage" && begin) {
      pages.push_back({begin, &op, Operators(std::span(begin + 1, &op))});
      begin = nullptr;
    }
  }
  return pages;
}

std::string Stream::Dump() const {
  // The header line comes first, then the operators, then each tolerated oddity noted while
  // decoding.
  std::string out = "  " + header.line + "\n" + ops().Dump();
  for (const std::string& n : nonstandard) out += "  nonstandard: " + n + "\n";
  return out;
}

std::string Job::Dump() const {
  return "PJL header:\n" + header.Dump() + "PCL XL stream:\n" + xl.Dump() + "PJL trailer:\n" +
         trailer.Dump();
}

// ---------------------------------------------------------------- decoder

class StreamDecoder {
 public:
  // base is where these bytes begin within the whole job. It is added to every offset that is
  // reported, while pos_ stays relative to bytes.
  StreamDecoder(std::span<const uint8_t> bytes, size_t base) : b_(bytes), base_(base) {}

  // Tags dispatch by range: 0xC0-0xEF are data types, 0xF8 and 0xF9 are attribute ids, and
  // 0x40-0xBF are operators. Embedded data (0xFA and 0xFB) is legal only when HandleData consumes
  // it right after its operator. An ESC ends the stream through the UEL and leaves the rest for
  // the PJL trailer.
  Stream Run() {
    ReadHeader();
    while (true) {
      while (pos_ < b_.size() && IsWhitespace(b_[pos_])) ++pos_;
      if (pos_ >= b_.size()) break;
      uint8_t tag = b_[pos_];
      if (tag == 0x1B) {
        ReadUel();
        break;
      }
      if (tag >= 0xC0 && tag <= 0xEF) {
        OnValue();
      } else if (tag == 0xF8 || tag == 0xF9) {
        OnAttributeId();
      } else if (tag == 0xFA || tag == 0xFB) {
        Fail(pos_, "embedded data that no operator reads");
      } else if (tag >= 0x40 && tag <= 0xBF) {
        OnOperator();
      } else {
        Fail(pos_, "unknown tag " + Hex(tag));
      }
    }
    // end_offset is recorded after the UEL has been consumed, so DecodeJob reads the trailer from
    // exactly that point.
    CheckEnd();
    out_.end_offset = base_ + pos_;
    return std::move(out_);
  }

 private:
  // A value waiting for its attribute id. Its offset is relative to the stream bytes, as are all
  // internal offsets.
  struct Pending {
    Value value;
    size_t offset;
  };

  // Appends the last accepted operator for context, for example "(after SetPageScale at offset
  // 120)". The offset it reports is shifted by base_.
  [[noreturn]] void Fail(size_t at, const std::string& why) const {
    std::string reason = why;
    if (!out_.ops_.empty()) {
      const Operator& last = out_.ops_.back();
      reason += " (after " + std::string(last.name) + " at offset " +
                std::to_string(last.offset) + ")";
    }
    throw DecodeError(base_ + at, reason);
  }

  void Note(size_t at, const std::string& what) {
    out_.nonstandard.push_back("offset " + std::to_string(base_ + at) + ": " + what);
  }

  // Written as n > size - pos_ rather than pos_ + n > size, so a huge declared length such as
  // 0xFFFFFFFF cannot wrap around. This relies on pos_ never passing the end.
  void Need(size_t at, uint64_t n, const std::string& what) const {
    if (n > b_.size() - pos_) {
      Fail(at, what + " runs past the end of the stream (" + std::to_string(n) + " bytes needed, " +
                   std::to_string(b_.size() - pos_) + " left)");
    }
  }

  // Reads little-endian bytes, as the ')' binding requires: bytes 0x34 0x12 give 0x1234. Callers
  // check with Need first, because nothing here checks bounds.
  uint64_t ReadUnsigned(size_t size) {
    uint64_t v = 0;
    for (size_t i = 0; i < size; ++i) v |= uint64_t{b_[pos_ + i]} << (8 * i);
    pos_ += size;
    return v;
  }

  // Signed types reinterpret the raw bits, so a sint16 of 0xFFFF gives -1. A real32 has its bits
  // copied into a float.
  double ReadElement(ElementType type) {
    uint64_t raw = ReadUnsigned(kElementSizes[static_cast<int>(type)]);
    switch (type) {
      case ElementType::kSInt16: return static_cast<int16_t>(raw);
      case ElementType::kSInt32: return static_cast<int32_t>(raw);
      case ElementType::kReal32: {
        auto bits = static_cast<uint32_t>(raw);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
      }
      default: return static_cast<double>(raw);
    }
  }

  // -------------------------------------------------------------- header

  void ReadHeader() {
    // The header line looks like ") HP-PCL XL;2;1;comment\n". The class name runs up to the first
    // ';', two numbers follow, each ended by ';', and the rest up to the line feed is kept as the
    // comment. Fail never returns, so the switch cases do not fall through.
    if (b_.empty()) Fail(0, "no stream header line");
    switch (b_[0]) {
      case ')': break;
      case '(': Fail(0, "big-endian binding '(' is not supported; this system writes ')'");
      case '\'': Fail(0, "ASCII binding ''' is not supported; this system writes ')'");
      default: Fail(0, "unknown binding byte " + Hex(b_[0]) + " at the start of the stream header");
    }
    StreamHeader& h = out_.header;
    h.binding = ')';
    h.offset = base_;
    std::string_view all(reinterpret_cast<const char*>(b_.data()), b_.size());
    size_t lf = all.find('\n');
    if (lf == std::string_view::npos) Fail(0, "stream header line without its line feed");
    h.line.assign(all.substr(0, lf));
    // lf < 2 also catches a line that is only the binding byte, before all[1] would be read past
    // the line.
    if (lf < 2 || all[1] != ' ') Fail(1, "stream header: a space must follow the binding byte");
    std::string_view rest = all.substr(2, lf - 2);
    size_t semi = rest.find(';');
    // semi == 0 means an empty class name, as in ") ;2;1;".
    if (semi == 0 || semi == std::string_view::npos) {
      Fail(2, "stream header without a class name and \";<class>;<revision>;\"");
    }
    h.class_name.assign(rest.substr(0, semi));
    size_t at = 2 + semi + 1;
    // from_chars must stop on a ';' before the line feed, and at then moves past that ';'. For
    // "2;1;", the first call reads 2 and moves at forward by 2.
    auto number = [&](int& value, const char* what) {
      const char* first = all.data() + at;
      const char* last = all.data() + lf;
      auto [p, ec] = std::from_chars(first, last, value);
      if (ec != std::errc() || p == last || *p != ';') {
        Fail(at, std::string("stream header: ") + what + " must be a number followed by ';'");
      }
      at += static_cast<size_t>(p - first) + 1;
    };
    size_t class_at = at;
    number(h.protocol_class, "protocol class");
    number(h.protocol_revision, "protocol revision");
    // Only 2.0 and 2.1 pass. A different class name is only noted below, but a different class
    // number is an error.
    if (h.protocol_class != 2 || h.protocol_revision < 0 || h.protocol_revision > 1) {
      Fail(class_at, "protocol class " + std::to_string(h.protocol_class) + "." +
                         std::to_string(h.protocol_revision) +
                         " is not supported (2.0 and 2.1 are)");
    }
    h.comment.assign(all.substr(at, lf - at));
    if (h.class_name != "HP-PCL XL") Note(2, "stream class name \"" + h.class_name + "\"");
    // Tokens start right after the line feed; the comment may hold any bytes.
    pos_ = lf + 1;
  }

  // An ESC must begin the whole UEL. The UEL is consumed and ended_by_uel is set, which DecodeJob
  // requires.
  void ReadUel() {
    std::string_view rest(reinterpret_cast<const char*>(b_.data() + pos_), b_.size() - pos_);
    if (!rest.starts_with(pjl::kUel)) Fail(pos_, "ESC that does not start the UEL");
    pos_ += pjl::kUel.size();
    out_.ended_by_uel = true;
  }

  // -------------------------------------------------------------- tokens

  void OnValue() {
    // The top five bits give the shape (0xC0 scalar, 0xC8 array, 0xD0 xy, 0xE0 box) and the low
    // three bits give the element type, so 0xD3 is a sint16_xy. Tags 0xD8 and 0xE8 fit neither
    // shape and fail.
    size_t at = pos_;
    uint8_t tag = b_[pos_];
    // Every value must be named by an attribute id before the next value starts.
    if (pending_) {
      Fail(at, "two values in a row: the value at offset " + std::to_string(base_ + pending_->offset) +
                   " has no attribute id");
    }
    unsigned low = tag & 0x07;
    Shape shape;
    switch (tag & 0xF8) {
      case 0xC0: shape = Shape::kScalar; break;
      case 0xC8: shape = Shape::kArray; break;
      case 0xD0: shape = Shape::kXy; break;
      case 0xE0: shape = Shape::kBox; break;
      default: Fail(at, "unknown data type tag " + Hex(tag));
    }
    // Low bits 6 and 7 name no element type.
    if (low > 5) Fail(at, "unknown data type tag " + Hex(tag));
    auto type = static_cast<ElementType>(low);
    ++pos_;
    uint64_t count = shape == Shape::kScalar ? 1 : shape == Shape::kXy ? 2 : 4;
    // The array length is itself a ubyte (0xC0) or uint16 (0xC1) value. For example, C8 C1 03 00
    // is a ubyte array of 3 elements, followed by 3 bytes.
    if (shape == Shape::kArray) {
      Need(at, 1, "array count");
      uint8_t count_tag = b_[pos_++];
      if (count_tag != 0xC0 && count_tag != 0xC1) {
        Fail(pos_ - 1, "array count must be a ubyte or uint16 value, not tag " + Hex(count_tag));
      }
      size_t size = count_tag == 0xC0 ? 1 : 2;
      Need(at, size, "array count");
      count = ReadUnsigned(size);
    }
    std::string what = std::string(kElementNames[low]) + " value";
    if (shape == Shape::kArray) what = "array of " + std::to_string(count) + " " + what + "s";
    // The count is at most 65535 and an element at most 4 bytes, so count * size cannot overflow.
    Need(at, count * kElementSizes[low], what);
    std::vector<double> elements(count);
    for (double& e : elements) e = ReadElement(type);
    pending_ = Pending{Value(type, shape, std::move(elements)), at};
  }

  // An 0xF8 tag has a one-byte id and an 0xF9 tag a two-byte id. The pending value's type must be
  // one the attribute takes. A type listed only as nonstandard is accepted but noted, and any
  // other type fails.
  void OnAttributeId() {
    size_t at = pos_;
    size_t size = b_[pos_] == 0xF8 ? 1 : 2;
    ++pos_;
    Need(at, size, "attribute id");
    auto id = static_cast<uint16_t>(ReadUnsigned(size));
    const AttrInfo* info = tables::FindAttr(id);
    std::string name = info ? std::string(info->name) : "id " + std::to_string(id);
    if (!pending_) Fail(at, "attribute " + name + " without a value before it");
    if (!info) Fail(at, "unknown attribute id " + std::to_string(id));
    if (info->class3) Fail(at, "attribute " + name + " belongs to protocol class 3.0");
    const Value& v = pending_->value;
    tables::TypeSet t = tables::Type(v.shape(), v.element_type());
    if ((info->types & t) == 0) {
      if ((info->nonstandard_types & t) == 0) {
        Fail(pending_->offset, "attribute " + name + " does not take a " + v.TypeName() + " value");
      }
      Note(pending_->offset, name + " as " + v.TypeName());
    }
    CheckValue(*info, *pending_);
    Attribute a{info->name, id, std::move(pending_->value), base_ + pending_->offset};
    pending_.reset();
    // A repeated attribute id replaces the earlier value in place, so the later value wins and
    // keeps the first one's position.
    for (Attribute& old : attrs_) {
      if (old.id == a.id) {
        old = std::move(a);
        return;
      }
    }
    attrs_.push_back(std::move(a));
  }

  // Value ranges the reader relies on, and those a printer checks.
  void CheckValue(const AttrInfo& info, const Pending& p) {
    const Value& v = p.value;
    auto bad = [&](const std::string& why) {
      Fail(p.offset, std::string(info.name) + " " + v.ToString() + ": " + why);
    };
    auto each_in = [&](double lo, double hi, const char* why) {
      for (double e : v.Reals()) {
        if (!(e >= lo && e <= hi)) bad(why);
      }
    };
    auto one_of = [&](std::initializer_list<int> allowed, const char* why) {
      for (int a : allowed) {
        if (v.Real() == a) return;
      }
      bad(why);
    };
    switch (info.id) {
      case attr::kColorSpace: one_of({1, 2, 6}, "not a colour space (eGray 1, eRGB 2, eSRGB 6)"); break;
      case 0x04: case 0x05: case 0x4E: case 0xA9:  // NullBrush, NullPen, SolidLine, FontFormat
        one_of({0}, "must be 0");
        break;
      case attr::kRGBColor:
        if (v.size() != 3) bad("must hold exactly 3 elements");
        // Integer RGB components pass unchecked; only real32 components must lie in 0.0-1.0.
        if (!v.is_integer()) each_in(0, 1, "real32 values must lie in 0.0-1.0");
        break;
      case 0x09:  // GrayLevel
        if (!v.is_integer()) each_in(0, 1, "real32 value must lie in 0.0-1.0");
        break;
      case 0xB1: each_in(0, 1, "must lie in 0.0-1.0"); break;  // CharBoldValue
      case attr::kNewDestinationSize:
      // Both values of the pair must lie in 1-65535, so a zero width or height fails.
      case attr::kDestinationSize: each_in(1, 65535, "both values must be non-zero"); break;
      case attr::kSourceWidth:
      case attr::kSourceHeight: each_in(1, 65535, "must lie in 1-65535"); break;
      case attr::kPadBytesMultiple: each_in(1, 4, "must lie in 1-4"); break;
      case attr::kUnitsPerMeasure: {
        for (double e : v.Reals()) {
          if (!(e > 0 && e <= 65535)) bad("each value must be > 0 and <= 65535");
        }
        break;
      }
      case 0x88: one_of({0}, "must be 0 (eDefault)"); break;  // SourceType
      case attr::kDataOrg: one_of({0, 1}, "not a data organisation"); break;
      case attr::kDitherMatrixDataType: one_of({0}, "must be eUByte"); break;
      case attr::kDitherMatrixDepth: one_of({2}, "must be e8Bit"); break;
      case attr::kDitherMatrixSize: each_in(1, 256, "each value must lie in 1-256"); break;
      case attr::kColorDepth: one_of({0, 1, 2}, "not a colour depth (e1Bit, e4Bit, e8Bit)"); break;
      case attr::kColorMapping: one_of({0, 1}, "not a colour mapping"); break;
      case attr::kPointType: one_of({0, 1, 2, 3}, "not a point type"); break;
      case attr::kCompressMode:
        // Int() throws for a real32 CompressMode. The value 99 is tolerated as nonstandard, and
        // any other value must be 0-3.
        if (v.Int() == 99) {
          Note(p.offset, "CompressMode 99 (vendor YCbCr planes)");
        } else {
          one_of({0, 1, 2, 3}, "not a compression method");
        }
        break;
      case 0xA1: each_in(-360, 360, "must lie in -360 to 360"); break;  // CharAngle
      case 0x2B: each_in(0, 32767, "each value must lie in 0-32767"); break;  // PageScale
      case 0xA4: case 0xA5:  // CharScale, CharShear
        each_in(-32768, 32767, "each value must lie in -32768 to 32767");
        break;
      default: break;
    }
  }

  // -------------------------------------------------------------- operators

  void OnOperator() {
    // The order matters. Placement and attributes are checked before data is read, and Apply runs
    // last, so a state change such as OpenDataSource affects only later operators. Apply also
    // records group_begin_ as the index this operator gets when it is pushed.
    size_t at = pos_;
    uint8_t code = b_[pos_++];
    if (pending_) {
      Fail(pending_->offset, "value without an attribute id before operator " +
                                 std::string(OperatorName(code).empty() ? Hex(code) : OperatorName(code)));
    }
    const OpInfo* info = tables::FindOp(code);
    if (!info) {
      // Codes that exist outside protocol class 2.0/2.1 get a clearer message than "unknown tag".
      std::string_view outside = tables::OutsideClassOpName(code);
      if (!outside.empty()) {
        Fail(at, "operator " + std::string(outside) + " (" + Hex(code) +
                     ") is outside protocol class 2.0/2.1");
      }
      Fail(at, "unknown tag " + Hex(code));
    }
    Operator op;
    op.name = info->name;
    op.code = code;
    op.offset = base_ + at;
    // attrs_ is cleared after the move so that the next operator starts from a known empty list.
    op.attributes = std::move(attrs_);
    attrs_.clear();
    CheckPlacement(*info, at);
    CheckAttributes(*info, op, at);
    HandleData(*info, op, at);
    Apply(*info, op, at);
    out_.ops_.push_back(std::move(op));
  }

  // Inside an open group only operators of that group that are not a begin are allowed. For
  // example, a second BeginImage inside an image fails. Outside any group, middle and end
  // operators such as ReadImage fail.
  void CheckPlacement(const OpInfo& info, size_t at) const {
    std::string name(info.name);
    if (group_ != Group::kNoGroup) {
      if (info.group != group_ || info.role == Role::kBegin) {
        Fail(at, name + " inside an open " + std::string(tables::GroupName(group_)) +
                     " block (begun at offset " + std::to_string(out_.ops_[group_begin_].offset) + ")");
      }
    } else if (info.role == Role::kMiddle || info.role == Role::kEnd) {
      Fail(at, name + " outside its " + std::string(tables::GroupName(info.group)) + " block");
    }
    switch (info.where) {
      case Where::kOutsideSession:
        if (in_session_) Fail(at, name + " inside a session");
        break;
      case Where::kSessionOutsidePage:
        if (!in_session_) Fail(at, name + " outside a session");
        if (in_page_) Fail(at, name + " inside a page");
        break;
      case Where::kPage:
        if (!in_session_) Fail(at, name + " outside a session");
        if (!in_page_) Fail(at, name + " outside a page");
        break;
      case Where::kSession:
        if (!in_session_) Fail(at, name + " outside a session");
        break;
    }
  }

  // Every attribute must be listed as required or optional, and every required attribute must be
  // present. The lists hold one-byte ids, so an id above 255 never matches them.
  void CheckAttributes(const OpInfo& info, const Operator& op, size_t at) const {
    auto listed = [](const std::vector<uint8_t>& ids, uint16_t id) {
      for (uint8_t i : ids) {
        if (i == id) return true;
      }
      return false;
    };
    for (const Attribute& a : op.attributes) {
      if (!listed(info.required, a.id) && !listed(info.optional, a.id)) {
        Fail(a.offset - base_, std::string(info.name) + " does not take attribute " + std::string(a.name));
      }
    }
    for (uint8_t id : info.required) {
      if (!Has(op, id)) Missing(op, id, at);
    }
  }

  static const Attribute* FindId(const Operator& op, uint16_t id) {
    for (const Attribute& a : op.attributes) {
      if (a.id == id) return &a;
    }
    return nullptr;
  }
  static bool Has(const Operator& op, uint16_t id) { return FindId(op, id) != nullptr; }
  // Callers use this only for attributes they know are present, because the operator requires them
  // or Has was checked. Otherwise FindId's null result would be dereferenced.
  static int64_t IntOf(const Operator& op, uint16_t id) { return FindId(op, id)->value.Int(); }

  // Reports at the operator's offset, since the missing attribute has no offset of its own.
  [[noreturn]] void Missing(const Operator& op, uint16_t id, size_t at) const {
    Fail(at, std::string(op.name) + " without its required attribute " +
                 std::string(tables::FindAttr(id)->name));
  }

  // Reports at the forbidden attribute's own offset.
  void Forbid(const Operator& op, uint16_t id, const char* why) const {
    if (const Attribute* a = FindId(op, id)) {
      Fail(a->offset - base_, std::string(op.name) + " takes no " + std::string(a->name) + " " + why);
    }
  }

  // Which form of a path or halftone operator is used: true when it reads
  // embedded data (and the attributes of that form are all there).
  bool DataFormGiven(const Operator& op, size_t at) const {
    if (op.name == "SetHalftoneMethod") {
      bool matrix = Has(op, attr::kDitherMatrixDataType) || Has(op, attr::kDitherMatrixSize) ||
                    Has(op, attr::kDitherMatrixDepth);
      if (!matrix) {
        if (!Has(op, attr::kDeviceMatrix)) Missing(op, attr::kDeviceMatrix, at);
        return false;
      }
      for (uint16_t id : {attr::kDitherMatrixDataType, attr::kDitherMatrixSize, attr::kDitherMatrixDepth}) {
        if (!Has(op, id)) Missing(op, id, at);
      }
      Forbid(op, attr::kDeviceMatrix, "with a downloaded dither matrix");
      return true;
    }
    bool bezier = op.name.starts_with("Bezier");
    bool points = Has(op, attr::kNumberOfPoints) || Has(op, attr::kPointType);
    if (!points) {
      if (bezier) {
        for (uint16_t id : {attr::kControlPoint1, attr::kControlPoint2}) {
          if (!Has(op, id)) Missing(op, id, at);
        }
      }
      if (!Has(op, attr::kEndPoint)) Missing(op, attr::kEndPoint, at);
      return false;
    }
    for (uint16_t id : {attr::kNumberOfPoints, attr::kPointType}) {
      if (!Has(op, id)) Missing(op, id, at);
    }
    for (uint16_t id : {attr::kEndPoint, attr::kControlPoint1, attr::kControlPoint2}) {
      Forbid(op, id, "with NumberOfPoints and PointType");
    }
    // Each Bezier curve takes three points, so 6 points make two curves and 7 fail.
    if (bezier && IntOf(op, attr::kNumberOfPoints) % 3 != 0) {
      Fail(at, std::string(op.name) + " NumberOfPoints " +
                   std::to_string(IntOf(op, attr::kNumberOfPoints)) + " is not a multiple of 3");
    }
    return true;
  }

  // Bytes of one row of the image or raster pattern opened by `begin`, for
  // the given colour space (0: not set on this page).
  static uint64_t RowBytes(const Operator& begin, int color_space, uint64_t pad) {
    static constexpr uint64_t kBits[] = {1, 4, 8};
    uint64_t bits = kBits[IntOf(begin, attr::kColorDepth)];
    if (IntOf(begin, attr::kColorMapping) == 0 && color_space != 1) bits *= 3;
    uint64_t row = (IntOf(begin, attr::kSourceWidth) * bits + 7) / 8;
    return (row + pad - 1) / pad * pad;
  }

  // Gathers every consecutive data block, with whitespace allowed between them, and joins them. An
  // 0xFA tag has a 4-byte length and an 0xFB tag a 1-byte length. Errors about the data point at
  // the first block.
  void HandleData(const OpInfo& info, Operator& op, size_t at) {
    bool reads = info.data == Data::kAlways || (info.data == Data::kWhenGiven && DataFormGiven(op, at));
    if (!reads) return;
    if (!data_source_open_) Fail(at, std::string(op.name) + " reads embedded data but no data source is open");
    size_t data_at = pos_;
    std::vector<uint8_t> data;
    bool any = false;
    while (true) {
      size_t p = pos_;
      while (p < b_.size() && IsWhitespace(b_[p])) ++p;
      if (p >= b_.size() || (b_[p] != 0xFA && b_[p] != 0xFB)) break;
      pos_ = p;
      size_t block_at = pos_;
      size_t len_size = b_[pos_] == 0xFA ? 4 : 1;
      ++pos_;
      Need(block_at, len_size, "embedded data length");
      uint64_t len = ReadUnsigned(len_size);
      // Need checks the length against the bytes left, so a declared length longer than the stream
      // fails before the copy.
      Need(block_at, len, "embedded data of " + std::to_string(len) + " bytes");
      if (!any) data_at = block_at;
      data.insert(data.end(), b_.begin() + static_cast<std::ptrdiff_t>(pos_),
                  b_.begin() + static_cast<std::ptrdiff_t>(pos_ + len));
      pos_ += len;
      any = true;
    }
    if (!any) Fail(pos_, std::string(op.name) + " without its embedded data");
    std::vector<uint64_t> expected;
    std::string because;
    if (op.name == "ReadFontHeader") {
      expected = {static_cast<uint64_t>(IntOf(op, attr::kFontHeaderLength))};
      because = "FontHeaderLength";
    } else if (op.name == "ReadChar") {
      int64_t size = IntOf(op, attr::kCharDataSize);
      if (size < 2) Fail(at, "ReadChar CharDataSize " + std::to_string(size) + " is below 2");
      expected = {static_cast<uint64_t>(size)};
      because = "CharDataSize";
    } else if (op.name == "ReadStream") {
      expected = {static_cast<uint64_t>(IntOf(op, attr::kStreamDataLength))};
      because = "StreamDataLength";
    } else if (op.name == "SetHalftoneMethod") {
      const Value& size = FindId(op, attr::kDitherMatrixSize)->value;
      // Each matrix row is padded to a multiple of 4 bytes. A 5x3 matrix needs (5+3)/4*4 = 8 bytes
      // per row, times 3 rows, which is 24 bytes.
      expected = {static_cast<uint64_t>((size.Int(0) + 3) / 4 * 4 * size.Int(1))};
      because = "DitherMatrixSize";
    } else if (Has(op, attr::kNumberOfPoints)) {
      int64_t type = IntOf(op, attr::kPointType);
      // Point types 0 and 1 use one byte per coordinate, so two per point; types 2 and 3 use four
      // per point. For example, 5 points of type 3 need 20 bytes.
      expected = {static_cast<uint64_t>(IntOf(op, attr::kNumberOfPoints)) * (type <= 1 ? 2 : 4)};
      because = "NumberOfPoints and PointType";
    } else if (op.name == "ReadImage" || op.name == "ReadRastPattern") {
      // Width, height and depth come from the begin operator of the open group, whose index Apply
      // recorded.
      const Operator& begin = out_.ops_[group_begin_];
      uint64_t start = static_cast<uint64_t>(IntOf(op, attr::kStartLine));
      uint64_t height = static_cast<uint64_t>(IntOf(op, attr::kBlockHeight));
      uint64_t source_height = static_cast<uint64_t>(IntOf(begin, attr::kSourceHeight));
      if (start + height > source_height) {
        Fail(at, std::string(op.name) + " rows " + std::to_string(start) + "+" + std::to_string(height) +
                     " pass SourceHeight " + std::to_string(source_height));
      }
      // Only uncompressed blocks have a known length; compressed data of any size is accepted.
      if (IntOf(op, attr::kCompressMode) == 0) {
        uint64_t pad = Has(op, attr::kPadBytesMultiple) ? IntOf(op, attr::kPadBytesMultiple) : 4;
        // When no colour space was set before the group began, both a gray length and an RGB
        // length are accepted.
        if (group_color_space_ != 0) {
          expected = {height * RowBytes(begin, group_color_space_, pad)};
        } else {
          expected = {height * RowBytes(begin, 1, pad), height * RowBytes(begin, 2, pad)};
        }
        because = "BlockHeight rows of the uncompressed image";
      }
    }
    if (!expected.empty()) {
      bool match = false;
      std::string want;
      for (uint64_t e : expected) {
        match = match || data.size() == e;
        want += (want.empty() ? "" : " or ") + std::to_string(e);
      }
      if (!match) {
        Fail(data_at, std::string(op.name) + " embedded data of " + std::to_string(data.size()) +
                          " bytes, expected " + want + " (" + because + ")");
      }
    }
    if (Has(op, attr::kNumberOfPoints)) op.points = DecodePoints(data, IntOf(op, attr::kPointType));
    op.data = std::move(data);
  }

  // Type 0 is ubyte, 1 sbyte, 2 uint16 and 3 sint16. DataOrg 1 reads two-byte coordinates low byte
  // first, and any other value high byte first. For example, type 3 with DataOrg 1 reads FE FF as
  // -2.
  std::vector<Point> DecodePoints(const std::vector<uint8_t>& data, int64_t type) const {
    size_t size = type <= 1 ? 1 : 2;
    auto coord = [&](size_t at) -> int64_t {
      uint32_t raw = size == 1 ? data[at]
                     : data_org_ == 1 ? uint32_t(data[at]) | uint32_t(data[at + 1]) << 8
                                      : uint32_t(data[at]) << 8 | uint32_t(data[at + 1]);
      switch (type) {
        case 1: return static_cast<int8_t>(raw);
        case 3: return static_cast<int16_t>(raw);
        default: return raw;
      }
    };
    std::vector<Point> pts;
    // A trailing partial point is ignored, though the length check above normally leaves none.
    for (size_t at = 0; at + 2 * size <= data.size(); at += 2 * size) {
      pts.push_back({coord(at), coord(at + size)});
    }
    return pts;
  }

  // FontName is compared as text built from the low byte of each element.
  std::string FontKey(const Operator& op) const { return FindId(op, attr::kFontName)->value.Text(); }

  void Apply(const OpInfo& info, const Operator& op, size_t at) {
    std::string_view n = info.name;
    // BeginSession resets the open data source and forgets every downloaded font. BeginPage resets
    // the colour space and the saved graphics states.
    if (n == "BeginSession") {
      in_session_ = true;
      data_source_open_ = false;
      fonts_.clear();
    } else if (n == "EndSession") {
      if (data_source_open_) Fail(at, "EndSession with the data source still open");
      in_session_ = false;
    } else if (n == "BeginPage") {
      in_page_ = true;
      color_space_ = 0;
      gs_stack_.clear();
    } else if (n == "EndPage") {
      in_page_ = false;
    } else if (n == "OpenDataSource") {
      if (data_source_open_) Fail(at, "OpenDataSource while a data source is open");
      data_source_open_ = true;
      data_org_ = IntOf(op, attr::kDataOrg);
    } else if (n == "CloseDataSource") {
      if (!data_source_open_) Fail(at, "CloseDataSource without an open data source");
      data_source_open_ = false;
    } else if (n == "SetColorSpace") {
      if (Has(op, attr::kColorSpace)) color_space_ = static_cast<int>(IntOf(op, attr::kColorSpace));
    } else if (n == "PushGS") {
      // Only the colour space is saved and restored, because it is the only graphics state that
      // the data checks use.
      gs_stack_.push_back(color_space_);
    } else if (n == "PopGS") {
      if (gs_stack_.empty()) Fail(at, "PopGS without a matching PushGS");
      color_space_ = gs_stack_.back();
      gs_stack_.pop_back();
    } else if (n == "BeginFontHeader") {
      // The name is kept until EndFontHeader, which adds it to fonts_. A header for a font already
      // present fails.
      font_ = FontKey(op);
      if (fonts_.count(font_)) Fail(at, "BeginFontHeader for font \"" + font_ + "\" that is already downloaded");
    } else if (n == "EndFontHeader") {
      fonts_.insert(font_);
    } else if (n == "BeginChar") {
      if (!fonts_.count(FontKey(op))) {
        Fail(at, "BeginChar for font \"" + FontKey(op) + "\" that is not downloaded");
      }
    } else if (n == "RemoveFont") {
      if (!fonts_.erase(FontKey(op))) {
        Fail(at, "RemoveFont of font \"" + FontKey(op) + "\" that is not downloaded");
      }
    } else if (n == "Text" || n == "TextPath") {
      size_t chars = FindId(op, attr::kTextData)->value.size();
      for (uint16_t id : {attr::kXSpacingData, attr::kYSpacingData}) {
        const Attribute* a = FindId(op, id);
        if (a && a->value.size() != chars) {
          Fail(a->offset - base_, std::string(n) + " " + std::string(a->name) + " holds " +
                                      std::to_string(a->value.size()) + " elements for " +
                                      std::to_string(chars) + " characters");
        }
      }
    }
    // The colour space in force when the group begins decides the row length of the group's image
    // data.
    if (info.role == Role::kBegin) {
      group_ = info.group;
      group_begin_ = out_.ops_.size();
      group_color_space_ = color_space_;
    } else if (info.role == Role::kEnd) {
      group_ = Group::kNoGroup;
    }
  }

  // Checked in order from the innermost state: an unnamed value, unclaimed attributes, an open
  // group, an open page, then an open session.
  void CheckEnd() const {
    if (pending_) Fail(pending_->offset, "value without an attribute id at the end of the stream");
    if (!attrs_.empty()) {
      Fail(attrs_.back().offset - base_, "attributes without an operator at the end of the stream");
    }
    if (group_ != Group::kNoGroup) {
      Fail(pos_, "stream ends inside an open " + std::string(tables::GroupName(group_)) + " block");
    }
    if (in_page_) Fail(pos_, "stream ends inside a page (no EndPage)");
    if (in_session_) Fail(pos_, "stream ends inside a session (no EndSession)");
  }

  std::span<const uint8_t> b_;
  // Offset of b_ within the whole job, added to each reported offset.
  size_t base_;
  // Next unread byte of b_, always at most its size.
  size_t pos_ = 0;
  Stream out_;
  std::optional<Pending> pending_;
  std::vector<Attribute> attrs_;
  bool in_session_ = false;
  bool in_page_ = false;
  bool data_source_open_ = false;
  // Byte order of two-byte point coordinates, set by OpenDataSource's DataOrg.
  int64_t data_org_ = 1;
  Group group_ = Group::kNoGroup;
  // Index in out_.ops_ of the begin operator of the open group.
  size_t group_begin_ = 0;
  int group_color_space_ = 0;
  // Saved by PushGS into gs_stack_ and restored by PopGS.
  int color_space_ = 0;  // 0: not set on this page
  std::vector<int> gs_stack_;
  // Names of the fonts downloaded in the current session.
  std::set<std::string> fonts_;
  std::string font_;
};

Stream DecodeStream(std::span<const uint8_t> bytes, size_t base) {
  return StreamDecoder(bytes, base).Run();
}

// The job must start with the UEL. The PJL header ends where the binary stream begins, the stream
// must itself end with the UEL, and the trailer is read from the stream's end_offset. Offsets in
// errors are always offsets in the whole job.
Job DecodeJob(std::span<const uint8_t> bytes) {
  std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!all.starts_with(pjl::kUel)) throw DecodeError(0, "job does not start with the UEL");
  Job job;
  pjl::ReadResult header = pjl::Read(bytes, 0, true);
  job.header = std::move(header.pjl);
  job.xl = DecodeStream(bytes.subspan(header.end), header.end);
  if (!job.xl.ended_by_uel) {
    throw DecodeError(job.xl.end_offset, "PCL XL stream not closed by the UEL");
  }
  job.trailer = pjl::Read(bytes.subspan(job.xl.end_offset), job.xl.end_offset, false).pjl;
  return job;
}

Job DecodeJob(std::string_view bytes) {
  return DecodeJob(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Returns nullopt for a name the tables do not know.
std::optional<uint8_t> OperatorCode(std::string_view name) {
  const OpInfo* op = tables::FindOp(name);
  return op ? std::optional<uint8_t>(op->code) : std::nullopt;
}

std::optional<uint16_t> AttributeId(std::string_view name) {
  const AttrInfo* a = tables::FindAttr(name);
  return a ? std::optional<uint16_t>(a->id) : std::nullopt;
}

// Returns an empty view for an unknown code; OnOperator then falls back to the hex code in its
// message.
std::string_view OperatorName(uint8_t code) {
  const OpInfo* op = tables::FindOp(code);
  return op ? op->name : std::string_view();
}

std::string_view AttributeName(uint16_t id) {
  const AttrInfo* a = tables::FindAttr(id);
  return a ? a->name : std::string_view();
}

}  // namespace pxltest::pclxl
