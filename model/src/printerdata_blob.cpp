// Chunked blobs in the spooler's printer data. A blob of N bytes is a
// REG_DWORD size value and k = ceil(N / 768) REG_BINARY chunks named by the
// blob's prefix and the chunk number 1..k; k stays below 100.
//
// Each blob also has a check value "<prefix>Check": a save first marks it
// pending, then writes the size and the chunks, and last the check of what
// it wrote (size and a 64-bit hash). A save and a load each hold the
// printer's record lock, so they never interleave; a saver that died
// half-way leaves the pending mark (or the old check, which the mixed bytes
// do not match), and the load refuses the record: the damaged-data path.
// A blob without a check value was stored before checks existed and loads
// as it did.
//
// Writing the PRINTERDATA blob also writes the current user's identity
// values, and never stores a password: the stored copy has items 1096, 1118
// and 1119 blanked, and item 1096 goes into a protected value of its own.
// That value is written after the pending mark, inside the same save: a
// saver that dies after storing it leaves the pending mark, never the old
// record beside a new password.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/printer_record.h"
#include "printer_lock.h"
#include "printer_secrets.h"
#include "win/winreg.h"
#include "win/winspool.h"

namespace {

struct BlobNames {
  const WCHAR* size;
  const WCHAR* chunk;
};
constexpr BlobNames kBlobNames[] = {
    {u"FontSubTableSize", u"FontSubTable"},
    {u"SysTTFontListSize", u"SysTTFontList"},
    {u"PrinterDataSize", u"PrinterData"},
};

bool KnownBlob(int index) { return index >= 0 && index < 3; }

// Chunks of a blob, counted in 64 bits: a stated size near 4 GiB must not
// wrap to a small count.
std::uint64_t ChunkCount(DWORD size) {
  return (std::uint64_t{size} + BLOB_CHUNK_BYTES - 1) / BLOB_CHUNK_BYTES;
}

// The largest blob the Part allows: fewer than 100 chunks.
bool SizeAllowed(DWORD size) { return std::uint64_t{size} <= BLOB_MAX_BYTES; }

std::u16string ChunkName(int index, DWORD n) {
  std::u16string name = kBlobNames[index].chunk;
  for (char c : std::to_string(n)) name.push_back(static_cast<char16_t>(c));
  return name;
}

constexpr BYTE kCheckMagic[4] = {'P', 'X', 'C', 'K'};
constexpr DWORD kCheckPending = 0;
constexpr DWORD kCheckWhole = 1;
constexpr DWORD kCheckBytes = 20;  // magic, state, size, 64-bit hash

void (*g_save_step_hook)(unsigned step) = nullptr;
unsigned g_save_step = 0;

std::u16string CheckName(int index) {
  std::u16string name = kBlobNames[index].chunk;
  return name + u"Check";
}

std::uint64_t Hash(const BYTE* data, DWORD size) {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (DWORD i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
  return h;
}

void PutLe(BYTE* at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<BYTE>(v >> (8 * i));
}
std::uint64_t GetLe(const BYTE* at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint64_t{at[i]} << (8 * i);
  return v;
}

void CheckValue(BYTE* out, DWORD state, const BYTE* data, DWORD size) {
  std::memset(out, 0, kCheckBytes);
  std::memcpy(out, kCheckMagic, 4);
  PutLe(out + 4, state, 4);
  if (state == kCheckWhole) {
    PutLe(out + 8, size, 4);
    PutLe(out + 12, Hash(data, size), 8);
  }
}

}  // namespace

DWORD SetBlobValue(HANDLE hPrinter, const WCHAR* name, DWORD type, const BYTE* data, DWORD size) {
  std::u16string n = name;
  static BYTE nothing = 0;
  DWORD status = SetPrinterDataW(hPrinter, n.data(), type, data ? const_cast<BYTE*>(data) : &nothing, size);
  if (status == ERROR_SUCCESS && g_save_step_hook != nullptr) g_save_step_hook(++g_save_step);
  return status;
}

void SetBlobSaveStepHook(void (*hook)(unsigned step)) {
  g_save_step_hook = hook;
  g_save_step = 0;
}

namespace {

// The blob's values, written through a printer opened by name with full
// access: the pending mark, the protected password when there is one, the
// size, the chunks, and last the check.
bool WriteChunks(HANDLE hPrinter, const BYTE* data, DWORD size, int index, const std::string* secret) {
  if (!SizeAllowed(size)) return false;
  const DWORD count = static_cast<DWORD>(ChunkCount(size));
  const std::u16string check_name = CheckName(index);
  BYTE check[kCheckBytes];
  CheckValue(check, kCheckPending, data, size);
  if (SetBlobValue(hPrinter, check_name.c_str(), REG_BINARY, check, kCheckBytes) != ERROR_SUCCESS) {
    return false;
  }
  if (secret != nullptr &&
      SetBlobValue(hPrinter, PRINTERDATA_ALTPASSWORD_VALUE, REG_BINARY,
                   secret->empty() ? nullptr : reinterpret_cast<const BYTE*>(secret->data()),
                   static_cast<DWORD>(secret->size())) != ERROR_SUCCESS) {
    return false;
  }
  std::u16string size_name = kBlobNames[index].size;
  if (SetBlobValue(hPrinter, size_name.c_str(), REG_DWORD, reinterpret_cast<BYTE*>(&size),
                   sizeof(size)) != ERROR_SUCCESS) {
    return false;
  }
  for (DWORD n = 1; n <= count; ++n) {
    DWORD offset = (n - 1) * BLOB_CHUNK_BYTES;
    DWORD bytes = size - offset < BLOB_CHUNK_BYTES ? size - offset : BLOB_CHUNK_BYTES;
    std::u16string name = ChunkName(index, n);
    if (SetBlobValue(hPrinter, name.c_str(), REG_BINARY, data + offset, bytes) != ERROR_SUCCESS) {
      return false;
    }
  }
  CheckValue(check, kCheckWhole, data, size);
  return SetBlobValue(hPrinter, check_name.c_str(), REG_BINARY, check, kCheckBytes) == ERROR_SUCCESS;
}

// Whether the blob read matches its check value; a blob without one was
// stored before check values and is taken as it is.
bool MatchesCheck(HANDLE hPrinter, int index, const BYTE* data, DWORD size) {
  std::u16string name = CheckName(index);
  BYTE check[kCheckBytes + 1] = {};
  DWORD type = 0;
  DWORD needed = 0;
  DWORD status = GetPrinterDataW(hPrinter, name.data(), &type, check, sizeof check, &needed);
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_SUCCESS || needed != kCheckBytes || std::memcmp(check, kCheckMagic, 4) != 0) {
    return false;
  }
  return GetLe(check + 4, 4) == kCheckWhole && GetLe(check + 8, 4) == size &&
         GetLe(check + 12, 8) == Hash(data, size);
}

}  // namespace

