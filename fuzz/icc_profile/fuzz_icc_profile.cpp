// Any bytes as an ICC profile: the reader must never read outside them, and
// whatever it answers, the object it leaves must convert pixels and free
// every block it took.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "colour/colour_match.h"
#include "kernel/global_memory.h"

namespace {

struct Bytes {
  const uint8_t* data;
  size_t size;
};

bool ReadBytes(void* context, ULONGLONG offset, void* buffer, DWORD count) {
  const auto* b = static_cast<const Bytes*>(context);
  if (offset > b->size || count > b->size - offset) std::abort();  // the reader's bounds failed
  std::memcpy(buffer, b->data + offset, count);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const long blocks = pxl::GlobalBlocksLive();
  Bytes bytes{data, size};
  const ICCSOURCE source{&bytes, size, ReadBytes};
  COLORMATCH cm{};
  const LONG result = ReadIccProfile(&cm, &source);
  if ((result == ICC_OK) != (cm.lMode == COLORMATCH_MATRIX || cm.lMode == COLORMATCH_LUT)) std::abort();
  BYTE pixels[3 * 8] = {0, 0, 0, 255, 255, 255, 128, 64, 32, 250, 251, 252, 1, 2, 3, 240, 0, 17, 9, 99, 199, 77, 77, 77};
  MatchColors(&cm, pixels, pixels, 8);
  FreeColorMatch(&cm);
  if (pxl::GlobalBlocksLive() != blocks) std::abort();
  return 0;
}
