#include "modeldb_memory.h"

#include <cstring>
#include <string>

#include "model/conversions.h"

namespace modeldb {

void* Alloc(std::size_t bytes) { return AllocLocked(bytes ? bytes : 1); }

void Free(void* block) { FreeLocked(block); }

WCHAR* AnsiToWide(const char* text, std::size_t n) {
  // The conversion takes a terminated text; a NUL inside the bytes ends it.
  // Texts of records are short: most are terminated on the stack.
  char small[256];
  int chars = 0;
  if (n < sizeof small) {
    std::memcpy(small, text, n);
    small[n] = '\0';
    return MultiByteToNewWide(0, small, &chars);
  }
  const std::string terminated(text, n);
  return MultiByteToNewWide(0, terminated.c_str(), &chars);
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
