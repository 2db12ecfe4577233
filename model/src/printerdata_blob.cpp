// Chunked blobs in the spooler's printer data. A blob of N bytes is a
// REG_DWORD size value and k = ceil(N / 768) REG_BINARY chunks named by the
// blob's prefix and the chunk number 1..k; k stays below 100.
//
// Each blob is a store of the printer data (settings_store.h): its size
// value and chunks, and for the PRINTERDATA blob the protected alternate
// password, are saved whole or not at all, under the printer's record lock.
// After a whole save the size value and the chunks are the spooler's chunk
// format as a peer reads it. A saver that died half-way leaves the
// previous record loadable from the store's backup; a blob whose check was
// written before stores had images ("<prefix>Check" of the blob's own size
// and hash) loads as it did.
//
// Writing the PRINTERDATA blob also writes the current user's identity
// values, and never stores a password: the stored copy has items 1096, 1118
// and 1119 blanked, and item 1096 goes into a protected value of its own,
// saved in the same store as the record.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "kernel/last_error.h"
#include "model/printer_record.h"
#include "model/settings_store.h"
#include "printer_lock.h"
#include "printerdata_blob.h"
#include "printer_secrets.h"
#include "win/errors.h"
#include "win/winreg.h"
#include "win/winspool.h"

namespace {

template <int Index>
bool OwnsBlob(const std::u16string& subkey, const std::u16string& name);
template <int Index>
bool LegacyBlobCheckHolds(const STOREIMAGE& live, DWORD size, std::uint64_t hash);

struct BlobStore {
  const WCHAR* size;
  const WCHAR* chunk;
  STOREDESC desc;
};
const BlobStore kBlobs[] = {
    {u"FontSubTableSize", u"FontSubTable",
     {u"FontSubTable", OwnsBlob<BLOB_FONTSUBTABLE>, LegacyBlobCheckHolds<BLOB_FONTSUBTABLE>, nullptr}},
    {u"SysTTFontListSize", u"SysTTFontList",
     {u"SysTTFontList", OwnsBlob<BLOB_SYSTTFONTLIST>, LegacyBlobCheckHolds<BLOB_SYSTTFONTLIST>, nullptr}},
    {u"PrinterDataSize", u"PrinterData",
     {u"PrinterData", OwnsBlob<BLOB_PRINTERDATA>, LegacyBlobCheckHolds<BLOB_PRINTERDATA>, nullptr}},
};

bool KnownBlob(int index) { return index >= 0 && index < 3; }

// Chunks of a blob, counted in 64 bits: a stated size near 4 GiB must not
// wrap to a small count.
std::uint64_t ChunkCount(DWORD size) {
  return (std::uint64_t{size} + BLOB_CHUNK_BYTES - 1) / BLOB_CHUNK_BYTES;
}

// The largest blob the stored format allows: fewer than 100 chunks.
bool SizeAllowed(DWORD size) { return std::uint64_t{size} <= BLOB_MAX_BYTES; }

template <int Index>
bool OwnsBlob(const std::u16string& subkey, const std::u16string& name) {
  const BlobStore& blob = kBlobs[Index];
  return subkey.empty() && (SameStoreName(name, blob.size) || IsStoreChunkName(name, blob.chunk) ||
                            (Index == BLOB_PRINTERDATA && SameStoreName(name, PRINTERDATA_ALTPASSWORD_VALUE)));
}

// The blob an image holds: its size value and chunks 1..k. A chunk that
// holds more bytes than its share is damage; one that holds fewer leaves
// the rest of its share zero.
bool BlobOfImage(const STOREIMAGE& image, int index, std::vector<BYTE>* blob) {
  const STOREENTRY* size_value = FindStoreEntry(image, u"", kBlobs[index].size);
  if (size_value == nullptr || size_value->bytes.size() != sizeof(DWORD)) return false;
  DWORD total = 0;
  std::memcpy(&total, size_value->bytes.data(), sizeof total);
  // A size past the largest blob is refused before anything is allocated.
  if (total == 0 || !SizeAllowed(total)) return false;
  blob->assign(total, 0);
  const DWORD count = static_cast<DWORD>(ChunkCount(total));
  for (DWORD n = 1; n <= count; ++n) {
    const DWORD offset = (n - 1) * BLOB_CHUNK_BYTES;
    const DWORD share = total - offset < BLOB_CHUNK_BYTES ? total - offset : BLOB_CHUNK_BYTES;
    const STOREENTRY* chunk = FindStoreEntry(image, u"", StoreChunkName(kBlobs[index].chunk, n));
    if (chunk == nullptr || chunk->bytes.size() > share) {
      SecureZero(blob->data(), blob->size());
      return false;
    }
    std::memcpy(blob->data() + offset, chunk->bytes.data(), chunk->bytes.size());
  }
  return true;
}

// The check stores wrote before they had images: the blob's size and its
// FNV-1a hash.
template <int Index>
bool LegacyBlobCheckHolds(const STOREIMAGE& live, DWORD size, std::uint64_t hash) {
  std::vector<BYTE> blob;
  if (!BlobOfImage(live, Index, &blob)) return false;
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (BYTE b : blob) h = (h ^ b) * 0x100000001b3ull;
  SecureZero(blob.data(), blob.size());
  return blob.size() == size && h == hash;
}

// The store's image of a blob: the size value and the chunks.
STOREIMAGE BlobImage(int index, const BYTE* data, DWORD size) {
  STOREIMAGE image;
  image.push_back(STOREENTRY{u"", kBlobs[index].size, REG_DWORD,
                             std::vector<BYTE>(reinterpret_cast<const BYTE*>(&size),
                                               reinterpret_cast<const BYTE*>(&size) + sizeof size)});
  AppendStoreChunks(&image, u"", kBlobs[index].chunk, data, size);
  return image;
}

void Scrub(STOREIMAGE* image) {
  for (STOREENTRY& e : *image) SecureZero(e.bytes.data(), e.bytes.size());
}

DWORD SaveBlob(HANDLE printer, int index, const BYTE* data, DWORD size, const PRINTERDATA* record) {
  std::unique_ptr<StoreBackend> backend = OpenPrinterDataStore(printer);
  const STOREDESC& store = kBlobs[index].desc;
  STOREIMAGE image = BlobImage(index, data, size);
  if (index == BLOB_PRINTERDATA) {
    std::string sealed;
    if (record != nullptr) {
      // The alternate password is protected before anything is stored, so
      // that a failure there leaves the stored record as it was.
      if (!SealAltPassword(record, &sealed)) return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_CANTWRITE;
      image.push_back(STOREENTRY{u"", PRINTERDATA_ALTPASSWORD_VALUE, REG_BINARY,
                                 std::vector<BYTE>(sealed.begin(), sealed.end())});
    } else {
      // A record given without its password keeps the stored one.
      STORELOADED loaded;
      if (DWORD rc = LoadStore(*backend, store, &loaded); rc != ERROR_SUCCESS) return rc;
      if (const STOREENTRY* kept = FindStoreEntry(loaded.image, u"", PRINTERDATA_ALTPASSWORD_VALUE))
        image.push_back(*kept);
      Scrub(&loaded.image);
    }
  }
  const DWORD rc = SaveStore(*backend, store, image);
  Scrub(&image);
  return rc;
}

}  // namespace

