// Reads back what WriteIdentityValues stored: one value per key, named as
// the key's own path.
#include "model/identity_values.h"

#include <cstring>
#include <string>
#include <vector>

#include "model/printer_record.h"
#include "printer_secrets.h"
#include "win/winreg.h"

// Opens "Printers\" + printer + suffix under HKEY_CURRENT_USER and queries the value's size first,
// then its bytes. A protected value must be REG_BINARY and is unprotected; any other value must be
// REG_SZ. The bytes are read as UTF-16, cut at the first NUL, and stored through
// SetItemValueChecked with size -1, so the stored size comes from the text.
bool LoadIdentityValue(LPCWSTR printer, const WCHAR* suffix, bool isProtected, ITEMID id, PRINTERDATA* ppd) {
  if (printer == nullptr || suffix == nullptr || ppd == nullptr) return false;
  std::u16string path = u"Printers\\";
  path += printer;
  path += suffix;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(key, path.c_str(), nullptr, &type, nullptr, &size);
  std::vector<BYTE> stored(size);
  // A zero-size value skips the second read and loads as empty text.
  if (status == ERROR_SUCCESS && size > 0) {
    status = RegQueryValueExW(key, path.c_str(), nullptr, &type, stored.data(), &size);
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != (isProtected ? REG_BINARY : REG_SZ)) return false;
  stored.resize(size);

  std::string clear;
  if (!isProtected) {
    clear.assign(stored.begin(), stored.end());
  } else if (!stored.empty() && !UnprotectBytes(stored.data(), stored.size(), &clear)) {
    return false;
  }
  // Whole characters, without a NUL the text may or may not carry.
  clear.resize(clear.size() & ~std::size_t(1));
  std::u16string text(clear.size() / 2, u'\0');
  std::memcpy(text.data(), clear.data(), clear.size());
  // The plain bytes are wiped as soon as they are in text, and text itself is wiped below, whether
  // or not it was stored.
  SecureZero(clear.data(), clear.size());
  if (size_t nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);
  // The text and its NUL, in bytes, must fit IDENTITY_VALUE_BYTES; a longer text is not stored and
  // false is returned.
  bool fits = (text.size() + 1) * 2 <= IDENTITY_VALUE_BYTES;
  bool loaded = false;
  if (fits) {
    ITEMVALUE value = ItemText(text.c_str());
    loaded = SetItemValueChecked(id, nullptr, ppd, -1, ITEMTYPE_WTEXT, &value);
  }
  SecureZero(text.data(), text.size() * 2);
  return loaded;
}