BOOL WritePrinterDataBlob(HANDLE hPrinter, const void* data, DWORD size, int index,
                          DWORD /*reserved*/) {
  if (!KnownBlob(index) || hPrinter == nullptr || data == nullptr) return FALSE;
  if (!SizeAllowed(size)) return FALSE;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(hPrinter, 2));
  if (info == nullptr) return FALSE;

  // One save at a time per printer, and no load while it runs.
  PrinterRecordLock lock(info->pPrinterName);
  if (!lock.held()) {
    FreePrinterInfo(info);
    return FALSE;
  }
  const BYTE* bytes = static_cast<const BYTE*>(data);
  const auto* record = static_cast<const PRINTERDATA*>(data);
  bool whole_record = index == BLOB_PRINTERDATA && size >= sizeof(PRINTERDATA);
  // The identity values come from the caller's record; a failure there does
  // not stop the save.
  if (whole_record) WriteIdentityValues(info->pPrinterName, record);

  HANDLE opened = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  BOOL ok = OpenPrinterW(info->pPrinterName, &opened, &defaults);
  FreePrinterInfo(info);
  if (!ok) return FALSE;

  bool written;
  if (index == BLOB_PRINTERDATA) {
    // The alternate password is protected before anything is stored, so
    // that a failure there leaves the stored record as it was; it is
    // stored inside the save, under the same check as the record.
    std::string sealed;
    written = !whole_record || SealAltPassword(record, &sealed);
    if (written) {
      std::string copy(reinterpret_cast<const char*>(bytes), size);
      BlankPasswordFields(reinterpret_cast<BYTE*>(copy.data()), size);
      written = WriteChunks(opened, reinterpret_cast<const BYTE*>(copy.data()), size, index,
                            whole_record ? &sealed : nullptr);
      SecureZero(copy.data(), copy.size());
    }
  } else {
    written = WriteChunks(opened, bytes, size, index, nullptr);
  }
  ClosePrinter(opened);
  return written ? TRUE : FALSE;
}

