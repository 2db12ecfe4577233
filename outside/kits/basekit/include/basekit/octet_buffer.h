// A byte buffer that always keeps a trailing 0 after its bytes, so that a
// text in it can be read as a C string. The kits hand texts back in it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "basekit/result.h"

class CVrsOctetBuffer {
 public:
  // A new empty buffer; NULL and -3 when it cannot be made.
  static CVrsOctetBuffer* create(NVrcResult::ECode* err = nullptr);

  virtual void release();
  virtual size_t length() const;
  // The bytes, NULL when the length is 0.
  virtual const uint8_t* data() const;
  // n 0 empties the buffer; -3 leaves it unchanged.
  virtual NVrcResult::ECode set(const void* bytes, size_t n);
  virtual NVrcResult::ECode set_text(const char* text);
  virtual NVrcResult::ECode append(const void* bytes, size_t n);
  virtual NVrcResult::ECode append_text(const char* text);
  virtual NVrcResult::ECode append_buffer(const CVrsOctetBuffer* other);
  // -2 for a NULL out, -3 when the copy cannot be made (then *out is NULL).
  virtual NVrcResult::ECode clone(CVrsOctetBuffer** out) const;
  // n 0: true exactly when this buffer is empty.
  virtual bool equals(const void* bytes, size_t n) const;
  virtual bool equals_text(const char* text) const;
  virtual bool equals_buffer(const CVrsOctetBuffer* other) const;
  virtual ~CVrsOctetBuffer();

  // The bytes as a C string ("" when empty).
  const char* c_str() const { return data_ != nullptr ? reinterpret_cast<const char*>(data_) : ""; }

  CVrsOctetBuffer(const CVrsOctetBuffer&) = delete;
  CVrsOctetBuffer& operator=(const CVrsOctetBuffer&) = delete;

 protected:
  CVrsOctetBuffer() = default;

 private:
  size_t length_ = 0;
  uint8_t* data_ = nullptr;
};
