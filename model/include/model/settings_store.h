// Stores saved whole or not at all. A store is the set of values one owner
// keeps in one container: the printer data of a spooler printer (flat
// values), or a registry key with its values and its subkeys' values. The
// four stores of the driver ("PrinterData" with its chunks and protected
// password, "FontSubTable", the machine's watermarks "Stamps" and the saved
// settings "UserSetting") all save through SaveStore and load through
// LoadStore; a store only says which values are its own.
//
// Beside the store's own values the container holds three small values of
// the mechanism, named after the store:
// - "<store>Check": magic, state (pending or whole), size and 64-bit hash
//   of the store's image (its values in canonical order);
// - "<store>Backup1".."<store>Backupk": the previous generation, the image
//   serialised and cut into chunks of at most 768 bytes;
// - "<store>BackupCheck": the check of that backup.
//
// A save (1) keeps the store as it is as the backup when it is whole (and
// keeps the backup it has when the store is not), (2) marks the check
// pending, (3) writes the new values over the old and removes what the new
// image no longer holds, and (4) writes the check whole: that one small
// write is the commit, and nothing is written after it. A failure or a kill
// at any write up to the commit leaves the old generation loadable: the
// live values while the check is not yet pending, the backup after. A load
// never writes: a reader that may not write the container reads it all the
// same.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win/base.h"
#include "win/winreg.h"

// One value of a store: in a subkey of the container (a registry store) or
// in the container itself (an empty subkey).
struct STOREENTRY {
  std::u16string subkey;
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> bytes;
};
// A store's content, sorted by SortStoreImage: names compared without
// regard to letter case, as the registry and the spooler compare them.
using STOREIMAGE = std::vector<STOREENTRY>;

// What a container holds, as its backend lists it.
struct STORELISTING {
  std::vector<STOREENTRY> values;
  // Subkeys that have subkeys of their own: never removed whole.
  std::vector<std::u16string> nestedSubkeys;
  // Subkeys with nothing in them (a save cut short may leave one).
  std::vector<std::u16string> emptySubkeys;
  // Subkeys listed but not readable (a name the registry cannot open):
  // nothing in them is read, so nothing in them is changed.
  std::vector<std::u16string> unreadableSubkeys;
};

// A container: list what it holds, write a value, remove a value or a
// subkey with nothing but its values. Each call answers a Windows error
// (ERROR_SUCCESS when done).
class StoreBackend {
 public:
  virtual ~StoreBackend() = default;
  virtual DWORD List(STORELISTING* listing) = 0;
  virtual DWORD Write(const STOREENTRY& entry) = 0;
  virtual DWORD Delete(const std::u16string& subkey, const std::u16string& name) = 0;
  virtual DWORD DeleteSubkey(const std::u16string& subkey) = 0;
};

// The key of that path below a root key, with its subkeys one level down.
std::unique_ptr<StoreBackend> OpenRegistryStore(HKEY root, const std::u16string& path);
// The printer data of a printer: read through the handle, written through
// a handle of the same printer opened with full access.
std::unique_ptr<StoreBackend> OpenPrinterDataStore(HANDLE printer);

// A store as the mechanism knows it.
struct STOREDESC {
  const WCHAR* name;  // names the mechanism's values: <name>Check, <name>Backup1.., <name>BackupCheck
  // Whether a value of the container is the store's own; for an empty
  // name, whether an empty subkey is (a save removes the store's empty
  // subkeys).
  bool (*owns)(const std::u16string& subkey, const std::u16string& name);
  // For a check value written before stores had images (state 1, the size
  // and hash of one blob): whether it holds for the live values. Null: such
  // a check never holds.
  bool (*legacyCheckHolds)(const STOREIMAGE& live, DWORD size, std::uint64_t hash);
  // What of the live image is kept when it becomes the backup: a store
  // takes out there what an earlier version kept and it no longer may.
  // Null: all of it.
  void (*scrubBackup)(STOREIMAGE* image);
};