bool ReadBlobHeld(HANDLE hPrinter, int index, DWORD* size, BYTE** buffer, std::string* sealed) {
  *size = 0;
  *buffer = nullptr;
  if (sealed) sealed->clear();
  std::u16string size_name = kBlobNames[index].size;
  DWORD total = 0;
  DWORD type = 0;
  DWORD needed = 0;
  if (GetPrinterDataW(hPrinter, size_name.data(), &type, reinterpret_cast<BYTE*>(&total),
                      sizeof(total), &needed) != ERROR_SUCCESS ||
      needed != sizeof(total) || total == 0) {
    return false;
  }
  // A size past the largest blob is refused before anything is allocated.
  if (!SizeAllowed(total)) return false;
  const DWORD count = static_cast<DWORD>(ChunkCount(total));
  auto* blob = static_cast<BYTE*>(std::calloc(total, 1));
  if (blob == nullptr) return false;
  for (DWORD n = 1; n <= count; ++n) {
    DWORD offset = (n - 1) * BLOB_CHUNK_BYTES;
    DWORD share = total - offset < BLOB_CHUNK_BYTES ? total - offset : BLOB_CHUNK_BYTES;
    std::u16string name = ChunkName(index, n);
    // A chunk longer than its share fails (the spooler answers
    // ERROR_MORE_DATA); a shorter one leaves the rest of its share zero.
    if (GetPrinterDataW(hPrinter, name.data(), &type, blob + offset, share, &needed) !=
        ERROR_SUCCESS) {
      std::free(blob);
      return false;
    }
  }
  // A record a saver left half written, or mixed from two saves, is no record.
  if (!MatchesCheck(hPrinter, index, blob, total)) {
    std::memset(blob, 0, total);
    std::free(blob);
    return false;
  }
  // The protected password of the same save; one that cannot be read is
  // left out of the record.
  if (sealed && index == BLOB_PRINTERDATA && !ReadSealedAltPassword(hPrinter, sealed)) sealed->clear();
  *size = total;
  *buffer = blob;
  return true;
}

BOOL ReadPrinterDataBlob(HANDLE hPrinter, DWORD* size, int index, DWORD /*reserved*/,
                         BYTE** buffer, DWORD /*reserved2*/) {
  if (size != nullptr) *size = 0;
  if (buffer != nullptr) *buffer = nullptr;
  if (!KnownBlob(index) || hPrinter == nullptr || size == nullptr || buffer == nullptr) {
    return FALSE;
  }
  PrinterRecordLock lock = PrinterRecordLock::ForHandle(hPrinter);
  if (lock.busy()) return FALSE;
  return ReadBlobHeld(hPrinter, index, size, buffer, nullptr) ? TRUE : FALSE;
}

void FreePrinterDataBlob(BYTE* buffer) { std::free(buffer); }
