// The local heap: blocks that remember their size, from the C heap.
#include "win/local_memory.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr std::size_t kHeader = 16;  // keeps the block 16-byte aligned
}

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  auto* block = static_cast<unsigned char*>(std::malloc(kHeader + uBytes));
  if (!block) return nullptr;
  std::memcpy(block, &uBytes, sizeof uBytes);
  if (uFlags & LMEM_ZEROINIT) std::memset(block + kHeader, 0, uBytes);
  return block + kHeader;
}

HLOCAL LocalFree(HLOCAL hMem) {
  if (hMem) std::free(static_cast<unsigned char*>(hMem) - kHeader);
  return nullptr;
}

SIZE_T LocalSize(HLOCAL hMem) {
  if (!hMem) return 0;
  SIZE_T size = 0;
  std::memcpy(&size, static_cast<unsigned char*>(hMem) - kHeader, sizeof size);
  return size;
}
