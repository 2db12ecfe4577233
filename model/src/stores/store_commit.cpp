// One way to save a store whole: the old generation kept as a backup, the
// live check marked pending, the new values written over the old, and the
// check written whole last as the commit. Loads read the live values while
// their check holds and the backup while the live values are half a save.

#include <algorithm>
#include <cstring>
#include <string>

#include "model/settings_store.h"
#include "win/errors.h"

namespace {

// The check value: "PXCK", the state, the size and the 64-bit hash (all
// little-endian). State 1 is the check of one blob that the stores wrote
// before they had images (size and hash of the blob's bytes).
constexpr BYTE kCheckMagic[4] = {'P', 'X', 'C', 'K'};
constexpr DWORD kPending = 0;
constexpr DWORD kLegacyWhole = 1;
constexpr DWORD kWhole = 2;
constexpr std::size_t kCheckBytes = 20;

void (*g_step_hook)(unsigned step) = nullptr;
unsigned g_steps = 0;

void Stepped() {
  if (g_step_hook != nullptr) g_step_hook(++g_steps);
}

std::u16string Named(const STOREDESC& store, const char16_t* suffix) { return std::u16string(store.name) + suffix; }

std::vector<BYTE> CheckBytes(DWORD state, std::size_t size, std::uint64_t hash) {
  std::vector<BYTE> out(kCheckBytes, 0);
  std::memcpy(out.data(), kCheckMagic, 4);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<BYTE>(state >> (8 * i));
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<BYTE>(size >> (8 * i));
  for (int i = 0; i < 8; ++i) out[12 + i] = static_cast<BYTE>(hash >> (8 * i));
  return out;
}

struct Check {
  DWORD state = kPending;
  DWORD size = 0;
  std::uint64_t hash = 0;
};

// A check value that can be read; false for anything else.
bool ReadCheck(const STOREENTRY* entry, Check* check) {
  if (entry == nullptr || entry->bytes.size() != kCheckBytes || std::memcmp(entry->bytes.data(), kCheckMagic, 4) != 0)
    return false;
  const BYTE* b = entry->bytes.data();
  check->state = static_cast<DWORD>(b[4] | b[5] << 8 | b[6] << 16 | static_cast<DWORD>(b[7]) << 24);
  check->size = static_cast<DWORD>(b[8] | b[9] << 8 | b[10] << 16 | static_cast<DWORD>(b[11]) << 24);
  check->hash = 0;
  for (int i = 0; i < 8; ++i) check->hash |= std::uint64_t{b[12 + i]} << (8 * i);
  return true;
}

// The container split into the store's live values and the mechanism's own.
struct Container {
  STOREIMAGE live;
  STOREIMAGE all;  // every value listed, sorted
  STORELISTING listing;
};

DWORD ListContainer(StoreBackend& backend, const STOREDESC& store, Container* c) {
  if (DWORD rc = backend.List(&c->listing); rc != ERROR_SUCCESS) return rc;
  c->all = c->listing.values;
  SortStoreImage(&c->all);
  for (const STOREENTRY& e : c->all)
    if (store.owns(e.subkey, e.name)) c->live.push_back(e);
  return ERROR_SUCCESS;
}

const STOREENTRY* Mechanism(const Container& c, const std::u16string& name) { return FindStoreEntry(c.all, u"", name); }

bool LiveWhole(const Container& c, const STOREDESC& store) {
  const STOREENTRY* entry = Mechanism(c, Named(store, u"Check"));
  if (entry == nullptr) return true;  // stored before checks, or no store at all
  Check check;
  if (!ReadCheck(entry, &check)) return false;
  if (check.state == kLegacyWhole)
    return store.legacyCheckHolds != nullptr && store.legacyCheckHolds(c.live, check.size, check.hash);
  return check.state == kWhole && check.size == SerializeStoreImage(c.live).size() &&
         check.hash == StoreImageHash(c.live);
}

// The backup when its check holds.
bool ReadBackup(const Container& c, const STOREDESC& store, STOREIMAGE* backup) {
  Check check;
  if (!ReadCheck(Mechanism(c, Named(store, u"BackupCheck")), &check) || check.state != kWhole) return false;
  const std::u16string prefix = Named(store, u"Backup");
  // The size is the container's word: the chunks there bound what is read.
  std::vector<BYTE> bytes;
  for (std::size_t n = 1; bytes.size() < check.size; ++n) {
    const STOREENTRY* chunk = Mechanism(c, StoreChunkName(prefix, n));
    const std::size_t share = std::min<std::size_t>(STORE_CHUNK_BYTES, check.size - bytes.size());
    if (chunk == nullptr || chunk->bytes.size() != share) return false;
    bytes.insert(bytes.end(), chunk->bytes.begin(), chunk->bytes.end());
  }
  return ParseStoreImage(bytes.data(), bytes.size(), backup) && StoreImageHash(*backup) == check.hash;
}

bool SameEntry(const STOREENTRY& a, const STOREENTRY& b) {
  return SameStoreName(a.subkey, b.subkey) && SameStoreName(a.name, b.name) && a.type == b.type && a.bytes == b.bytes;
}

bool SameImage(const STOREIMAGE& a, const STOREIMAGE& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameEntry);
}