BOOL WritePrinterDataBlob(HANDLE hPrinter, const void* data, DWORD size, int index,
                          DWORD /*reserved*/) {
  if (!KnownBlob(index) || hPrinter == nullptr || data == nullptr) return FALSE;
  if (!SizeAllowed(size)) return FALSE;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(hPrinter, 2));
  if (info == nullptr) return FALSE;

  // One save at a time per printer, and no load while it runs.
  StoreLock lock = PrinterRecordLock(info->pPrinterName);
  if (!lock.held()) {
    FreePrinterInfo(info);
    return FALSE;
  }
  const auto* record = static_cast<const PRINTERDATA*>(data);
  const bool whole_record = index == BLOB_PRINTERDATA && size >= sizeof(PRINTERDATA);
  // The identity values come from the caller's record; a failure there does
  // not stop the save.
  if (whole_record) WriteIdentityValues(info->pPrinterName, record);
  FreePrinterInfo(info);

  DWORD rc;
  if (index == BLOB_PRINTERDATA) {
    std::string copy(static_cast<const char*>(data), size);
    BlankPasswordFields(reinterpret_cast<BYTE*>(copy.data()), size);
    rc = SaveBlob(hPrinter, index, reinterpret_cast<const BYTE*>(copy.data()), size,
                  whole_record ? record : nullptr);
    SecureZero(copy.data(), copy.size());
  } else {
    rc = SaveBlob(hPrinter, index, static_cast<const BYTE*>(data), size, nullptr);
  }
  if (rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return FALSE;
  }
  return TRUE;
}

bool ReadBlobHeld(HANDLE hPrinter, int index, DWORD* size, BYTE** buffer, std::string* sealed) {
  *size = 0;
  *buffer = nullptr;
  if (sealed) sealed->clear();
  std::unique_ptr<StoreBackend> backend = OpenPrinterDataStore(hPrinter);
  STORELOADED loaded;
  if (DWORD rc = LoadStore(*backend, kBlobs[index].desc, &loaded); rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return false;
  }
  // A record a saver left half written, with no whole one before it, is no
  // record.
  std::vector<BYTE> blob;
  const bool whole = loaded.source != StoreSource::kDamaged && BlobOfImage(loaded.image, index, &blob);
  if (whole && sealed != nullptr && index == BLOB_PRINTERDATA) {
    // The protected password of the same save (none stored: empty).
    if (const STOREENTRY* e = FindStoreEntry(loaded.image, u"", PRINTERDATA_ALTPASSWORD_VALUE))
      sealed->assign(e->bytes.begin(), e->bytes.end());
  }
  Scrub(&loaded.image);
  if (!whole) return false;
  auto* copy = static_cast<BYTE*>(std::malloc(blob.size()));
  if (copy != nullptr) std::memcpy(copy, blob.data(), blob.size());
  SecureZero(blob.data(), blob.size());
  if (copy == nullptr) return false;
  *size = static_cast<DWORD>(blob.size());
  *buffer = copy;
  return true;
}

BOOL ReadPrinterDataBlob(HANDLE hPrinter, DWORD* size, int index, DWORD /*reserved*/,
                         BYTE** buffer, DWORD /*reserved2*/) {
  if (size != nullptr) *size = 0;
  if (buffer != nullptr) *buffer = nullptr;
  if (!KnownBlob(index) || hPrinter == nullptr || size == nullptr || buffer == nullptr) {
    return FALSE;
  }
  StoreLock lock = PrinterRecordLockFor(hPrinter);
  if (lock.busy()) return FALSE;
  return ReadBlobHeld(hPrinter, index, size, buffer, nullptr) ? TRUE : FALSE;
}

void FreePrinterDataBlob(BYTE* buffer) { std::free(buffer); }
