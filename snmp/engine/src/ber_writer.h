// Writes BER from the end of a buffer towards its start, so that every
// element is written content first and its length is known when the length
// and tag go in front of it. Nothing is ever stored outside the buffer:
// a write that does not fit sets the overflow flag instead. Each element
// checks its room once, for the most bytes it can take, and is then written
// without a check a byte; only an element near the start of the buffer is
// written byte by byte, each byte checked.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    if (content_length < 0x80 && pos_ >= 2) {
      buffer_[--pos_] = static_cast<uint8_t>(content_length);
      buffer_[--pos_] = tag;
      return;
    }
    put_length(content_length);
    put_byte(tag);
  }

  // The fewest two's-complement bytes: those of the value's bits and a sign
  // bit (of the value, or of its complement when negative).
  void put_signed(uint8_t tag, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    const uint32_t probe = v < 0 ? ~u : u;
    put_number(tag, u, static_cast<size_t>(std::bit_width(probe)) / 8 + 1);
  }

  // The fewest bytes, with a leading 00 when the top bit would be set.
  void put_unsigned(uint8_t tag, uint64_t v) {
    const size_t bits = static_cast<size_t>(std::bit_width(v));
    put_number(tag, v, bits == 0 ? 1 : bits / 8 + 1);
  }

  // An object identifier: 06 00 for none; a single sub-identifier cannot be
  // written (false).
  bool put_object_id(const uint32_t* subids, size_t n) {
    size_t end = pos_;
    if (n == 1) return false;
    if (n >= 2) {
      // At most 5 bytes a sub-identifier, 6 for the first two together.
      if (pos_ >= 5 * n) {
        uint8_t* p = buffer_ + pos_;
        for (size_t i = n; i > 2;) {
          if (i - 2 >= 8 && eight_small_subids_before(p, subids + i - 8)) {
            p -= 8;
            i -= 8;
          } else {
            p = subid_before(p, subids[--i]);
          }
        }
        p = subid_before(p, 40ull * subids[0] + subids[1]);
        pos_ = static_cast<size_t>(p - buffer_);
      } else {
        for (size_t i = n; i-- > 2;) put_subid(subids[i]);
        put_subid(40ull * subids[0] + subids[1]);
      }
    }
    put_header(0x06, end - pos_);
    return true;
  }

 private:
  // The n low bytes of v (n at most 9, the ninth a leading 00), then the header.
  void put_number(uint8_t tag, uint64_t v, size_t n) {
    if (pos_ >= 11) {
      // All eight bytes go in, big-endian, in front of the cursor, which
      // then takes the n that belong to the number: the others are free
      // room, written over by what comes before.
      uint8_t* p = buffer_ + pos_;
      if constexpr (std::endian::native == std::endian::little) {
        const uint64_t big = __builtin_bswap64(v);
        std::memcpy(p - 8, &big, 8);
      } else {
        std::memcpy(p - 8, &v, 8);
      }
      p -= n;
      if (n > 8) *p = 0;
      *--p = static_cast<uint8_t>(n);
      *--p = tag;
      pos_ = static_cast<size_t>(p - buffer_);
      return;
    }
    for (size_t i = 0; i < n; ++i) put_byte(i < 8 ? static_cast<uint8_t>(v >> (8 * i)) : 0);
    put_header(tag, n);
  }

  // Eight sub-identifiers in a row below 128 are written as one byte each,
  // in front of p (room checked): false, writing nothing, when one is not.
  static bool eight_small_subids_before(uint8_t* p, const uint32_t* eight) {
#if defined(__SSE2__)
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eight));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eight + 4));
    const __m128i large = _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi32(~0x7F));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(large, _mm_setzero_si128())) != 0xFFFF) return false;
    const __m128i words = _mm_packs_epi32(low, high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p - 8), _mm_packus_epi16(words, words));
    return true;
#else
    uint32_t any = 0;
    for (size_t k = 0; k < 8; ++k) any |= eight[k];
    if (any >= 0x80) return false;
    for (size_t k = 0; k < 8; ++k) p[k - 8] = static_cast<uint8_t>(eight[k]);
    return true;
#endif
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

  // The same, in front of p, whose room was checked.
  static uint8_t* subid_before(uint8_t* p, uint64_t v) {
    *--p = static_cast<uint8_t>(v & 0x7F);
    for (v >>= 7; v != 0; v >>= 7) *--p = static_cast<uint8_t>(0x80 | (v & 0x7F));
    return p;
  }

  uint8_t* buffer_ = nullptr;
  size_t pos_ = 0;
  bool overflow_ = false;
};
