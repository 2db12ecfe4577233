#include "modeldb_memory.h"

#include <cstdlib>
#include <cstring>

namespace modeldb {

void* Alloc(std::size_t bytes) { return std::calloc(bytes ? bytes : 1, 1); }

void Free(void* block) { std::free(block); }

WCHAR* AnsiToWide(const char* text, std::size_t n) {
  auto* out = static_cast<WCHAR*>(Alloc((n + 1) * sizeof(WCHAR)));
  if (out == nullptr) return nullptr;
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
  return out;
}

WCHAR* CopyWide(const WCHAR* text) {
  if (text == nullptr) return nullptr;
  std::size_t n = 0;
  while (text[n]) ++n;
  auto* out = static_cast<WCHAR*>(Alloc((n + 1) * sizeof(WCHAR)));
  if (out) std::memcpy(out, text, n * sizeof(WCHAR));
  return out;
}

}  // namespace modeldb
