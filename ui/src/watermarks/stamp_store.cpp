// The machine's store of named watermarks in the registry, and the default
// set of the resource library it starts from.
#include "watermarks/stamp_store.h"

#include <cstdio>
#include <vector>

#include "model/model_query.h"
#include "user/resources.h"
#include "win/winreg.h"

namespace {

constexpr UINT IDS_STORE_BASE = 5016;
constexpr WORD kFirstDefault = 256;
constexpr LPCWSTR kCountValue = u"RegStampNum";

std::u16string ValueName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "RegStamp%02d", number);
  return std::u16string(name, name + std::char_traits<char>::length(name));
}

// A key of the machine tree, closed at scope end.
class Key {
 public:
  ~Key() {
    if (h_ != nullptr) RegCloseKey(h_);
  }
  bool Open(const std::u16string& path) {
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &h_) == ERROR_SUCCESS;
  }
  bool Create(const std::u16string& path) {
    DWORD disposition = 0;
    return RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, &h_, &disposition) == ERROR_SUCCESS;
  }
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

// The size and type of a stored value; false when it is missing.
bool ValueShape(HKEY key, const std::u16string& name, DWORD* type, DWORD* size) {
  *type = 0;
  *size = 0;
  return RegQueryValueExW(key, name.c_str(), nullptr, type, nullptr, size) == ERROR_SUCCESS;
}

// The default set, numbered: a number the resource gives twice or outside
// 1-20 takes the lowest free one. False when a resource that exists cannot
// be read.
bool LoadDefaultSet(HMODULE resources, STAMPLIST* list) {
  for (int i = 0; i < STAMPLIST_MAX; ++i) {
    STAMPRECORD record{};
    BOOL missing = FALSE;
    if (!LoadDefaultStamp(resources, &record, i, &missing)) {
      if (missing) return true;
      return false;
    }
    bool taken = record.number < 1 || record.number > STAMPLIST_MAX;
    for (int k = 0; !taken && StampAt(list, k) != nullptr; ++k) taken = StampAt(list, k)->number == record.number;
    if (taken) record.number = static_cast<WORD>(LowestFreeStampNumber(list));
    if (InsertStampSorted(list, &record) < 0) return false;
  }
  return true;
}

// Replaces a damaged store by the default set: the defaults are written
// over it first, so a write that fails leaves no less than there was.
bool RebuildStore(const STAMPSTORE& store) {
  STAMPLIST* defaults = CreateStampList();
  const bool ok = defaults != nullptr && LoadDefaultSet(store.resources, defaults) &&
                  SaveStampListTo(store, defaults) >= 0 && WriteStampCount(store, StampCount(defaults));
  FreeStampList(defaults);
  return ok;
}

// The first of RegStamp01 to RegStamp20 that exists has the record's size
// (or none exists).
bool FirstValueWhole(const STAMPSTORE& store) {
  Key key;
  if (!key.Open(store.key)) return true;
  for (int number = 1; number <= STAMPLIST_MAX; ++number) {
    DWORD type = 0, size = 0;
    if (ValueShape(key.get(), ValueName(number), &type, &size)) return size == sizeof(STAMPRECORD);
  }
  return true;
}

}  // namespace

bool StampStorePath(LPCWSTR base, LPCWSTR model, std::u16string* key) {
  if (base == nullptr || base[0] == u'\0' || model == nullptr || model[0] == u'\0') return false;
  std::u16string name;
  for (const WCHAR* p = model; *p != u'\0'; ++p) {
    if (*p == u'\\' || *p < 0x20 || *p == 0x7F || name.size() >= 64) return false;
    name.push_back(*p);
  }
  *key = std::u16string(base) + u"\\" + name + u"\\Stamps";
  return true;
}

bool OpenStampStore(MODELDB* model, HMODULE resources, STAMPSTORE* store) {
  if (model == nullptr || store == nullptr) return false;
  WCHAR base[260] = {};
  if (LoadStringW(resources, IDS_STORE_BASE, base, 260) <= 0) return false;
  int error = 0;
  LPWSTR name = GetModelName(model, &error);
  if (name == nullptr) return false;
  std::u16string key;
  const bool ok = StampStorePath(base, name, &key);
  FreeModelMemory(name);
  if (!ok) return false;
  store->resources = resources;
  store->key = std::move(key);
  return true;
}

