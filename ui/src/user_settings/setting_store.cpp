// The saved sets as a list and as their registry store: one subkey a set
// (flag01 to flag20, in list order) under the model's key, with its name,
// comment, read-only flag and the whole DRVDEVMODE, saved whole or not at
// all. What the store holds is outside input: a record of another size or
// driver, or a text that fills its value without a terminator, never
// reaches the sheet as it stands, and nothing the sheet did not read is
// lost when it saves.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kernel/global_memory.h"
#include "model/conversions.h"
#include "model/defaults.h"
#include "kernel/last_error.h"
#include "model/job_secrets.h"
#include "model/model_query.h"
#include "model/settings_store.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user_settings/user_settings.h"
#include "win/errors.h"
#include "win/winreg.h"

namespace {

constexpr UINT IDS_BASE_PATH = 5016, IDS_DEFAULTS_NAME = 530;
constexpr char16_t kStoreName[] = u"UserSetting";
constexpr char16_t kStoreVersion[] = u"1.2.3.0";
constexpr char16_t kPrintName[] = u"PrintName";
constexpr char16_t kComment[] = u"Comment";
constexpr char16_t kReadOnly[] = u"ReadOnly";
constexpr char16_t kDevMode[] = u"DevMode";

std::u16string SubkeyName(int position) {
  char name[16];
  std::snprintf(name, sizeof name, "flag%02d", position);
  return std::u16string(name, name + std::strlen(name));
}

// Every value of every subkey of the version key is the store's; the
// version key's own values are the mechanism's.
bool OwnsSetValue(const std::u16string& subkey, const std::u16string&) { return !subkey.empty(); }

// A stored set's records keep no job secret, an earlier version's either.
void BlankStoredSecrets(STOREIMAGE* image) {
  for (STOREENTRY& e : *image)
    if (SameStoreName(e.name, kDevMode)) BlankDevmodeJobSecrets(e.bytes.data(), e.bytes.size());
}

const STOREDESC kSettingStore{u"UserSetting", OwnsSetValue, nullptr, BlankStoredSecrets};

// A text value into a field of `chars` characters and a terminator: a
// missing value is an empty text; a value of another type, or one longer
// than the field, is damage.
bool ReadText(const STOREENTRY* value, WCHAR* field, size_t chars) {
  field[0] = u'\0';
  if (value == nullptr) return true;
  if (value->type != REG_SZ || value->bytes.size() > (chars + 1) * sizeof(WCHAR)) return false;
  std::vector<WCHAR> text(chars + 1, u'\0');
  const size_t stored = value->bytes.size() / sizeof(WCHAR);
  if (stored > 0) std::memcpy(text.data(), value->bytes.data(), stored * sizeof(WCHAR));
  // The text ends at its first terminator, or where the value ends; a text
  // that goes on beyond the field is too long.
  if (stored > chars && text[chars] != u'\0') return false;
  size_t n = 0;
  while (n < stored && n < chars && text[n] != u'\0') ++n;
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), field);
  field[n] = u'\0';
  return true;
}

