// Reads BER between a start and an end that never move past the datagram:
// every length is checked against the bytes left before it is used.
#pragma once

#include <cstddef>
#include <cstdint>

class CVrsBerReader {
 public:
  CVrsBerReader() = default;
  CVrsBerReader(const uint8_t* start, const uint8_t* end) : start_(start), cursor_(start), end_(end) {}

  const uint8_t* start() const { return start_; }
  const uint8_t* cursor() const { return cursor_; }
  size_t left() const { return static_cast<size_t>(end_ - cursor_); }
  size_t consumed() const { return static_cast<size_t>(cursor_ - start_); }
  // Ends reading after n bytes from the start (n at most what is there).
  void limit(size_t n) { end_ = start_ + n; }

  bool peek_byte(uint8_t* b) const {
    if (cursor_ == end_) return false;
    *b = *cursor_;
    return true;
  }

  bool read_byte(uint8_t* b) {
    if (cursor_ == end_) return false;
    *b = *cursor_++;
    return true;
  }

  // Definite lengths only, at most 4 length bytes; false for the indefinite
  // form, for too many length bytes and for a length past the end.
  bool read_length(size_t* n) {
    uint8_t first = 0;
    if (!read_byte(&first)) return false;
    if (first < 0x80) {
      *n = first;
    } else {
      size_t count = first & 0x7F;
      if (count == 0 || count > 4 || count > left()) return false;
      uint64_t v = 0;
      for (size_t i = 0; i < count; ++i) v = (v << 8) | *cursor_++;
      *n = static_cast<size_t>(v);
    }
    return *n <= left();
  }

  // A tag that must be `tag`, then its length.
  bool read_header(uint8_t tag, size_t* n) {
    // The usual short form, both bytes checked at once.
    if (end_ - cursor_ >= 2 && cursor_[1] < 0x80) {
      if (cursor_[0] != tag) return false;
      *n = cursor_[1];
      cursor_ += 2;
      return *n <= left();
    }
    uint8_t got = 0;
    return read_byte(&got) && got == tag && read_length(n);
  }

  // How many whole elements (tag, length, content) follow the cursor up to
  // the end, at most `most`, read by their headers alone and stopping at the
  // first that is not whole. A hint for making room: elements are checked as
  // they are read.
  size_t count_elements(size_t most) const {
    size_t n = 0;
    const uint8_t* p = cursor_;
    while (n < most && end_ - p >= 2) {
      size_t length = p[1];
      p += 2;
      if (length >= 0x80) {
        size_t count = length & 0x7F;
        if (count == 0 || count > 4 || count > static_cast<size_t>(end_ - p)) break;
        for (length = 0; count != 0; --count) length = (length << 8) | *p++;
      }
      if (length > static_cast<size_t>(end_ - p)) break;
      p += length;
      ++n;
    }
    return n;
  }

  const uint8_t* take(size_t n) {
    if (n > left()) return nullptr;
    const uint8_t* at = cursor_;
    cursor_ += n;
    return at;
  }

 private:
  const uint8_t* start_ = nullptr;
  const uint8_t* cursor_ = nullptr;
  const uint8_t* end_ = nullptr;
};