// Writes a value unless the container holds it already as it is.
DWORD Put(StoreBackend& backend, const STOREIMAGE& present, const STOREENTRY& entry) {
  const STOREENTRY* now = FindStoreEntry(present, entry.subkey, entry.name);
  if (now != nullptr && now->type == entry.type && now->bytes == entry.bytes) return ERROR_SUCCESS;
  if (DWORD rc = backend.Write(entry); rc != ERROR_SUCCESS) return rc;
  Stepped();
  return ERROR_SUCCESS;
}

// Step 1: the whole live store becomes the backup, its check last.
DWORD WriteBackup(StoreBackend& backend, const STOREDESC& store, const Container& c) {
  STOREIMAGE old = c.live;
  if (store.scrubBackup != nullptr) {
    store.scrubBackup(&old);
    SortStoreImage(&old);
  }
  const std::vector<BYTE> bytes = SerializeStoreImage(old);
  STOREIMAGE chunks;
  const std::u16string prefix = Named(store, u"Backup");
  AppendStoreChunks(&chunks, u"", prefix, bytes.data(), bytes.size());
  for (const STOREENTRY& chunk : chunks)
    if (DWORD rc = Put(backend, c.all, chunk); rc != ERROR_SUCCESS) return rc;
  // Chunks of a longer backup before it go, so that none is read as this one's.
  for (const STOREENTRY& e : c.all) {
    if (!e.subkey.empty() || !IsStoreChunkName(e.name, prefix) || FindStoreEntry(chunks, u"", e.name) != nullptr)
      continue;
    if (DWORD rc = backend.Delete(u"", e.name); rc != ERROR_SUCCESS) return rc;
    Stepped();
  }
  return Put(backend, c.all, STOREENTRY{u"", Named(store, u"BackupCheck"), REG_BINARY,
                                        CheckBytes(kWhole, bytes.size(), StoreImageHash(old))});
}

bool Contains(const std::vector<std::u16string>& names, const std::u16string& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::u16string& n) { return SameStoreName(n, name); });
}

