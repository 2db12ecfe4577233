/*
 * Wraps the kernel's code-page converters in the engine's counted-buffer calls. Both N functions
 * convert the whole source with code page 0 into a temporary string. They then copy as much as
 * fits into the caller's buffer and report the bytes copied, or zero when there is no output
 * buffer.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "gdi/engine.h"
#include "kernel/code_page.h"

void EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage) {
  if (OemCodePage) *OemCodePage = static_cast<USHORT>(GetOEMCP());
  if (AnsiCodePage) *AnsiCodePage = static_cast<USHORT>(GetACP());
}

void EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString,
                            PULONG BytesInUnicodeString, PCHAR MultiByteString,
                            ULONG BytesInMultiByteString) {
  std::u16string wide;
  const int source = static_cast<int>(BytesInMultiByteString);
  if (MultiByteString && source > 0) {
    int chars = MultiByteToWideChar(0, 0, MultiByteString, source, nullptr, 0);
    wide.resize(chars > 0 ? chars : 0);
    if (chars > 0) MultiByteToWideChar(0, 0, MultiByteString, source, wide.data(), chars);
  }
  ULONG bytes = std::min<ULONG>(static_cast<ULONG>(wide.size() * sizeof(WCHAR)),
                                MaxBytesInUnicodeString & ~1u);
  if (UnicodeString) std::memcpy(UnicodeString, wide.data(), bytes);
  if (BytesInUnicodeString) *BytesInUnicodeString = UnicodeString ? bytes : 0;
}

void EngUnicodeToMultiByteN(PCHAR MultiByteString, ULONG MaxBytesInMultiByteString,
                            PULONG BytesInMultiByteString, PWSTR UnicodeString,
                            ULONG BytesInUnicodeString) {
  std::string narrow;
  // A trailing odd byte of the source is ignored.
  const int source = static_cast<int>(BytesInUnicodeString / sizeof(WCHAR));
  if (UnicodeString && source > 0) {
    int bytes = WideCharToMultiByte(0, 0, UnicodeString, source, nullptr, 0, nullptr, nullptr);
    narrow.resize(bytes > 0 ? bytes : 0);
    if (bytes > 0) {
      WideCharToMultiByte(0, 0, UnicodeString, source, narrow.data(), bytes, nullptr, nullptr);
    }
  }
  // A double-byte character is not cut in half at the end of the room.
  ULONG bytes = 0;
  while (bytes < narrow.size()) {
    ULONG step = IsDBCSLeadByte(static_cast<BYTE>(narrow[bytes])) ? 2 : 1;
    // For example, with 2 bytes of room and the text "A" followed by a double-byte character, only
    // "A" is copied.
    if (bytes + step > MaxBytesInMultiByteString || bytes + step > narrow.size()) break;
    bytes += step;
  }
  if (MultiByteString) std::memcpy(MultiByteString, narrow.data(), bytes);
  if (BytesInMultiByteString) *BytesInMultiByteString = MultiByteString ? bytes : 0;
}
