// The two font files that come from outside the renderer: the font-list
// file the user-interface library leaves in the state folder, and the
// font-substitution table stored in the printer data (blob 0). A list the
// reader accepts ends in two NULs, so every name ends inside it; a table
// the check accepts
// answers look-ups and edits inside its bytes, and every edit is a table
// the check accepts again.
//
// Input: a first byte choosing the file (even: the font list, odd: the
// substitution table), then the file's bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "keep_until_exit.h"
#include "kernel/utf.h"
#include "model/font_list.h"
#include "model/font_substitution.h"
#include "testing/state_dir.h"
#include "write_file.h"

namespace {

pxltest::ScopedStateDir* g_state = nullptr;
std::string g_list_path;

void FontList(const std::uint8_t* data, std::size_t size) {
  fuzzcommon::WriteWholeFile(g_list_path, data, size);
  DWORD bytes = 0;
  int token = 0;
  BYTE* list = ReadFontListFile(&token, &bytes);
  if (list == nullptr) return;
  // Names of two-byte characters, ended by the last NUL at the latest: a
  // walk over them name by name stays inside the block.
  if (bytes < 2 || bytes % 2 != 0 || bytes > FONTLIST_MAX_BYTES) std::abort();
  std::unique_ptr<char16_t[]> names(new char16_t[bytes / 2]);
  std::memcpy(names.get(), list, bytes);
  const std::size_t units = bytes / 2;
  if (names[units - 1] != 0 || (units > 1 && names[units - 2] != 0)) std::abort();
  for (std::size_t i = 0; i + 1 < units; ++i) {
    while (names[i] != 0) ++i;  // ends at the latest at the last NUL
  }
  FreeFontListBlock(list);
}

void SubstitutionTable(const std::uint8_t* data, std::size_t size) {
  // Exactly the stored bytes, so that AddressSanitizer sees a read past them.
  std::unique_ptr<BYTE[]> stored(new BYTE[size ? size : 1]);
  std::memcpy(stored.get(), data, size);
  if (!IsValidFontSubstitutionTable(stored.get(), static_cast<DWORD>(size))) return;
  const auto* table = reinterpret_cast<const FONTSUBTABLE*>(stored.get());
  if (FontSubstitutionTableSize(table) != size) std::abort();
  // The first face, and faces the table may or may not hold.
  const std::u16string first(table);
  for (const char16_t* face : {first.c_str(), u"Arial", u"", u"Times New Roman"}) {
    const WCHAR* partner = LookupFontSubstitution(table, face);
    if (partner != nullptr && (partner < table || partner >= table + size / 2)) std::abort();
    for (const char16_t* with : {static_cast<const char16_t*>(nullptr), u"Courier"}) {
      FONTSUBTABLE* edited = EditFontSubstitutionTable(table, face, with);
      if (edited != nullptr && !IsValidFontSubstitutionTable(edited, FontSubstitutionTableSize(edited)))
        std::abort();
      FreeFontSubstitutionTable(edited);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_state = fuzzcommon::KeepUntilExit(new pxltest::ScopedStateDir);
  LPWSTR name = MakeFontListFileName();
  if (name == nullptr) std::abort();
  g_list_path = pxl::Utf16ToUtf8(name);
  FreeFontListFileName(name);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 2 * FONTLIST_MAX_BYTES) return 0;
  if (data[0] % 2 == 0) FontList(data + 1, size - 1);
  else SubstitutionTable(data + 1, size - 1);
  return 0;
}
