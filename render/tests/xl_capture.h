// A PDEV whose output goes into memory, for the encoder's tests: the bytes
// can be read back as a decoded PCL XL stream, and the output can be told to
// refuse a write part-way.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pdev.h"
#include "testing/pclxl_decoder.h"

namespace rendertest {

class CapturedPdev {
 public:
  CapturedPdev();
  PDEV* get() { return pdev_.get(); }
  PDEV* operator->() { return pdev_.get(); }
  std::vector<uint8_t>& bytes() { return bytes_; }
  void Clear() { bytes_.clear(); }
  // The write that would take the output past `limit` bytes fails.
  void FailAfter(size_t limit) { limit_ = limit; }

  // Decodes what was written as the body of one page: the captured bytes
  // are wrapped in a session and a page and read back strictly.
  pxltest::pclxl::Stream DecodeAsPage() const;
  // The operators of that page body.
  std::vector<std::string> PageOps() const;

 private:
  static LONG Sink(PDEV* pdev, const BYTE* bytes, DWORD count);
  std::unique_ptr<PDEV> pdev_;
  std::unique_ptr<PRINTERDATA> printerData_;
  std::vector<uint8_t> bytes_;
  size_t limit_ = std::numeric_limits<size_t>::max();
};

}  // namespace rendertest
