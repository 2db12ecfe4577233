// The saved sets as a list and as their registry store: one subkey a set
// (flag01 to flag20, in list order) under the model's key, with its name,
// comment, read-only flag and the whole DRVDEVMODE. What the store holds is
// outside input: a record of another size or driver, or a text that fills
// its value without a terminator, never reaches the sheet as it stands.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/global_memory.h"
#include "model/conversions.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user_settings/user_settings.h"
#include "win/winreg.h"

namespace {

constexpr UINT IDS_BASE_PATH = 5016, IDS_DEFAULTS_NAME = 530;
constexpr char16_t kStoreName[] = u"UserSetting";
constexpr char16_t kStoreVersion[] = u"1.2.3.0";
constexpr char16_t kPrintName[] = u"PrintName";
constexpr char16_t kComment[] = u"Comment";
constexpr char16_t kReadOnly[] = u"ReadOnly";
constexpr char16_t kDevMode[] = u"DevMode";

// A key opened or made, closed at scope end.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::u16string SubkeyName(int position) {
  char name[16];
  std::snprintf(name, sizeof name, "flag%02d", position);
  return std::u16string(name, name + std::strlen(name));
}

// A text value into a field of `chars` characters and a terminator: a
// missing value is an empty text; a value of another type, or one longer
// than the field, is damage.
bool ReadText(HKEY key, LPCWSTR name, WCHAR* field, size_t chars) {
  std::vector<WCHAR> buffer(chars + 1, u'\0');
  DWORD type = 0;
  auto bytes = static_cast<DWORD>(buffer.size() * sizeof(WCHAR));
  const LSTATUS r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
  field[0] = u'\0';
  if (r == ERROR_FILE_NOT_FOUND) return true;
  if (r != ERROR_SUCCESS || type != REG_SZ) return false;
  // The text ends at its first terminator, or where the value ends; a text
  // that goes on beyond the field is too long.
  const size_t stored = bytes / sizeof(WCHAR);
  if (stored > chars && buffer[chars] != u'\0') return false;
  size_t n = 0;
  while (n < stored && n < chars && buffer[n] != u'\0') ++n;
  std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n), field);
  field[n] = u'\0';
  return true;
}

bool WriteText(HKEY key, LPCWSTR name, const WCHAR* text) {
  size_t n = 0;
  while (text[n] != u'\0') ++n;
  // An empty text is stored as its terminator alone.
  const auto bytes = static_cast<DWORD>((n == 0 ? 1 : n) * sizeof(WCHAR));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
}

// This driver's own record, whole: the public part of this version, the
// private part of this driver, values the model takes for the record's own
// fields.
bool IsOwnRecord(MODELDB* model, const DRVDEVMODE& record) {
  if (record.dm.dmSize != sizeof(DEVMODEW) || !HasDriverPrivatePart(&record.dm) ||
      record.wPrivFormat != PRIVATE_FORMAT)
    return false;
  DRVDEVMODE copy = record;
  PRINTERDATA scratch{};
  return ValidateDevmode(model, &copy, &scratch) != FALSE;
}

bool ReadSet(HKEY key, MODELDB* model, USERSETTING* set) {
  if (!ReadText(key, kPrintName, set->name, USERSETTING_NAME_CHARS + 1) ||
      !ReadText(key, kComment, set->comment, USERSETTING_COMMENT_CHARS + 1))
    return false;
  DWORD type = 0, flag = 0;
  DWORD bytes = sizeof flag;
  LSTATUS r = RegQueryValueExW(key, kReadOnly, nullptr, &type, reinterpret_cast<BYTE*>(&flag), &bytes);
  if (r == ERROR_SUCCESS && (type != REG_DWORD || bytes != sizeof flag)) return false;
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return false;
  set->readOnly = r == ERROR_SUCCESS && flag != 0 ? 1 : 0;
  // One byte more than a record: a longer value does not fit and is damage.
  std::vector<BYTE> record(sizeof(DRVDEVMODE) + 1, 0);
  bytes = static_cast<DWORD>(record.size());
  r = RegQueryValueExW(key, kDevMode, nullptr, &type, record.data(), &bytes);
  if (r != ERROR_SUCCESS || type != REG_BINARY || bytes != sizeof(DRVDEVMODE)) return false;
  std::memcpy(&set->settings, record.data(), sizeof(DRVDEVMODE));
  if (!IsOwnRecord(model, set->settings)) return false;
  TerminateItemTexts(&set->settings, nullptr);
  return true;
}

bool WriteSet(HKEY version, const std::u16string& name, const USERSETTING& set) {
  Key key;
  if (RegCreateKeyExW(version, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.out(),
                      nullptr) != ERROR_SUCCESS)
    return false;
  const DWORD flag = set.readOnly;
  return WriteText(key.get(), kPrintName, set.name) && WriteText(key.get(), kComment, set.comment) &&
         RegSetValueExW(key.get(), kReadOnly, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag), sizeof flag) ==
             ERROR_SUCCESS &&
         RegSetValueExW(key.get(), kDevMode, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&set.settings),
                        sizeof(DRVDEVMODE)) == ERROR_SUCCESS;
}

// Every subkey of the version key, in the registry's order; false when they
// cannot all be listed.
bool Subkeys(HKEY version, std::vector<std::u16string>* names) {
  for (DWORD i = 0;; ++i) {
    WCHAR name[256] = {};
    DWORD chars = 256;
    const LSTATUS r = RegEnumKeyExW(version, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) return true;
    if (r != ERROR_SUCCESS) return false;
    names->emplace_back(name, chars);
  }
}

}  // namespace

