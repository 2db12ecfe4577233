/*
 * Captures a PDEV's output in memory: the constructor points the PDEV's sink at a static function
 * that appends to the latest instance's byte vector. DecodeAsPage wraps those bytes in a fixed
 * session-and-page prologue and epilogue before decoding them, and PageOps lists the decoded
 * operators' names.
 */
#include "xl_capture.h"

#include <cstring>

#include "pclxl_operators.h"

namespace rendertest {

namespace {
CapturedPdev* g_current = nullptr;
}

CapturedPdev::CapturedPdev() : pdev_(new PDEV{}), printerData_(new PRINTERDATA{}) {
  pdev_->pPrinterData = printerData_.get();
  pdev_->pfnSink = &Sink;
  ResetGsCache(&pdev_->gs);
  // Sink has no instance argument it uses, so writes go to whichever CapturedPdev was constructed
  // last.
  g_current = this;
}

LONG CapturedPdev::Sink(PDEV*, const BYTE* bytes, DWORD count) {
  CapturedPdev* self = g_current;
  // A write crossing the limit stores only what fits and returns that shorter count; e.g. limit
  // 10, 8 held, count 5 gives room 2.
  if (self->bytes_.size() + count > self->limit_) {
    size_t room = self->limit_ - self->bytes_.size();
    self->bytes_.insert(self->bytes_.end(), bytes, bytes + room);
    return LONG(room);
  }
  self->bytes_.insert(self->bytes_.end(), bytes, bytes + count);
  return LONG(count);
}

pxltest::pclxl::Stream CapturedPdev::DecodeAsPage() const {
  using namespace std::string_literals;
  static const std::string head =
      ") HP-PCL XL;2;0;test\n"s +
      "\xD1\x58\x02\x58\x02\xF8\x89\xC0\x00\xF8\x86\xC0\x00\xF8\x8F\x41"s +  // BeginSession
      "\xC0\x00\xF8\x88\xC0\x01\xF8\x82\x48"s +                               // OpenDataSource
      "\xC0\x00\xF8\x28\xC0\x02\xF8\x25\x43"s;                                // BeginPage A4
  static const std::string tail =
      "\xC1\x01\x00\xF8\x31\x44"s +  // EndPage
      "\x49\x42"s;                   // CloseDataSource, EndSession
  std::vector<uint8_t> all(head.begin(), head.end());
  all.insert(all.end(), bytes_.begin(), bytes_.end());
  all.insert(all.end(), tail.begin(), tail.end());
  return pxltest::pclxl::DecodeStream(all);
}

std::vector<std::string> CapturedPdev::PageOps() const {
  auto stream = DecodeAsPage();
  std::vector<std::string> names;
  for (const auto& page : stream.Pages()) {
    for (const auto& op : page.body) names.emplace_back(op.name);
  }
  return names;
}

}  // namespace rendertest
