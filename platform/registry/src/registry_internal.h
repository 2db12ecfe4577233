// The registry operations behind the wide and ANSI calls.
#pragma once

#include <string_view>
#include <vector>

#include "win/winreg.h"

namespace pxl::registry {

LSTATUS OpenKey(HKEY base, std::u16string_view path, REGSAM sam, PHKEY result);
LSTATUS CreateKey(HKEY base, std::u16string_view path, std::u16string_view key_class, REGSAM sam, PHKEY result,
                  LPDWORD disposition);
LSTATUS QueryValue(HKEY key, std::u16string_view name, DWORD* type, std::vector<BYTE>* data);
LSTATUS SetValue(HKEY key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size);
LSTATUS DeleteValue(HKEY key, std::u16string_view name);
LSTATUS DeleteKey(HKEY key, std::u16string_view path, bool tree);
// The size protocol of a query: `data` into `out` when it fits in *cb.
LSTATUS CopyData(const std::vector<BYTE>& data, LPBYTE out, LPDWORD cb);

}  // namespace pxl::registry
