// The machine's store of named watermarks in the registry, and the default
// set of the resource library it starts from.
#include "watermarks/stamp_store.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "kernel/last_error.h"
#include "model/model_query.h"
#include "model/settings_store.h"
#include "user/resources.h"
#include "win/errors.h"
#include "win/winreg.h"

namespace {

constexpr UINT IDS_STORE_BASE = 5016;
constexpr WORD kFirstDefault = 256;
constexpr char16_t kCountValue[] = u"RegStampNum";

std::u16string ValueName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "RegStamp%02d", number);
  return std::u16string(name, name + std::char_traits<char>::length(name));
}

// The store's values: RegStamp01 to RegStamp20 and the count. Other values
// of the key (RegStamp21, a value of another program) are left alone.
bool OwnsStampValue(const std::u16string& subkey, const std::u16string& name) {
  if (!subkey.empty()) return false;
  if (SameStoreName(name, kCountValue)) return true;
  for (int number = 1; number <= STAMPLIST_MAX; ++number)
    if (SameStoreName(name, ValueName(number))) return true;
  return false;
}

const STOREDESC kStampStore{u"Stamps", OwnsStampValue, nullptr, nullptr};

StoreLock LockStore(const STAMPSTORE& store) { return MachineStoreLock(store.key, u"The watermarks"); }

// The store as the last whole save left it (the caller holds its lock).
bool LoadImage(const STAMPSTORE& store, STOREIMAGE* image) {
  std::unique_ptr<StoreBackend> backend = OpenRegistryStore(HKEY_LOCAL_MACHINE, store.key);
  STORELOADED loaded;
  if (LoadStore(*backend, kStampStore, &loaded) != ERROR_SUCCESS) return false;
  *image = std::move(loaded.image);
  return true;
}

bool SaveImage(const STAMPSTORE& store, const STOREIMAGE& image) {
  std::unique_ptr<StoreBackend> backend = OpenRegistryStore(HKEY_LOCAL_MACHINE, store.key);
  const DWORD rc = SaveStore(*backend, kStampStore, image);
  if (rc != ERROR_SUCCESS) SetLastError(rc);
  return rc == ERROR_SUCCESS;
}

STOREENTRY CountEntry(DWORD count) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&count);
  return STOREENTRY{u"", kCountValue, REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof count)};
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
  // Only a store that does not exist gets the defaults: one a user emptied,
  // or one with a damaged value, is the user's.
  if (StampStoreExists(store)) return TRUE;
  STAMPLIST* defaults = CreateStampList();
  const bool ok = defaults != nullptr && LoadDefaultSet(store.resources, defaults) && SaveStampListTo(store, defaults) >= 0;
  FreeStampList(defaults);
  return ok ? TRUE : FALSE;
}

bool StampStoreExists(const STAMPSTORE& store) {
  STOREIMAGE image;
  StoreLock lock = LockStore(store);
  // A store that cannot be read now is not taken for a missing one.
  if (!lock.held() || !LoadImage(store, &image)) return true;
  return !image.empty();
}

STAMPLIST* LoadStampListFrom(const STAMPSTORE& store) {
  STAMPLIST* list = CreateStampList();
  if (list == nullptr) return nullptr;
  STOREIMAGE image;
  {
    StoreLock lock = LockStore(store);
    if (!lock.held() || !LoadImage(store, &image)) return list;
  }
  // A damaged value (of another size or type) is skipped, whichever it is:
  // the others are the user's watermarks.
  for (int number = 1; number <= STAMPLIST_MAX && StampCount(list) < STAMPLIST_MAX; ++number) {
    const STOREENTRY* value = FindStoreEntry(image, u"", ValueName(number));
    if (value == nullptr || value->type != REG_BINARY || value->bytes.size() != sizeof(STAMPRECORD)) continue;
    STAMPRECORD record{};
    std::memcpy(&record, value->bytes.data(), sizeof record);
    // The value's name numbers the record, whatever it says itself: the
    // next save writes it back under the same name.
    record.number = static_cast<WORD>(number);
    TerminateStampTexts(&record);
    if (InsertStampSorted(list, &record) < 0) break;
  }
  return list;
}

int SaveStampListTo(const STAMPSTORE& store, const STAMPLIST* list) {
  STOREIMAGE image;
  bool kept[STAMPLIST_MAX + 1] = {};
  int written = 0;
  for (const STAMPNODE* n = list != nullptr ? list->first : nullptr; n != nullptr && written < STAMPLIST_MAX;
       n = n->next) {
    const WORD number = n->record->number;
    if (number < 1 || number > STAMPLIST_MAX || kept[number]) return -1;
    const auto* bytes = reinterpret_cast<const BYTE*>(n->record);
    image.push_back(STOREENTRY{u"", ValueName(number), REG_BINARY, std::vector<BYTE>(bytes, bytes + sizeof(STAMPRECORD))});
    kept[number] = true;
    ++written;
  }
  image.push_back(CountEntry(static_cast<DWORD>(written)));
  StoreLock lock = LockStore(store);
  if (!lock.held() || !SaveImage(store, image)) return -1;
  return written;
}

BOOL WriteStampCount(const STAMPSTORE& store, DWORD count) {
  StoreLock lock = LockStore(store);
  STOREIMAGE image;
  if (!lock.held() || !LoadImage(store, &image)) return FALSE;
  const STOREENTRY counted = CountEntry(count);
  const STOREENTRY* now = FindStoreEntry(image, u"", kCountValue);
  if (now != nullptr && now->type == counted.type && now->bytes == counted.bytes) return TRUE;
  if (now != nullptr) image.erase(image.begin() + (now - image.data()));
  image.push_back(counted);
  return SaveImage(store, image) ? TRUE : FALSE;
}
