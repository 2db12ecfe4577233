// Code pages and text conversion. The ANSI code page is one fixed page for the
// whole process: 1252 unless a test selects 932 (double-byte). UTF-8 is also
// understood.
#pragma once

#include <optional>
#include <string>

#include "win/base.h"
#include "win/nls.h"

UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT codePage);
BOOL IsDBCSLeadByte(BYTE test);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE test);

// As on Windows: a source length of -1 takes the text with its NUL; a
// destination size of 0 asks for the size needed; too small a destination
// fails with ERROR_INSUFFICIENT_BUFFER. Characters the page lacks become the
// page's default character.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                        int dstChars);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                        int dstBytes, LPCSTR defaultChar, BOOL* usedDefaultChar);

namespace pxl {
// An ANSI text (NUL-terminated) as wide text; nothing for a null or
// unconvertible one. The A forms of the stand-ins take their W forms' way.
std::optional<std::u16string> AnsiToWide(LPCSTR text);

// How many times WideCharToMultiByte has been called in this process, so a
// test can tell a conversion made once from one repeated per character.
unsigned long WideToMultiByteCalls();

// Selects the ANSI code page (1252 or 932) and returns the previous one; any
// other page is refused and the current one returned.
UINT SetAnsiCodePage(UINT codePage);

// Selects an ANSI code page for the life of the object.
class ScopedAnsiCodePage {
 public:
  explicit ScopedAnsiCodePage(UINT codePage) : previous_(SetAnsiCodePage(codePage)) {}
  ~ScopedAnsiCodePage() { SetAnsiCodePage(previous_); }
  ScopedAnsiCodePage(const ScopedAnsiCodePage&) = delete;
  ScopedAnsiCodePage& operator=(const ScopedAnsiCodePage&) = delete;

 private:
  UINT previous_;
};
}  // namespace pxl
