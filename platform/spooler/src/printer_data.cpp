// Printer data: the per-printer value store of the driver. The plain calls
// use the key "PrinterDriverData"; the Ex calls name their key.
#include <cstddef>
#include <cstring>

#include "handles.h"
#include "packer.h"
#include "kernel/last_error.h"
#include "registry/platform_control.h"

using pxl::sysdb::Fold;
using pxl::sysdb::Statement;
using pxl::sysdb::Transaction;
using pxl::sysdb::WideView;

namespace {

constexpr char16_t kDriverDataKey[] = u"PrinterDriverData";

// Reads one value. Key and name are matched by their folded forms, so any spelling of either finds
// the same row. A server handle (printer 0) is refused only after the injected-failure check.
DWORD GetData(HANDLE hPrinter, std::u16string_view key, std::u16string_view name, LPDWORD pType, LPBYTE pData,
              DWORD nSize, LPDWORD pcbNeeded) {
  using namespace pxl::spooler;
  PrinterHandle* handle = Lookup(hPrinter);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (!pcbNeeded || key.empty()) return ERROR_INVALID_PARAMETER;
  if (DWORD e = Injected(pxl::PlatformCall::kGetPrinterData)) return e;
  if (handle->printer == 0) return ERROR_INVALID_HANDLE;
  Transaction txn(Transaction::Kind::kRead);
  if (!txn.Ok()) return txn.Error();
  if (!PrinterExists(txn, handle->printer)) return ERROR_INVALID_PRINTER_NAME;
  Statement st(txn, "SELECT type, data FROM spl_printer_data WHERE printer = ? AND key_fold = ? AND fold = ?");
  // Step returning false means either a database error or no such value; Failed tells the two
  // apart.
  if (!st.Bind(1, handle->printer).Bind(2, Fold(key)).Bind(3, Fold(name)).Step())
    return st.Failed() ? ERROR_CANTREAD : ERROR_FILE_NOT_FOUND;
  std::vector<BYTE> data = st.Blob(1);
  if (pType) *pType = static_cast<DWORD>(st.Int(0));
  *pcbNeeded = static_cast<DWORD>(data.size());
  // A null buffer is accepted only for an empty value; for example, a 0-byte value with pData null
  // and nSize 0 succeeds.
  if (nSize < data.size() || (!pData && !data.empty())) return ERROR_MORE_DATA;
  if (!data.empty()) std::memcpy(pData, data.data(), data.size());
  return ERROR_SUCCESS;
}

// Creates or overwrites one value; it needs a handle opened with administer access on a printer,
// not on the server.
DWORD SetData(HANDLE hPrinter, std::u16string_view key, std::u16string_view name, DWORD type, const BYTE* data,
              DWORD size) {
  using namespace pxl::spooler;
  PrinterHandle* handle = Lookup(hPrinter);
  if (!handle) return ERROR_INVALID_HANDLE;
  // A null data pointer is allowed only with size 0, which stores an empty value.
  if (key.empty() || (!data && size)) return ERROR_INVALID_PARAMETER;
  if (handle->printer == 0) return ERROR_INVALID_HANDLE;
  if (!(handle->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  if (DWORD e = Injected(pxl::PlatformCall::kSetPrinterData)) return e;
  if (DWORD e = InjectedWrite()) return e;
  Transaction txn(Transaction::Kind::kWrite);
  if (!txn.Ok()) return txn.Error();
  if (!PrinterExists(txn, handle->printer)) return ERROR_INVALID_PRINTER_NAME;
  // A new row gets a seq one above the printer's highest, so for a printer holding seq 1 to 3 the
  // next value gets 4. On conflict only type and data change, keeping the old seq and the first
  // spelling of key and name, which EnumData's ordering relies on.
  Statement st(txn,
               "INSERT INTO spl_printer_data(printer, key_fold, fold, key_name, name, type, data, seq) "
               "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, "
               "(SELECT COALESCE(MAX(seq), 0) + 1 FROM spl_printer_data WHERE printer = ?1)) "
               "ON CONFLICT(printer, key_fold, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
  st.Bind(1, handle->printer).Bind(2, Fold(key)).Bind(3, Fold(name)).Bind(4, key).Bind(5, name).Bind(6, type);
  st.BindBlob(7, data, size);
  if (!st.Run()) return ERROR_CANTWRITE;
  return txn.Commit() ? ERROR_SUCCESS : txn.Error();
}

DWORD DeleteData(HANDLE hPrinter, std::u16string_view key, std::u16string_view name) {
  using namespace pxl::spooler;
  PrinterHandle* handle = Lookup(hPrinter);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (key.empty()) return ERROR_INVALID_PARAMETER;
  if (handle->printer == 0) return ERROR_INVALID_HANDLE;
  if (!(handle->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  if (DWORD e = InjectedWrite()) return e;
  Transaction txn(Transaction::Kind::kWrite);
  if (!txn.Ok()) return txn.Error();
  Statement st(txn, "DELETE FROM spl_printer_data WHERE printer = ? AND key_fold = ? AND fold = ?");
  if (!st.Bind(1, handle->printer).Bind(2, Fold(key)).Bind(3, Fold(name)).Run()) return ERROR_CANTWRITE;
  // A DELETE that matched no row still runs without error, so the change count is what turns a
  // missing value into ERROR_FILE_NOT_FOUND; this returns before Commit.
  if (sqlite3_changes(txn.Db()) == 0) return ERROR_FILE_NOT_FOUND;
  return txn.Commit() ? ERROR_SUCCESS : txn.Error();
}

// Every value of a key in one answer, in the order they were first set.
DWORD EnumData(HANDLE hPrinter, std::u16string_view key, LPBYTE pEnumValues, DWORD cbEnumValues,
               LPDWORD pcbEnumValues, LPDWORD pnEnumValues) {
  using namespace pxl::spooler;
  PrinterHandle* handle = Lookup(hPrinter);
  if (!handle) return ERROR_INVALID_HANDLE;
  // The count is zeroed before any later failure, so it becomes non-zero only on success.
  if (!pcbEnumValues || !pnEnumValues || key.empty()) return ERROR_INVALID_PARAMETER;
  *pnEnumValues = 0;
  if (DWORD e = Injected(pxl::PlatformCall::kGetPrinterData)) return e;
  if (handle->printer == 0) return ERROR_INVALID_HANDLE;
  Transaction txn(Transaction::Kind::kRead);
  if (!txn.Ok()) return txn.Error();
  if (!PrinterExists(txn, handle->printer)) return ERROR_INVALID_PRINTER_NAME;
  Statement st(txn,
               "SELECT name, type, data FROM spl_printer_data WHERE printer = ? AND key_fold = ? ORDER BY seq");
  st.Bind(1, handle->printer).Bind(2, Fold(key));
  Packer packer;
  DWORD count = 0;
  // Each row becomes one PRINTER_ENUM_VALUESW. Its name is always packed, even when empty, so
  // cbValueName counts the NUL, while empty data leaves pData null with cbData 0.
  while (st.Step()) {
    const std::u16string name = st.Text(0);
    std::vector<BYTE> data = st.Blob(2);
    PRINTER_ENUM_VALUESW value{};
    // A 5-character name gives (5 + 1) * 2 = 12 bytes.
    value.cbValueName = static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR));
    value.dwType = static_cast<DWORD>(st.Int(1));
    value.cbData = static_cast<DWORD>(data.size());
    const std::size_t at = packer.Add(value);
    packer.Text(at, offsetof(PRINTER_ENUM_VALUESW, pValueName), name);
    packer.Bytes(at, offsetof(PRINTER_ENUM_VALUESW, pData), std::move(data));
    ++count;
  }
  if (st.Failed()) return ERROR_CANTREAD;
  // With no values the answer is empty: success and a size of 0, without asking the packer, so no
  // buffer is needed.
  if (count == 0) {
    *pcbEnumValues = 0;
    return ERROR_SUCCESS;
  }
  const DWORD rc = packer.Write(pEnumValues, cbEnumValues, pcbEnumValues);
  // The packer's insufficient-buffer code becomes ERROR_MORE_DATA; *pcbEnumValues already holds
  // the needed size either way.
  if (rc == ERROR_INSUFFICIENT_BUFFER) return ERROR_MORE_DATA;
  if (rc == ERROR_SUCCESS) *pnEnumValues = count;
  return rc;
}

}  // namespace

DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                      LPDWORD pcbNeeded) {
  return GetData(hPrinter, kDriverDataKey, WideView(pValueName), pType, pData, nSize, pcbNeeded);
}

DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                        DWORD nSize, LPDWORD pcbNeeded) {
  return GetData(hPrinter, WideView(pKeyName), WideView(pValueName), pType, pData, nSize, pcbNeeded);
}

DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return SetData(hPrinter, kDriverDataKey, WideView(pValueName), Type, pData, cbData);
}

DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                        DWORD cbData) {
  return SetData(hPrinter, WideView(pKeyName), WideView(pValueName), Type, pData, cbData);
}

DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return DeleteData(hPrinter, kDriverDataKey, WideView(pValueName));
}

DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  return DeleteData(hPrinter, WideView(pKeyName), WideView(pValueName));
}

DWORD EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                         LPDWORD pcbEnumValues, LPDWORD pnEnumValues) {
  return EnumData(hPrinter, WideView(pKeyName), pEnumValues, cbEnumValues, pcbEnumValues, pnEnumValues);
}
