/*
 * Keeps the buffer's bytes in vrc::block_allocate blocks. Every change builds a new block of
 * length + 1 bytes with a 0 after the bytes and only then frees the old block, so a failed
 * allocation leaves the buffer as it was. An empty buffer holds no block at all (data_ NULL),
 * which data() reports and c_str turns into "". The text and buffer forms of set, append and
 * equals only measure their input and go through the (bytes, n) forms.
 */
#include "basekit/octet_buffer.h"

#include <cstring>

#include "basekit/memory.h"

using NVrcResult::ECode;

CVrsOctetBuffer* CVrsOctetBuffer::create(ECode* err) {
  // A local subclass reaches the protected constructor, so buffers are made only through create.
  struct Made : CVrsOctetBuffer {};
  return vrc::create_reporting<Made>(err);
}

CVrsOctetBuffer::~CVrsOctetBuffer() { vrc::block_free(data_); }

void CVrsOctetBuffer::release() { delete this; }

size_t CVrsOctetBuffer::length() const { return length_; }

const uint8_t* CVrsOctetBuffer::data() const { return data_; }

ECode CVrsOctetBuffer::set(const void* bytes, size_t n) {
  if (n == 0) {
    vrc::block_free(data_);
    data_ = nullptr;
    length_ = 0;
    return NVrcResult::eOk;
  }
  if (bytes == nullptr) return NVrcResult::eBadArgument;
  // One byte more than n for the trailing 0: "abc" takes a 4-byte block.
  uint8_t* block = vrc::block_allocate(n + 1);
  if (block == nullptr) return NVrcResult::eOutOfMemory;
  std::memcpy(block, bytes, n);
  block[n] = 0;
  // The old block is freed only after the copy, so bytes taken from this buffer's own data are
  // still readable.
  vrc::block_free(data_);
  data_ = block;
  length_ = n;
  return NVrcResult::eOk;
}

ECode CVrsOctetBuffer::set_text(const char* text) {
  return set(text, text != nullptr ? std::strlen(text) : 0);
}

ECode CVrsOctetBuffer::append(const void* bytes, size_t n) {
  if (n == 0) return NVrcResult::eOk;
  if (bytes == nullptr) return NVrcResult::eBadArgument;
  uint8_t* block = vrc::block_allocate(length_ + n + 1);
  if (block == nullptr) return NVrcResult::eOutOfMemory;
  // Example: old length 3 plus 2 appended bytes gives a 6-byte block, with bytes 0 to 4 filled and
  // block[5] the 0.
  if (length_ != 0) std::memcpy(block, data_, length_);
  std::memcpy(block + length_, bytes, n);
  block[length_ + n] = 0;
  vrc::block_free(data_);
  data_ = block;
  length_ += n;
  return NVrcResult::eOk;
}

ECode CVrsOctetBuffer::append_text(const char* text) {
  if (text == nullptr) return NVrcResult::eOk;
  return append(text, std::strlen(text));
}

ECode CVrsOctetBuffer::append_buffer(const CVrsOctetBuffer* other) {
  if (other == nullptr) return NVrcResult::eOk;
  return append(other->data(), other->length());
}

ECode CVrsOctetBuffer::clone(CVrsOctetBuffer** out) const {
  if (out == nullptr) return NVrcResult::eBadArgument;
  *out = nullptr;
  ECode err = NVrcResult::eOk;
  CVrsOctetBuffer* copy = create(&err);
  if (copy == nullptr) return err;
  // The copy goes through set, so an empty source gives an empty copy that has no block.
  err = copy->set(data_, length_);
  if (err != NVrcResult::eOk) {
    // A failed copy is a failure, not an empty success.
    copy->release();
    return err;
  }
  *out = copy;
  return NVrcResult::eOk;
}

bool CVrsOctetBuffer::equals(const void* bytes, size_t n) const {
  if (n == 0) return length_ == 0;
  // A nonzero n equal to length_ means data_ is not NULL here.
  return bytes != nullptr && n == length_ && std::memcmp(bytes, data_, n) == 0;
}

bool CVrsOctetBuffer::equals_text(const char* text) const {
  if (text == nullptr) return false;
  return equals(text, std::strlen(text));
}

bool CVrsOctetBuffer::equals_buffer(const CVrsOctetBuffer* other) const {
  if (other == nullptr) return false;
  return equals(other->data(), other->length());
}
