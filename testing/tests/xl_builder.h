// Crafts PCL XL test streams, valid and broken, token by token. For the
// decoder's own tests only; it knows nothing of the driver's encoder.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "testing/pclxl_decoder.h"

namespace pxltest::pclxl::testing {

class XlBuilder {
 public:
  explicit XlBuilder(std::string_view header = ") HP-PCL XL;2;0;decoder test\n")
      : bytes_(header.begin(), header.end()) {}

  // Raw bytes, for what no other call writes.
  XlBuilder& Raw(std::initializer_list<int> bytes) {
    for (int b : bytes) bytes_.push_back(static_cast<uint8_t>(b));
    return *this;
  }
  XlBuilder& Raw(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }

  // Remembers the current offset: where a test expects the fault.
  XlBuilder& Mark() {
    mark_ = bytes_.size();
    return *this;
  }
  XlBuilder& MarkAt(size_t offset) {
    mark_ = offset;
    return *this;
  }
  size_t mark() const { return mark_; }

  // Values. `tag` is a data-type tag; elements are written by its low bits.
  XlBuilder& Value(uint8_t tag, std::initializer_list<double> elements) {
    bytes_.push_back(tag);
    if ((tag & 0xF8) == 0xC8) Count(elements.size());
    for (double e : elements) Element(tag & 0x07, e);
    return *this;
  }
  XlBuilder& UByte(int v) { return Value(0xC0, {double(v)}); }
  XlBuilder& UInt16(int v) { return Value(0xC1, {double(v)}); }
  XlBuilder& UInt32(uint32_t v) { return Value(0xC2, {double(v)}); }
  XlBuilder& SInt16(int v) { return Value(0xC3, {double(v)}); }
  XlBuilder& Real32(double v) { return Value(0xC5, {v}); }
  XlBuilder& UByteArray(std::string_view text) {
    bytes_.push_back(0xC8);
    Count(text.size());
    return Raw(text);
  }

  XlBuilder& Attr(std::string_view name) {
    auto id = AttributeId(name);
    if (!id) throw std::invalid_argument("no attribute " + std::string(name));
    return Raw({0xF8, *id});
  }
  XlBuilder& Op(std::string_view name) {
    auto code = OperatorCode(name);
    if (!code) throw std::invalid_argument("no operator " + std::string(name));
    return Raw({*code});
  }
  // One embedded data block of `n` bytes of `fill`, in the short form below
  // 256 bytes and the long form above, or the long form when asked.
  XlBuilder& Data(size_t n, uint8_t fill = 0x55, bool long_form = false) {
    if (n < 256 && !long_form) {
      Raw({0xFB, static_cast<int>(n)});
    } else {
      bytes_.push_back(0xFA);
      for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(n >> (8 * i)));
    }
    bytes_.insert(bytes_.end(), n, fill);
    return *this;
  }

  // Frames of a usual session.
  XlBuilder& Session(int data_org = 1) {
    return Value(0xD1, {600, 600}).Attr("UnitsPerMeasure").UByte(0).Attr("Measure")
        .Op("BeginSession").UByte(0).Attr("SourceType").UByte(data_org).Attr("DataOrg")
        .Op("OpenDataSource");
  }
  XlBuilder& Page() { return UByte(0).Attr("Orientation").UByte(2).Attr("MediaSize").Op("BeginPage"); }
  XlBuilder& EndPage() { return UInt16(1).Attr("PageCopies").Op("EndPage"); }
  XlBuilder& Close() { return Op("CloseDataSource").Op("EndSession"); }
  XlBuilder& Uel() { return Raw(pjl::kUel); }
  // An 8-bit direct-pixel image of `width` x `height`.
  XlBuilder& BeginImage(int width, int height) {
    return UByte(0).Attr("ColorMapping").UByte(2).Attr("ColorDepth").UInt16(width).Attr("SourceWidth")
        .UInt16(height).Attr("SourceHeight").Value(0xD1, {double(width), double(height)})
        .Attr("DestinationSize").Op("BeginImage");
  }
  XlBuilder& ReadImage(int start, int rows, int compress = 0) {
    return UInt16(start).Attr("StartLine").UInt16(rows).Attr("BlockHeight").UByte(compress)
        .Attr("CompressMode").Op("ReadImage");
  }
  XlBuilder& FontHeader(std::string_view name, size_t length) {
    return UByteArray(name).Attr("FontName").UByte(0).Attr("FontFormat").Op("BeginFontHeader")
        .UInt16(static_cast<int>(length)).Attr("FontHeaderLength").Op("ReadFontHeader").Data(length)
        .Op("EndFontHeader");
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::span<const uint8_t> span() const { return bytes_; }

 private:
  void Count(size_t n) {
    if (n < 256) {
      Raw({0xC0, static_cast<int>(n)});
    } else {
      Raw({0xC1, static_cast<int>(n & 0xFF), static_cast<int>(n >> 8)});
    }
  }
  void Element(unsigned type, double e) {
    uint32_t raw;
    size_t size = (type == 0) ? 1 : (type == 1 || type == 3) ? 2 : 4;
    if (type == 5) {
      float f = static_cast<float>(e);
      std::memcpy(&raw, &f, sizeof raw);
    } else {
      raw = static_cast<uint32_t>(static_cast<int64_t>(e));
    }
    for (size_t i = 0; i < size; ++i) bytes_.push_back(static_cast<uint8_t>(raw >> (8 * i)));
  }

  std::vector<uint8_t> bytes_;
  size_t mark_ = 0;
};

}  // namespace pxltest::pclxl::testing