USERSETTING* NewUserSetting() { return static_cast<USERSETTING*>(GlobalAlloc(GPTR, sizeof(USERSETTING))); }

bool AppendUserSetting(USERSETTINGLIST* list, USERSETTING* set) {
  if (list->count >= USERSETTING_MAX) return false;
  set->prev = list->last;
  set->next = nullptr;
  if (list->last != nullptr) list->last->next = set;
  else list->first = set;
  list->last = set;
  ++list->count;
  return true;
}

void RemoveUserSetting(USERSETTINGLIST* list, USERSETTING* set) {
  if (set == nullptr) return;
  if (list->current == set) list->current = set->next != nullptr ? set->next : set->prev;
  if (set->prev != nullptr) set->prev->next = set->next;
  else list->first = set->next;
  if (set->next != nullptr) set->next->prev = set->prev;
  else list->last = set->prev;
  --list->count;
  GlobalFree(set);
}

void FreeUserSettings(USERSETTINGLIST* list) {
  for (USERSETTING* set = list->first; set != nullptr;) {
    USERSETTING* next = set->next;
    GlobalFree(set);
    set = next;
  }
  *list = USERSETTINGLIST{};
}

USERSETTING* FindUserSetting(const USERSETTINGLIST* list, LPCWSTR name) {
  for (USERSETTING* set = list->first; set != nullptr; set = set->next)
    if (std::u16string_view(set->name) == std::u16string_view(name)) return set;
  return nullptr;
}

const USERSETTING* DefaultsSet(const USERSETTINGLIST* list) {
  return list->first != nullptr && list->first->readOnly != 0 ? list->first : nullptr;
}

void CopySettingText(WCHAR* field, size_t chars, const std::u16string& text) {
  const size_t n = std::min(chars, text.size());
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), field);
  field[n] = u'\0';
}

bool UserSettingKeyPath(MODELDB* model, std::u16string* path) {
  int error = 0;
  LPWSTR name = model != nullptr ? GetModelName(model, &error) : nullptr;
  const std::u16string model_name = name != nullptr ? name : u"";
  FreeModelMemory(name);
  // The name is one key of the path: it may not name a key of its own.
  if (model_name.empty()) return false;
  for (char16_t c : model_name)
    if (c == u'\\' || c < 0x20 || c == 0x7F) return false;
  WCHAR base[256] = {};
  if (LoadStringW(ResourceLibrary(), IDS_BASE_PATH, base, 256) <= 0) return false;
  *path = std::u16string(base) + u"\\" + model_name + u"\\" + kStoreName + u"\\" + kStoreVersion;
  return true;
}

bool LoadUserSettings(MODELDB* model, USERSETTINGLIST* list) {
  FreeUserSettings(list);
  std::u16string path;
  if (!UserSettingKeyPath(model, &path)) return false;
  Key version;
  const LSTATUS opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, version.out());
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  std::vector<std::u16string> names;
  bool whole = Subkeys(version.get(), &names);
  for (const std::u16string& name : names) {
    Key key;
    if (RegOpenKeyExW(version.get(), name.c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS) {
      whole = false;
      break;
    }
    USERSETTING* set = NewUserSetting();
    if (set == nullptr) {
      whole = false;
      break;
    }
    if (!ReadSet(key.get(), model, set)) {
      GlobalFree(set);  // damaged or foreign: left out
      continue;
    }
    if (!AppendUserSetting(list, set)) {
      GlobalFree(set);
      whole = false;
      break;
    }
  }
  list->current = list->first;
  return whole;
}

bool SaveUserSettings(MODELDB* model, const USERSETTINGLIST* list) {
  std::u16string path;
  if (!UserSettingKeyPath(model, &path)) return false;
  Key version;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      version.out(), nullptr) != ERROR_SUCCESS)
    return false;
  std::vector<std::u16string> written;
  for (const USERSETTING* set = list->first; set != nullptr; set = set->next) {
    written.push_back(SubkeyName(static_cast<int>(written.size()) + 1));
    if (!WriteSet(version.get(), written.back(), *set)) return false;
  }
  // Only now what the list no longer holds goes.
  std::vector<std::u16string> present;
  if (!Subkeys(version.get(), &present)) return false;
  bool ok = true;
  for (const std::u16string& name : present) {
    bool kept = false;
    for (const std::u16string& w : written) kept = kept || w == name;
    if (!kept && RegDeleteTreeW(version.get(), name.c_str()) != ERROR_SUCCESS) ok = false;
  }
  return ok;
}

bool InsertDefaultsSet(MODELDB* model, LPCWSTR deviceName, USERSETTINGLIST* list) {
  if (list->count >= USERSETTING_MAX) return false;
  USERSETTING* set = NewUserSetting();
  if (set == nullptr) return false;
  WCHAR name[USERSETTING_NAME_CHARS + 1] = {};
  LoadStringW(ResourceLibrary(), IDS_DEFAULTS_NAME, name, USERSETTING_NAME_CHARS + 1);
  CopySettingText(set->name, USERSETTING_NAME_CHARS, name);
  set->readOnly = 1;
  if (!BuildDefaultSettings(model, &set->settings, &set->printerData, deviceName)) {
    GlobalFree(set);
    return false;
  }
  set->next = list->first;
  if (list->first != nullptr) list->first->prev = set;
  else list->last = set;
  list->first = set;
  ++list->count;
  if (list->current == nullptr) list->current = set;
  return true;
}
