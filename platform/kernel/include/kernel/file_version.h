// Version information of files: the version resource a library carries (a
// VS_VERSIONINFO block), found in the file's bytes as a resource reader
// finds it in a file loaded as data, so no code of the file runs. Windows
// names, signatures and block layout.
#pragma once

#include "win/base.h"

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// The bytes of the file's version information, 0 (ERROR_RESOURCE_TYPE_NOT_FOUND)
// when it has none or cannot be read; *handle is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle);
// Copies at most `length` bytes of it into data.
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD length, LPVOID data);
// A value of the block: "\" the VS_FIXEDFILEINFO, "\VarFileInfo\Translation"
// the language and code page pairs, "\StringFileInfo\llllcccc\Name" a text
// (length in characters, its terminator included). Keys compare without
// regard to case. The pointer points into the block.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, UINT* length);
