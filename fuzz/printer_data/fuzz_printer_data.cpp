// The printer's stored settings record as the driver loads it
// (LoadPrinterData), from any printer data: a record of any bytes and size
// saved whole (its check holds, so its fields reach every reader), or any
// values of the record's store (the size and chunk values, the check and
// backup of a save cut short or damaged, the protected password, values of
// other programs). A load after a whole save gives the record saved, its
// texts ended in their fields; saving what was loaded and loading again
// gives the same record. The record loaded, whatever it holds, goes into a
// PDEV of the printer's own settings, the document sheet's start and the
// job check: the settings each builds are valid and every item holds one
// of its choices.
//
// Input: u8 mode (bit 0: the store's values instead of a whole save; bits
// 1-2: 0 PDEV, 1 sheet, 2 job check, 3 none; bit 3: what was loaded is
// saved and loaded again), then for a whole save the record's bytes, for
// the store's values those of fuzz/common/store_values.h (the names are
// the store's own, then its mechanism's). The store is emptied before each
// input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver_calls.h"
#include "input_reader.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "model/settings_store.h"
#include "render/driver.h"
#include "render/pdev.h"
#include "sample_printer.h"
#include "store_values.h"
#include "ui/pxlui.h"

namespace {

constexpr char16_t kPrinter[] = u"Fuzz Printer Data Printer";
constexpr std::size_t kMostValues = 48;

struct Setup {
  fuzzprinter::SamplePrinter* sample = nullptr;
  MODELDB* model = nullptr;
  std::vector<std::u16string> names;
};
Setup* g_setup = nullptr;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void MakeSetup() {
  auto* s = new Setup;
  s->sample = fuzzprinter::MakeSamplePrinter(kPrinter);
  s->model = OpenPrinterModelData(s->sample->handle);
  Check(s->model != nullptr);
  s->names = {u"PrinterDataSize", u"PrinterDataCheck", u"PrinterDataBackupCheck", PRINTERDATA_ALTPASSWORD_VALUE};
  for (int n = 1; n <= 12; ++n) s->names.push_back(Wide("PrinterData" + std::to_string(n)));
  for (int n = 1; n <= 12; ++n) s->names.push_back(Wide("PrinterDataBackup" + std::to_string(n)));
  s->names.push_back(u"PrinterData0");
  s->names.push_back(u"printerdata01");
  g_setup = s;
}

// Every value of the printer's data but the driver's own marker.
void EmptyStore() {
  std::unique_ptr<StoreBackend> store = OpenPrinterDataStore(g_setup->sample->handle);
  STORELISTING listing;
  Check(store->List(&listing) == ERROR_SUCCESS);
  for (const STOREENTRY& v : listing.values)
    if (!SameStoreName(v.name, USERMODE_DRIVER_VALUE)) Check(store->Delete(v.subkey, v.name) == ERROR_SUCCESS);
}

void Use(int path) {
  HANDLE printer = g_setup->sample->handle;
  switch (path) {
    case 0: fuzzcommon::CheckPdev(printer, kPrinter, nullptr, g_setup->model, [](PDEV*, HDEV) {}); break;
    case 1: {
      PRINTERDATA stored{};
      if (LoadPrinterData(printer, &stored, g_setup->model))
        fuzzcommon::MergeSettings(printer, kPrinter, nullptr, g_setup->model, stored);
      break;
    }
    case 2: {
      WCHAR text[64] = {};
      DEVQUERYPRINT_INFO info{sizeof info, 1, printer, nullptr, text, 64, 0};
      if (!DevQueryPrintEx(&info) && text[0] == 0) std::abort();  // a refusal says why
      break;
    }
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeSetup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 96 * 1024) return 0;
  fuzzcommon::InputReader in{data, size};
  const std::uint8_t mode = in.U8();
  HANDLE printer = g_setup->sample->handle;
  EmptyStore();
  auto* loaded = new PRINTERDATA;  // on the heap, so that a read past it is seen
  if (mode & 1) {
    fuzzcommon::WritePrinterValues(printer, fuzzcommon::ReadStoreValues(in, {}, g_setup->names, kMostValues));
    if (!LoadPrinterData(printer, loaded, g_setup->model)) {
      delete loaded;
      return 0;
    }
  } else {
    const std::vector<std::uint8_t> record = in.Take(size);
    if (record.empty()) {
      delete loaded;
      return 0;
    }
    // A record past the largest blob is refused whole.
    const bool saved = WritePrinterDataBlob(printer, record.data(), static_cast<DWORD>(record.size()),
                                            BLOB_PRINTERDATA, 0) != FALSE;
    if (saved != (record.size() <= BLOB_MAX_BYTES)) std::abort();
    if (!saved) {
      delete loaded;
      return 0;
    }
    Check(LoadPrinterData(printer, loaded, g_setup->model));
  }
  if (mode & 8) {
    Check(SavePrinterData(printer, loaded));
    PRINTERDATA again{};
    Check(LoadPrinterData(printer, &again, g_setup->model));
    if (std::memcmp(&again, loaded, sizeof again) != 0) std::abort();
  }
  delete loaded;
  Use((mode >> 1) & 3);
  return 0;
}
