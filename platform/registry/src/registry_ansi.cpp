// The ANSI registry calls. Names and texts pass through the process's ANSI
// code page.
#include <cstring>
#include <string>

#include "kernel/code_page.h"
#include "registry_internal.h"

namespace {

// The text is converted in two passes, one to measure and one to fill; a conversion that fails
// gives an empty string. Because the size is explicit, a terminator inside it is converted too.
std::u16string Widen(const char* text, std::size_t size) {
  if (size == 0) return u"";
  int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(size), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(size), out.data(), n);
  return out;
}

// A null text becomes empty, so a null value name addresses the unnamed value.
std::u16string Widen(const char* text) { return text ? Widen(text, std::char_traits<char>::length(text)) : u""; }

std::string Narrow(const char16_t* text, std::size_t size) {
  if (size == 0) return "";
  int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  // The same two-pass conversion is used toward the ANSI code page.
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(size), out.data(), n, nullptr, nullptr);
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
  // Stored UTF-16 text comes back in ANSI, and the reported size is the ANSI size. Example: u"ab"
  // with its terminator is 6 stored bytes, giving 3 characters and 3 ANSI bytes; an odd trailing
  // byte is dropped by the halving.
  if (IsText(type)) {
    std::u16string wide(data.size() / 2, u'\0');
    if (!wide.empty()) std::memcpy(wide.data(), data.data(), wide.size() * 2);
    std::string narrow = Narrow(wide.data(), wide.size());
    data.assign(narrow.begin(), narrow.end());
  }
  return CopyData(data, lpData, lpcbData);
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  // Non-text types and null data pass through unchanged. Text is widened over the full cbData, so
  // N ANSI bytes are stored as twice the wide character count in bytes.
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
