// The ANSI registry calls. Texts pass through code page 1252, the system's
// ANSI code page.
#include <cstring>
#include <string>

#include "registry_internal.h"

namespace {

// Code page 1252 bytes 0x80-0x9F; the other bytes are Latin-1. Unassigned
// bytes map to themselves, as the platform's table does.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u16string Widen(const char* text, std::size_t size) {
  std::u16string out;
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    out += (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : static_cast<char16_t>(b);
  }
  return out;
}

std::u16string Widen(const char* text) { return text ? Widen(text, std::char_traits<char>::length(text)) : u""; }

std::string Narrow(const char16_t* text, std::size_t size) {
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    char16_t c = text[i];
    char b = '?';
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      b = static_cast<char>(c);
    } else {
      for (int k = 0; k < 32; ++k) {
        if (kHigh[k] == c) b = static_cast<char>(0x80 + k);
      }
    }
    out += b;
  }
  return out;
}

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

}  // namespace

using namespace pxl::registry;

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return OpenKey(hKey, Widen(lpSubKey), samDesired, phkResult);
}

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR lpClass, DWORD, REGSAM samDesired,
                        const SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return CreateKey(hKey, Widen(lpSubKey), Widen(lpClass), samDesired, phkResult, lpdwDisposition);
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  DWORD type = 0;
  std::vector<BYTE> data;
  if (LSTATUS rc = QueryValue(hKey, Widen(lpValueName), &type, &data); rc != ERROR_SUCCESS) return rc;
  if (lpType) *lpType = type;
  if (IsText(type)) {
    std::u16string wide(data.size() / 2, u'\0');
    if (!wide.empty()) std::memcpy(wide.data(), data.data(), wide.size() * 2);
    std::string narrow = Narrow(wide.data(), wide.size());
    data.assign(narrow.begin(), narrow.end());
  }
  return CopyData(data, lpData, lpcbData);
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (!IsText(dwType) || !lpData) return SetValue(hKey, Widen(lpValueName), dwType, lpData, cbData);
  std::u16string wide = Widen(reinterpret_cast<const char*>(lpData), cbData);
  return SetValue(hKey, Widen(lpValueName), dwType, reinterpret_cast<const BYTE*>(wide.data()),
                  static_cast<DWORD>(wide.size() * 2));
}

LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) { return DeleteValue(hKey, Widen(lpValueName)); }

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return DeleteKey(hKey, Widen(lpSubKey), false);
}
