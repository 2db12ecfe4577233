// Storage for a value's content: bytes of an octet kind or sub-identifiers
// of an object identifier (never both), the first 64 bytes inline so that
// the usual short strings and identifiers need no heap block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "basekit/memory.h"

template <class T, size_t N>
class SmallVector {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  SmallVector() = default;
  ~SmallVector() { if (data_ != inline_) std::free(data_); }
  SmallVector(const SmallVector&) = delete;
  SmallVector& operator=(const SmallVector&) = delete;

  const T* data() const { return data_; }
  T* data() { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  // The first n items were written through data() (n at most the capacity).
  void set_size(size_t n) { size_ = static_cast<uint32_t>(n); }
  bool empty() const { return size_ == 0; }
  // The heap block the content takes (0 while it is inline).
  size_t heap_bytes() const { return data_ == inline_ ? 0 : vrc::heap_block_bytes(capacity_ * sizeof(T)); }
  void clear() { size_ = 0; }

  // False when out of memory (the content then stays as it was).
  bool assign(const T* items, size_t n) {
    if (!reserve(n)) return false;
    if (n != 0) std::memmove(data_, items, n * sizeof(T));
    size_ = static_cast<uint32_t>(n);
    return true;
  }
  bool push_back(T item) {
    if (size_ == capacity_ && !reserve(static_cast<size_t>(capacity_) * 2)) return false;
    data_[size_++] = item;
    return true;
  }
  bool append(const T* items, size_t n) {
    if (!reserve(size_ + n)) return false;
    if (n != 0) std::memmove(data_ + size_, items, n * sizeof(T));
    size_ += static_cast<uint32_t>(n);
    return true;
  }
  void erase(size_t from, size_t n) {
    if (from >= size_) return;
    if (n > size_ - from) n = size_ - from;
    std::memmove(data_ + from, data_ + from + n, (size_ - from - n) * sizeof(T));
    size_ -= static_cast<uint32_t>(n);
  }
  bool reserve(size_t n) {
    if (n <= capacity_) return true;
    if (n > UINT32_MAX || !vrc::allocation_allowed()) return false;
    T* block = static_cast<T*>(std::malloc(n * sizeof(T)));
    if (block == nullptr) return false;
    if (size_ != 0) std::memcpy(block, data_, size_ * sizeof(T));
    if (data_ != inline_) std::free(data_);
    data_ = block;
    capacity_ = static_cast<uint32_t>(n);
    return true;
  }

 private:
  T inline_[N];
  T* data_ = inline_;
  uint32_t size_ = 0;
  uint32_t capacity_ = N;
};
