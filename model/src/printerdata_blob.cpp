// Chunked blobs in the spooler's printer data. A blob of N bytes is a
// REG_DWORD size value and k = ceil(N / 768) REG_BINARY chunks named by the
// blob's prefix and the chunk number 1..k; k stays below 100.
//
// Writing the PRINTERDATA blob also writes the current user's identity
// values, and never stores a password: the stored copy has items 1096, 1118
// and 1119 blanked, and item 1096 goes into a protected value of its own.

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/printer_record.h"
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

DWORD ChunkCount(DWORD size) { return (size + BLOB_CHUNK_BYTES - 1) / BLOB_CHUNK_BYTES; }

std::u16string ChunkName(int index, DWORD n) {
  std::u16string name = kBlobNames[index].chunk;
  for (char c : std::to_string(n)) name.push_back(static_cast<char16_t>(c));
  return name;
}

// The blob's values, written through a printer opened by name with full access.
bool WriteChunks(HANDLE hPrinter, const BYTE* data, DWORD size, int index) {
  DWORD count = ChunkCount(size);
  if (count >= BLOB_CHUNK_LIMIT) return false;
  std::u16string size_name = kBlobNames[index].size;
  if (SetPrinterDataW(hPrinter, size_name.data(), REG_DWORD, reinterpret_cast<BYTE*>(&size),
                      sizeof(size)) != ERROR_SUCCESS) {
    return false;
  }
  for (DWORD n = 1; n <= count; ++n) {
    DWORD offset = (n - 1) * BLOB_CHUNK_BYTES;
    DWORD bytes = size - offset < BLOB_CHUNK_BYTES ? size - offset : BLOB_CHUNK_BYTES;
    std::u16string name = ChunkName(index, n);
    if (SetPrinterDataW(hPrinter, name.data(), REG_BINARY, const_cast<BYTE*>(data + offset),
                        bytes) != ERROR_SUCCESS) {
      return false;
    }
  }
  return true;
}

}  // namespace

BOOL WritePrinterDataBlob(HANDLE hPrinter, const void* data, DWORD size, int index,
                          DWORD /*reserved*/) {
  if (!KnownBlob(index) || hPrinter == nullptr || data == nullptr) return FALSE;
  if (ChunkCount(size) >= BLOB_CHUNK_LIMIT) return FALSE;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(hPrinter, 2));
  if (info == nullptr) return FALSE;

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
    // The alternate password is stored protected first, so that a failure
    // there leaves the stored record as it was.
    written = !whole_record || StoreAltPassword(opened, record);
    if (written) {
      std::string copy(reinterpret_cast<const char*>(bytes), size);
      BlankPasswordFields(reinterpret_cast<BYTE*>(copy.data()), size);
      written = WriteChunks(opened, reinterpret_cast<const BYTE*>(copy.data()), size, index);
      SecureZero(copy.data(), copy.size());
    }
  } else {
    written = WriteChunks(opened, bytes, size, index);
  }
  ClosePrinter(opened);
  return written ? TRUE : FALSE;
}

BOOL ReadPrinterDataBlob(HANDLE hPrinter, DWORD* size, int index, DWORD /*reserved*/,
                         BYTE** buffer, DWORD /*reserved2*/) {
  if (size != nullptr) *size = 0;
  if (buffer != nullptr) *buffer = nullptr;
  if (!KnownBlob(index) || hPrinter == nullptr || size == nullptr || buffer == nullptr) {
    return FALSE;
  }
  std::u16string size_name = kBlobNames[index].size;
  DWORD total = 0;
  DWORD type = 0;
  DWORD needed = 0;
  if (GetPrinterDataW(hPrinter, size_name.data(), &type, reinterpret_cast<BYTE*>(&total),
                      sizeof(total), &needed) != ERROR_SUCCESS ||
      needed != sizeof(total) || total == 0) {
    return FALSE;
  }
  DWORD count = ChunkCount(total);
  if (count >= BLOB_CHUNK_LIMIT) return FALSE;
  auto* blob = static_cast<BYTE*>(std::calloc(total, 1));
  if (blob == nullptr) return FALSE;
  for (DWORD n = 1; n <= count; ++n) {
    DWORD offset = (n - 1) * BLOB_CHUNK_BYTES;
    DWORD share = total - offset < BLOB_CHUNK_BYTES ? total - offset : BLOB_CHUNK_BYTES;
    std::u16string name = ChunkName(index, n);
    // A chunk longer than its share fails (the spooler answers
    // ERROR_MORE_DATA); a shorter one leaves the rest of its share zero.
    if (GetPrinterDataW(hPrinter, name.data(), &type, blob + offset, share, &needed) !=
        ERROR_SUCCESS) {
      std::free(blob);
      return FALSE;
    }
  }
  *size = total;
  *buffer = blob;
  return TRUE;
}

void FreePrinterDataBlob(BYTE* buffer) { std::free(buffer); }
