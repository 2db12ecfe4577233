// Opening the model of a printer: its driver names the data file.
#include <vector>

#include "model/model_query.h"
#include "modeldb_memory.h"
#include "win/winspool.h"

LPWSTR GetPrinterDataFileName(HANDLE printer) {
  if (printer == nullptr) return nullptr;
  DWORD needed = 0;
  // The first call only learns the buffer size; a size too small for DRIVER_INFO_2W gives null.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return nullptr;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return nullptr;
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  // The copy belongs to the caller, who releases it with modeldb::Free, as OpenPrinterModelData
  // does.
  return info->pDataFile ? modeldb::CopyWide(info->pDataFile) : nullptr;
}

MODELDB* OpenPrinterModelData(HANDLE printer) {
  LPWSTR data_file = GetPrinterDataFileName(printer);
  if (data_file == nullptr) return nullptr;
  MODELDB* db = OpenModelData(data_file);
  modeldb::Free(data_file);
  return db;
}
