// The print host's PNG and JPEG reader over any bytes: it answers with a
// DIB or a message, and never crashes, reads out of bounds or leaks, on
// damaged headers, chunks, scans and sizes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pxlprint::DibImage image;
  std::string error;
  if (pxlprint::ReadImageBytes(std::vector<BYTE>(data, data + size), &image, &error)) {
    // The rows fill the bits the header promises.
    if (image.bits.size() != size_t(image.Stride()) * size_t(image.height)) __builtin_trap();
    if (image.bitCount <= 8 && image.palette.empty()) __builtin_trap();
  }
  return 0;
}