// Step 3: the new values over the old; what the new image no longer holds
// goes, a subkey whole when all of it goes.
DWORD WriteValues(StoreBackend& backend, const STOREDESC& store, const Container& c, const STOREIMAGE& image) {
  for (const STOREENTRY& e : image)
    if (DWORD rc = Put(backend, c.live, e); rc != ERROR_SUCCESS) return rc;
  std::vector<std::u16string> removed_subkeys;
  for (const STOREENTRY& e : c.live) {
    if (FindStoreEntry(image, e.subkey, e.name) != nullptr) continue;
    if (!e.subkey.empty() && Contains(removed_subkeys, e.subkey)) continue;
    const bool whole_subkey =
        !e.subkey.empty() && !Contains(c.listing.nestedSubkeys, e.subkey) &&
        std::none_of(image.begin(), image.end(), [&](const STOREENTRY& n) { return SameStoreName(n.subkey, e.subkey); }) &&
        std::all_of(c.all.begin(), c.all.end(), [&](const STOREENTRY& v) {
          return !SameStoreName(v.subkey, e.subkey) || store.owns(v.subkey, v.name);
        });
    const DWORD rc = whole_subkey ? backend.DeleteSubkey(e.subkey) : backend.Delete(e.subkey, e.name);
    if (rc != ERROR_SUCCESS) return rc;
    if (whole_subkey) removed_subkeys.push_back(e.subkey);
    Stepped();
  }
  for (const std::u16string& empty : c.listing.emptySubkeys) {
    if (!store.owns(empty, u"") ||
        std::any_of(image.begin(), image.end(), [&](const STOREENTRY& n) { return SameStoreName(n.subkey, empty); }))
      continue;
    if (DWORD rc = backend.DeleteSubkey(empty); rc != ERROR_SUCCESS) return rc;
    Stepped();
  }
  return ERROR_SUCCESS;
}

}  // namespace

void SetStoreSaveStepHook(void (*hook)(unsigned step)) {
  g_step_hook = hook;
  g_steps = 0;
}

DWORD LoadStore(StoreBackend& backend, const STOREDESC& store, STORELOADED* loaded) {
  Container c;
  if (DWORD rc = ListContainer(backend, store, &c); rc != ERROR_SUCCESS) return rc;
  if (LiveWhole(c, store)) {
    loaded->image = std::move(c.live);
    loaded->source = StoreSource::kLive;
  } else if (ReadBackup(c, store, &loaded->image)) {
    loaded->source = StoreSource::kBackup;
  } else {
    loaded->image = std::move(c.live);
    loaded->source = StoreSource::kDamaged;
  }
  return ERROR_SUCCESS;
}

DWORD SaveStore(StoreBackend& backend, const STOREDESC& store, STOREIMAGE image) {
  if (g_step_hook != nullptr) g_step_hook(0);
  SortStoreImage(&image);
  for (std::size_t i = 0; i < image.size(); ++i) {
    const bool twice = i > 0 && SameStoreName(image[i - 1].subkey, image[i].subkey) &&
                       SameStoreName(image[i - 1].name, image[i].name);
    if (twice || image[i].name.empty() || !store.owns(image[i].subkey, image[i].name)) return ERROR_INVALID_PARAMETER;
  }
  Container c;
  if (DWORD rc = ListContainer(backend, store, &c); rc != ERROR_SUCCESS) return rc;
  const bool whole = LiveWhole(c, store);
  if (whole && SameImage(c.live, image)) return ERROR_SUCCESS;
  // The old generation: the live store when it is whole; else the backup
  // stays as it is, the only good copy there may be.
  if (whole) {
    if (DWORD rc = WriteBackup(backend, store, c); rc != ERROR_SUCCESS) return rc;
  }
  const std::u16string check = Named(store, u"Check");
  if (DWORD rc = Put(backend, c.all, STOREENTRY{u"", check, REG_BINARY, CheckBytes(kPending, 0, 0)}); rc != ERROR_SUCCESS)
    return rc;
  if (DWORD rc = WriteValues(backend, store, c, image); rc != ERROR_SUCCESS) return rc;
  // The commit.
  const std::vector<BYTE> bytes = CheckBytes(kWhole, SerializeStoreImage(image).size(), StoreImageHash(image));
  if (DWORD rc = backend.Write(STOREENTRY{u"", check, REG_BINARY, bytes}); rc != ERROR_SUCCESS) return rc;
  Stepped();
  return ERROR_SUCCESS;
}