std::vector<BYTE> TextBytes(const WCHAR* text) {
  size_t n = 0;
  while (text[n] != u'\0') ++n;
  // An empty text is stored as its terminator alone.
  const auto* bytes = reinterpret_cast<const BYTE*>(text);
  return std::vector<BYTE>(bytes, bytes + (n == 0 ? 1 : n) * sizeof(WCHAR));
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

// One subkey's values in the image: [begin, end).
struct StoredSet {
  std::u16string subkey;
  size_t begin, end;
};

std::vector<StoredSet> StoredSets(const STOREIMAGE& image) {
  std::vector<StoredSet> sets;
  for (size_t i = 0; i < image.size(); ++i) {
    if (sets.empty() || !SameStoreName(sets.back().subkey, image[i].subkey)) sets.push_back({image[i].subkey, i, i});
    sets.back().end = i + 1;
  }
  return sets;
}

const STOREENTRY* ValueOf(const STOREIMAGE& image, const StoredSet& set, const char16_t* name) {
  return FindStoreEntry(image, set.subkey, name);
}

bool ReadSet(const STOREIMAGE& image, const StoredSet& stored, MODELDB* model, USERSETTING* set) {
  if (!ReadText(ValueOf(image, stored, kPrintName), set->name, USERSETTING_NAME_CHARS + 1) ||
      !ReadText(ValueOf(image, stored, kComment), set->comment, USERSETTING_COMMENT_CHARS + 1))
    return false;
  const STOREENTRY* flag = ValueOf(image, stored, kReadOnly);
  if (flag != nullptr && (flag->type != REG_DWORD || flag->bytes.size() != sizeof(DWORD))) return false;
  DWORD read_only = 0;
  if (flag != nullptr) std::memcpy(&read_only, flag->bytes.data(), sizeof read_only);
  set->readOnly = read_only != 0 ? 1 : 0;
  const STOREENTRY* record = ValueOf(image, stored, kDevMode);
  if (record == nullptr || record->type != REG_BINARY || record->bytes.size() != sizeof(DRVDEVMODE)) return false;
  std::memcpy(&set->settings, record->bytes.data(), sizeof(DRVDEVMODE));
  if (!IsOwnRecord(model, set->settings)) return false;
  TerminateItemTexts(&set->settings, nullptr);
  return true;
}

// The sets of the store, in its order; `shown` gets the first USERSETTING_MAX
// valid ones (into the list when given), `unshown` the valid ones after them.
void ReadSets(const STOREIMAGE& image, MODELDB* model, USERSETTINGLIST* list, std::vector<StoredSet>* unshown) {
  int valid = 0;
  for (const StoredSet& stored : StoredSets(image)) {
    USERSETTING* set = NewUserSetting();
    if (set == nullptr) return;
    if (!ReadSet(image, stored, model, set)) {
      GlobalFree(set);  // damaged or foreign: left out
      continue;
    }
    // Only the first set may be the read-only defaults: a flag on another
    // would make a set no one can delete.
    if (valid > 0) set->readOnly = 0;
    if (++valid > USERSETTING_MAX) {
      if (unshown != nullptr) unshown->push_back(stored);
      GlobalFree(set);
      continue;
    }
    if (list == nullptr || !AppendUserSetting(list, set)) GlobalFree(set);
  }
}

void AddValue(STOREIMAGE* image, const std::u16string& subkey, const char16_t* name, DWORD type,
              std::vector<BYTE> bytes) {
  image->push_back(STOREENTRY{subkey, name, type, std::move(bytes)});
}

void AddSet(STOREIMAGE* image, const std::u16string& subkey, const USERSETTING& set) {
  AddValue(image, subkey, kPrintName, REG_SZ, TextBytes(set.name));
  AddValue(image, subkey, kComment, REG_SZ, TextBytes(set.comment));
  const DWORD flag = set.readOnly;
  const auto* flag_bytes = reinterpret_cast<const BYTE*>(&flag);
  AddValue(image, subkey, kReadOnly, REG_DWORD, std::vector<BYTE>(flag_bytes, flag_bytes + sizeof flag));
  DRVDEVMODE stored = set.settings;
  BlankJobSecrets(&stored);
  const auto* record = reinterpret_cast<const BYTE*>(&stored);
  AddValue(image, subkey, kDevMode, REG_BINARY, std::vector<BYTE>(record, record + sizeof stored));
}

StoreLock LockStore(const std::u16string& path) { return MachineStoreLock(path, u"The saved settings"); }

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
  STORELOADED loaded;
  {
    StoreLock lock = LockStore(path);
    if (!lock.held()) return false;
    std::unique_ptr<StoreBackend> backend = OpenRegistryStore(HKEY_LOCAL_MACHINE, path);
    if (LoadStore(*backend, kSettingStore, &loaded) != ERROR_SUCCESS) return false;
  }
  ReadSets(loaded.image, model, list, nullptr);
  list->current = list->first;
  return true;
}

bool SaveUserSettings(MODELDB* model, const USERSETTINGLIST* list) {
  std::u16string path;
  if (!UserSettingKeyPath(model, &path)) return false;
  StoreLock lock = LockStore(path);
  if (!lock.held()) return false;
  std::unique_ptr<StoreBackend> backend = OpenRegistryStore(HKEY_LOCAL_MACHINE, path);
  STORELOADED loaded;
  if (DWORD rc = LoadStore(*backend, kSettingStore, &loaded); rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return false;
  }
  // The list holds the first sets of the store; the valid ones after them,
  // which it has no room for, stay in the store behind the list's.
  std::vector<StoredSet> unshown;
  ReadSets(loaded.image, model, nullptr, &unshown);
  STOREIMAGE image;
  int position = 0;
  for (const USERSETTING* set = list->first; set != nullptr; set = set->next) AddSet(&image, SubkeyName(++position), *set);
  for (const StoredSet& kept : unshown) {
    const std::u16string subkey = SubkeyName(++position);
    for (size_t i = kept.begin; i < kept.end; ++i) {
      STOREENTRY value = loaded.image[i];
      value.subkey = subkey;
      image.push_back(std::move(value));
    }
  }
  BlankStoredSecrets(&image);
  const DWORD rc = SaveStore(*backend, kSettingStore, std::move(image));
  if (rc != ERROR_SUCCESS) SetLastError(rc);
  return rc == ERROR_SUCCESS;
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
