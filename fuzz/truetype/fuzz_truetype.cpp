// The TrueType reader on arbitrary files: every directory, table, glyph,
// metric, composite and substitution read stays inside the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fonts/truetype_file.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs over 1<<24 bytes (16 MiB) are skipped, so the size always fits the DWORD casts below.
  if (size > (1u << 24)) return 0;
  const std::vector<BYTE> file(data, data + size);
  // Each file is read under two face names, the second being the first with '@' in front; a
  // non-zero answer means the reader refused it, and that name is skipped.
  for (const char16_t* face : {u"Fuzz", u"@Fuzz"}) {
    TTFILE tt;
    if (ReadTrueTypeFile(file.data(), DWORD(file.size()), reinterpret_cast<const WCHAR*>(face), &tt) != 0) continue;
    std::vector<BYTE> header;
    BuildTrueTypeFontHeader(&tt, 590, 1024, &header);
    std::vector<WORD> ids;
    // Glyph ids 0 to 63 are read whatever the file holds, so ids past its glyph count are tried
    // too; the results are discarded.
    for (WORD g = 0; g < 64; ++g) {
      ids.push_back(g);
      const BYTE* p;
      DWORD n;
      WORD advance;
      SHORT bearing;
      ReadGlyphData(&tt, g, &p, &n);
      ReadHorizontalMetrics(&tt, g, &advance, &bearing);
      ReadVerticalMetrics(&tt, g, &advance, &bearing);
    }
    BatchReadable(&tt, DWORD(ids.size()), ids.data());
    ApplyVerticalSubstitution(&tt, DWORD(ids.size()), ids.data());
  }
  return 0;
}