BOOL LoadDefaultStamp(HMODULE resources, STAMPRECORD* record, int index, BOOL* missing) {
  if (missing != nullptr) *missing = FALSE;
  HRSRC found = index >= 0 && index < STAMPLIST_MAX
                    ? FindResourceW(resources, MAKEINTRESOURCEW(static_cast<WORD>(kFirstDefault + index)), u"RCWM")
                    : nullptr;
  if (found == nullptr) {
    if (missing != nullptr) *missing = TRUE;
    return FALSE;
  }
  HGLOBAL loaded = LoadResource(resources, found);
  const auto* data = static_cast<const BYTE*>(LockResource(loaded));
  return data != nullptr && record != nullptr && DecodeDefaultStamp(data, SizeofResource(resources, found), record);
}

BOOL WriteDefaultStampsTo(const STAMPSTORE& store) {
  {
    Key existing;
    if (existing.Open(store.key)) return TRUE;
  }
  STAMPLIST* defaults = CreateStampList();
  const bool ok = defaults != nullptr && LoadDefaultSet(store.resources, defaults) &&
                  SaveStampListTo(store, defaults) >= 0 && WriteStampCount(store, StampCount(defaults));
  FreeStampList(defaults);
  return ok ? TRUE : FALSE;
}

STAMPLIST* LoadStampListFrom(const STAMPSTORE& store) {
  STAMPLIST* list = CreateStampList();
  if (list == nullptr) return nullptr;
  // A damaged store is replaced once a load: without the right to write it
  // (the usual case), the damaged values are only skipped.
  bool rebuilt = false;
  if (!FirstValueWhole(store)) {
    rebuilt = true;
    RebuildStore(store);
  }
  for (bool again = true; again;) {
    again = false;
    Key key;
    if (!key.Open(store.key)) return list;
    for (int number = 1; number <= STAMPLIST_MAX && StampCount(list) < STAMPLIST_MAX; ++number) {
      const std::u16string name = ValueName(number);
      DWORD type = 0, size = 0;
      if (!ValueShape(key.get(), name, &type, &size)) continue;
      if (number == 1 && size != sizeof(STAMPRECORD) && !rebuilt) {
        rebuilt = true;
        if (RebuildStore(store)) {
          again = true;
          break;
        }
      }
      if (type != REG_BINARY || size != sizeof(STAMPRECORD)) continue;
      STAMPRECORD record{};
      DWORD read = sizeof record;
      if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&record), &read) !=
              ERROR_SUCCESS ||
          read != sizeof record)
        continue;
      // The value's name numbers the record, whatever it says itself: the
      // next save writes it back under the same name.
      record.number = static_cast<WORD>(number);
      TerminateStampTexts(&record);
      if (InsertStampSorted(list, &record) < 0) break;
    }
    if (again) {
      FreeStampList(list);
      list = CreateStampList();
      if (list == nullptr) return nullptr;
    }
  }
  return list;
}

int SaveStampListTo(const STAMPSTORE& store, const STAMPLIST* list) {
  Key key;
  if (!key.Create(store.key)) return -1;
  bool kept[STAMPLIST_MAX + 1] = {};
  int written = 0;
  for (const STAMPNODE* n = list != nullptr ? list->first : nullptr; n != nullptr && written < STAMPLIST_MAX;
       n = n->next) {
    const WORD number = n->record->number;
    if (number < 1 || number > STAMPLIST_MAX || kept[number]) return -1;
    if (RegSetValueExW(key.get(), ValueName(number).c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(n->record),
                       sizeof(STAMPRECORD)) != ERROR_SUCCESS)
      return -1;
    kept[number] = true;
    ++written;
  }
  for (int number = 1; number <= STAMPLIST_MAX; ++number) {
    if (kept[number]) continue;
    const LSTATUS s = RegDeleteValueW(key.get(), ValueName(number).c_str());
    if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) return -1;
  }
  return written;
}

BOOL WriteStampCount(const STAMPSTORE& store, DWORD count) {
  Key key;
  return key.Create(store.key) && RegSetValueExW(key.get(), kCountValue, 0, REG_DWORD,
                                                 reinterpret_cast<const BYTE*>(&count), sizeof count) == ERROR_SUCCESS;
}
