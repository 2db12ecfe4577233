// Writes BER from the end of a buffer towards its start, so that every
// element is written content first and its length is known when the length
// and tag go in front of it. Nothing is ever stored outside the buffer:
// a write that does not fit sets the overflow flag instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class CVrsBerWriter {
 public:
  CVrsBerWriter() = default;
  CVrsBerWriter(uint8_t* buffer, size_t size) : buffer_(buffer), pos_(size) {}

  bool overflow() const { return overflow_; }
  // Offset of the first byte written so far; contents are measured as the
  // difference of two marks.
  size_t mark() const { return pos_; }

  void put_byte(uint8_t b) {
    if (pos_ == 0) {
      overflow_ = true;
      return;
    }
    buffer_[--pos_] = b;
  }

  void put_bytes(const uint8_t* bytes, size_t n) {
    if (n > pos_) {
      overflow_ = true;
      return;
    }
    pos_ -= n;
    if (n != 0) std::memcpy(buffer_ + pos_, bytes, n);
  }

  // Short form below 128, otherwise the fewest bytes after 0x80|count.
  size_t put_length(size_t n) {
    if (n < 0x80) {
      put_byte(static_cast<uint8_t>(n));
      return 1;
    }
    size_t count = 0;
    while (n != 0) {
      put_byte(static_cast<uint8_t>(n));
      n >>= 8;
      ++count;
    }
    put_byte(static_cast<uint8_t>(0x80 | count));
    return count + 1;
  }

  void put_header(uint8_t tag, size_t content_length) {
    put_length(content_length);
    put_byte(tag);
  }

  // Base-128 groups, bit 7 set on every group but the last one read.
  void put_subid(uint64_t v) {
    put_byte(static_cast<uint8_t>(v & 0x7F));
    v >>= 7;
    while (v != 0) {
      put_byte(static_cast<uint8_t>(0x80 | (v & 0x7F)));
      v >>= 7;
    }
  }

  // The fewest two's-complement bytes.
  void put_signed(uint8_t tag, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    uint32_t probe = v < 0 ? ~u : u;
    size_t n = 1;
    while (n < 4 && (probe >> (8 * n - 1)) != 0) ++n;
    for (size_t i = 0; i < n; ++i) put_byte(static_cast<uint8_t>(u >> (8 * i)));
    put_header(tag, n);
  }

  // The fewest bytes, with a leading 00 when the top bit would be set.
  void put_unsigned(uint8_t tag, uint64_t v) {
    size_t n = 0;
    do {
      put_byte(static_cast<uint8_t>(v >> (8 * n)));
      ++n;
    } while (n < 8 && (v >> (8 * n)) != 0);
    if ((v >> (8 * n - 1)) & 1) {
      put_byte(0);
      ++n;
    }
    put_header(tag, n);
  }

  // An object identifier: 06 00 for none; a single sub-identifier cannot be
  // written (false).
  bool put_object_id(const uint32_t* subids, size_t n) {
    size_t end = pos_;
    if (n == 1) return false;
    if (n >= 2) {
      for (size_t i = n; i-- > 2;) put_subid(subids[i]);
      put_subid(40ull * subids[0] + subids[1]);
    }
    put_header(0x06, end - pos_);
    return true;
  }

 private:
  uint8_t* buffer_ = nullptr;
  size_t pos_ = 0;
  bool overflow_ = false;
};