// Where a load found its store.
enum class StoreSource {
  kLive,     // the live values: whole by their check, or stored before checks
  kBackup,   // the previous generation: the live values are half a save
  kDamaged,  // neither holds: the live values as they are, for the store's own damaged-data path
};
struct STORELOADED {
  STOREIMAGE image;
  StoreSource source = StoreSource::kLive;
};

// Loads the store (the caller holds its lock); ERROR_SUCCESS, or the error
// of a container that cannot be listed. An empty container is an empty
// live store.
DWORD LoadStore(StoreBackend& backend, const STOREDESC& store, STORELOADED* loaded);
// Saves the image as the store's new generation (the caller holds its
// lock). ERROR_SUCCESS, or the error of the write that failed, with the old
// generation still loadable. An image equal to a whole live store writes
// nothing.
DWORD SaveStore(StoreBackend& backend, const STOREDESC& store, STOREIMAGE image);

// For tests: called with 0 as a save begins, then after each write a save
// makes (backup chunks and check, the pending mark, each value written or
// removed, the commit) with its running number from 1; null removes it. A
// test ends the process there to play a saver that dies at that step.
void SetStoreSaveStepHook(void (*hook)(unsigned step));

// ---- Images -------------------------------------------------------------------

void SortStoreImage(STOREIMAGE* image);
// The entry of that subkey and name (letter case aside), or null.
const STOREENTRY* FindStoreEntry(const STOREIMAGE& image, const std::u16string& subkey,
                                 const std::u16string& name);
// A name as the registry and the spooler compare it.
std::u16string FoldStoreName(const std::u16string& name);
// Whether two names are the same to the registry and the spooler.
bool SameStoreName(const std::u16string& a, const std::u16string& b);
// 64-bit hash and byte count of an image in canonical order.
std::uint64_t StoreImageHash(const STOREIMAGE& image);
// An image as bytes, and back; false for bytes that are no image.
std::vector<BYTE> SerializeStoreImage(const STOREIMAGE& image);
bool ParseStoreImage(const BYTE* data, std::size_t size, STOREIMAGE* image);

// Chunked values: data cut into values "<prefix>1".."<prefix>k" of at most
// 768 bytes each (the spooler's chunk format and the backups').
inline constexpr DWORD STORE_CHUNK_BYTES = 768;
void AppendStoreChunks(STOREIMAGE* image, const std::u16string& subkey, const std::u16string& prefix,
                       const BYTE* data, std::size_t size);
// "<prefix>n".
std::u16string StoreChunkName(const std::u16string& prefix, std::size_t n);
// Whether a name is the prefix followed by a chunk number (digits only).
bool IsStoreChunkName(const std::u16string& name, const std::u16string& prefix);

// ---- Locks --------------------------------------------------------------------

// How long a load or a save waits for another program's save before it
// fails, in milliseconds (the environment's PXL_STORE_LOCK_WAIT_MS when
// set); tests set a wait of their own.
inline constexpr DWORD STORE_LOCK_WAIT = 60000;
void SetStoreLockWait(DWORD milliseconds);

// The lock around one store: a named mutex shared by every process, held
// for a whole save and a whole load. A mutex whose last owner died is taken
// all the same (the store's check tells a half save from a whole one). Held
// by another program for the whole wait, it fails at once: ERROR_BUSY, and
// "<what> are being saved by another program; try again when it has
// finished." on the debug output.
class StoreLock {
 public:
  StoreLock(const std::u16string& name, const std::u16string& what);
  StoreLock(StoreLock&& other) noexcept;
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  StoreLock& operator=(StoreLock&&) = delete;

  bool held() const { return owned_; }
  bool busy() const { return busy_; }

 private:
  HANDLE mutex_ = nullptr;
  bool owned_ = false;
  bool busy_ = false;
};

// The lock of a registry store under HKEY_LOCAL_MACHINE.
StoreLock MachineStoreLock(const std::u16string& path, const std::u16string& what);
