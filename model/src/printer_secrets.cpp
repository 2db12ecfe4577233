// Where the passwords of PRINTERDATA live outside memory. The record's copy
// in the printer data (which every user of the printer can read) never holds
// them; the login and user passwords are kept protected under the current
// user's "Printers\" key, the alternate password protected for the machine
// (every user of the printer shares it) in a printer-data value of its own.

#include "printer_secrets.h"

#include <cstring>

#include "model/items.h"
#include "model/printer_record.h"
#include "win/errors.h"
#include "win/wincrypt.h"
#include "win/winreg.h"
#include "win/winspool.h"

namespace {

struct PasswordField {
  ITEMID id;
  std::size_t offset;
  std::size_t bytes;
};
constexpr PasswordField kPasswordFields[] = {
    {1096, offsetof(PRINTERDATA, szAltPassword), sizeof(PRINTERDATA::szAltPassword)},
    {1118, offsetof(PRINTERDATA, szLoginPassword), sizeof(PRINTERDATA::szLoginPassword)},
    {1119, offsetof(PRINTERDATA, szUserPassword), sizeof(PRINTERDATA::szUserPassword)},
};

// The characters of a text item, without the NUL (empty when unreadable).
std::u16string TextItem(const PRINTERDATA* ppd, ITEMID id) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  if (GetItemValue(id, nullptr, ppd, &type, &size, &value) != ITEM_OK || type != ITEMTYPE_WTEXT ||
      value.psz == nullptr || size < 2) {
    return {};
  }
  return std::u16string(value.psz, static_cast<std::size_t>(size / 2 - 1));
}

bool SetRegistryValue(LPCWSTR printer, const WCHAR* suffix, DWORD type, const BYTE* data,
                      DWORD size) {
  std::u16string path = u"Printers\\";
  path += printer;
  path += suffix;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  static const BYTE kNothing = 0;
  LSTATUS status = RegSetValueExW(key, path.c_str(), 0, type, data != nullptr ? data : &kNothing,
                                  size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

bool SetProtectedValue(LPCWSTR printer, const WCHAR* suffix, const std::u16string& text) {
  std::string sealed;
  if (!text.empty() && !ProtectBytes(text.data(), text.size() * 2, &sealed)) return false;
  return SetRegistryValue(printer, suffix, REG_BINARY,
                          reinterpret_cast<const BYTE*>(sealed.data()),
                          static_cast<DWORD>(sealed.size()));
}

}  // namespace

void SecureZero(void* data, std::size_t size) {
  volatile BYTE* p = static_cast<volatile BYTE*>(data);
  while (size-- > 0) *p++ = 0;
}

bool ProtectBytes(const void* data, std::size_t size, std::string* out, bool machine) {
  out->clear();
  DATA_BLOB in{static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(data))};
  DATA_BLOB sealed{0, nullptr};
  const DWORD flags = CRYPTPROTECT_UI_FORBIDDEN | (machine ? CRYPTPROTECT_LOCAL_MACHINE : 0);
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, flags, &sealed)) {
    return false;
  }
  out->assign(reinterpret_cast<const char*>(sealed.pbData), sealed.cbData);
  LocalFree(sealed.pbData);
  return true;
}

bool UnprotectBytes(const void* data, std::size_t size, std::string* out) {
  out->clear();
  DATA_BLOB in{static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(data))};
  DATA_BLOB clear{0, nullptr};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &clear)) {
    return false;
  }
  out->assign(reinterpret_cast<const char*>(clear.pbData), clear.cbData);
  SecureZero(clear.pbData, clear.cbData);
  LocalFree(clear.pbData);
  return true;
}

bool WriteIdentityValues(LPCWSTR printer, const PRINTERDATA* ppd) {
  if (printer == nullptr || ppd == nullptr) return false;
  std::u16string user = TextItem(ppd, 1027);
  bool ok = SetRegistryValue(printer, IDENTITY_USERNAME, REG_SZ,
                             reinterpret_cast<const BYTE*>(user.data()),
                             static_cast<DWORD>(user.size() * 2));
  std::u16string password = TextItem(ppd, 1119);
  ok = SetProtectedValue(printer, IDENTITY_USERPASSWORD, password) && ok;
  SecureZero(password.data(), password.size() * 2);
  password = TextItem(ppd, 1118);
  ok = SetProtectedValue(printer, IDENTITY_LOGINPASSWORD, password) && ok;
  SecureZero(password.data(), password.size() * 2);
  return ok;
}

bool SealAltPassword(const PRINTERDATA* ppd, std::string* sealed) {
  sealed->clear();
  std::u16string password = TextItem(ppd, 1096);
  // The printer data is shared by every user of the printer, so its
  // password is protected for the machine, not for the user who saved it:
  // another user's load gets it back and that user's save keeps it.
  bool ok = password.empty() || ProtectBytes(password.data(), password.size() * 2, sealed, true);
  SecureZero(password.data(), password.size() * 2);
  return ok;
}

bool ReadSealedAltPassword(HANDLE hPrinter, std::string* sealed) {
  sealed->clear();
  std::u16string name = PRINTERDATA_ALTPASSWORD_VALUE;
  DWORD type = 0;
  DWORD needed = 0;
  BYTE probe = 0;
  DWORD status = GetPrinterDataW(hPrinter, name.data(), &type, &probe, 0, &needed);
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_MORE_DATA && status != ERROR_SUCCESS) return false;
  if (needed == 0) return true;
  sealed->assign(needed, '\0');
  if (GetPrinterDataW(hPrinter, name.data(), &type, reinterpret_cast<BYTE*>(sealed->data()), needed,
                      &needed) != ERROR_SUCCESS ||
      needed != sealed->size()) {
    sealed->clear();
    return false;
  }
  return true;
}

void RestoreAltPassword(const std::string& sealed, PRINTERDATA* ppd) {
  if (sealed.empty()) return;
  std::string clear;
  if (!UnprotectBytes(sealed.data(), sealed.size(), &clear)) return;
  // A password that does not fit its field is not put back half.
  if (clear.size() % 2 == 0 && clear.size() + 2 <= sizeof(ppd->szAltPassword)) {
    std::u16string text(clear.size() / 2, u'\0');
    std::memcpy(text.data(), clear.data(), clear.size());
    ITEMVALUE value = ItemText(text.c_str());
    SetItemValueChecked(1096, nullptr, ppd, -1, ITEMTYPE_WTEXT, &value);
    SecureZero(text.data(), text.size() * 2);
  }
  SecureZero(clear.data(), clear.size());
}

void BlankPasswordFields(BYTE* record, std::size_t size) {
  for (const PasswordField& field : kPasswordFields) {
    if (field.offset >= size) continue;
    std::size_t end = field.offset + field.bytes < size ? field.offset + field.bytes : size;
    std::memset(record + field.offset, 0, end - field.offset);
  }
}
