// The font-list file: the full names of the TrueType faces installed on the
// machine, written by the user-interface library and read by the renderer
// (which must not enumerate fonts in the spooler's context).
//
// File: u32 B, then B bytes: the names, UTF-16LE, each NUL-terminated, then
// one more NUL. The file is exactly B + 4 bytes, B at most 0x100000. It lives
// in the owner-only state folder and is replaced whole by a rename, so a
// reader that maps it never sees a half-written file.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "win/base.h"
#include "win/font_enum.h"

inline constexpr DWORD FONTLIST_MAX_BYTES = 0x100000;
inline constexpr char16_t FONTLIST_FILE_NAME[] = u"Qzzrtfnt.tmp";

// What the calling library enumerates through: its front end's
// EnumFontFamiliesW and a screen device context.
struct FONTLISTSOURCE {
  ENUMFONTFAMILIESW enumerate;
  HDC dc;
};

// The names gathered by the enumeration callbacks.
struct FONTFAMILYLIST {
  FONTLISTSOURCE source;
  std::vector<std::u16string> names;  // in enumeration order
  std::unordered_set<std::u16string> listed;
  DWORD total;   // bytes of the names with their NULs
  bool failed;   // an allocation failed: nothing is written
};

// The file's path (a new block; free with FreeFontListFileName), or null.
LPWSTR MakeFontListFileName();
void FreeFontListFileName(LPWSTR name);
// Creates (replacing) the file with read and write access and no sharing.
HANDLE CreateFontListFile(LPCWSTR name);
BOOL CloseFontListFile(HANDLE file);
void FreeFontFamilyList(FONTFAMILYLIST* list);
// The EnumFontFamiliesW callbacks: per family, then per face of a family.
int EnumFamilyProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM data);
int EnumFaceProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM data);
// The full names of the TrueType faces `source` enumerates, each once, in
// enumeration order (through the two callbacks above); false when the
// enumeration failed.
bool ListTrueTypeFullNames(const FONTLISTSOURCE& source, std::vector<std::u16string>* names);
// Enumerates the TrueType faces through `source` and writes the file; an
// empty file when the names would pass the size cap or the enumeration
// failed. True on success.
BOOL WriteFontListFile(const FONTLISTSOURCE& source);

// The list block of the file (B bytes, a new block freed with
// FreeFontListBlock) when its length, size cap and final NULs are right;
// else null. `token` must not be null.
BYTE* ReadFontListFile(const void* token, DWORD* size);
void FreeFontListBlock(BYTE* block);
// True when `bytes` hold a whole list: an even size up to the cap, names
// each ended by a NUL and one more NUL at the end.
bool IsValidFontList(const BYTE* bytes, DWORD size);
