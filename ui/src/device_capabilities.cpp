// DrvDeviceCapabilities: what an application is told about the printer.
// Every answer describes the printer's default settings and installed
// options; the caller's device name and DEVMODE are not used.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "kernel/os_version.h"
#include "model/defaults.h"
#include "model/drvdevmode.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "ui/pxlui.h"
#include "ui_internal.h"
#include "win/winspool.h"

namespace {

// Returned for every capability this file cannot answer, and for any read of the model that fails.
constexpr DWORD kFailed = GDI_ERROR;
// DC_FIELDS answers with this when the printer's defaults could not be built.
constexpr DWORD kFallbackFields = 0x1FF03;
constexpr DWORD kDuplexUnitBit = 1u << 6;
constexpr DWORD kStaplerBit = 1u << 4;

// The defaults of the printer, or none when they cannot be built.
struct alignas(8) Defaults {
  DRVDEVMODE devmode{};  // first, so that its DEVMODEW is aligned
  // False when the driver information could not be read or BuildDefaultSettings failed; callers
  // must then use their fixed answers and not read devmode.
  bool built = false;
};

// Reads the driver's level-2 information only for its name, builds the default DEVMODE into the
// result, discards the printer data the build fills, and frees the driver information before
// returning.
Defaults BuildDefaults(HANDLE hPrinter, MODELDB* model) {
  Defaults d;
  auto* driver = static_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfo(hPrinter, 2));
  if (!driver) return d;
  auto data = std::make_unique<PRINTERDATA>();
  d.built = BuildDefaultSettings(model, &d.devmode, data.get(), driver->pName) != FALSE;
  FreePrinterInfo(driver);
  return d;
}

// A list answered as the caller asks it: the count, and with an output the
// entries of the list written one by one by `put`.
template <typename Entry, typename Build, typename Put>
DWORD AnswerList(void* output, Build build, Put put) {
  // The list is built twice: first with no buffer to learn the count, then into a vector of that
  // count; with 3 papers and no output the answer is 3 and nothing is allocated.
  const LONG count = build(nullptr, 0);
  if (count < 0) return kFailed;
  // A zero count returns 0 even when an output is given, so nothing is written.
  if (!output || count == 0) return static_cast<DWORD>(count);
  std::vector<Entry> entries(static_cast<std::size_t>(count));
  // The second build fills entries sized by the first count, and every one of them is then
  // written.
  if (build(entries.data(), count) < 0) return kFailed;
  for (LONG i = 0; i < count; ++i) put(output, i, entries[static_cast<std::size_t>(i)]);
  return static_cast<DWORD>(count);
}

// Smallest (or largest) width and length over the papers that have a size;
// entries a custom size without a form left empty take no part.
DWORD Extent(HANDLE hPrinter, MODELDB* model, bool largest) {
  // Unlike the lists, an empty paper list is a failure here.
  const LONG count = ListModelPapers(hPrinter, model, nullptr, 0);
  if (count <= 0) return kFailed;
  std::vector<PAPERENTRY> papers(static_cast<std::size_t>(count));
  if (ListModelPapers(hPrinter, model, papers.data(), count) < 0) return kFailed;
  bool any = false;
  LONG width = 0, length = 0;
  for (const auto& p : papers) {
    if (p.width <= 0 || p.length <= 0) continue;
    // The first paper with a size seeds both values, and width and length are then chosen
    // independently: papers 2100x2970 and 1480x2100 give a smallest extent of 1480 by 2100, which
    // need not be one paper.
    width = !any ? p.width : largest ? std::max(width, p.width) : std::min(width, p.width);
    length = !any ? p.length : largest ? std::max(length, p.length) : std::min(length, p.length);
    any = true;
  }
  if (!any) return kFailed;
  // Width goes in the low word and length in the high word, each cut to 16 bits.
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(width), static_cast<WORD>(length)));
}

// Printer data is loaded afresh on each call; the answer is 1 when the bit is set in dwOptions,
// otherwise 0.
DWORD InstalledOption(HANDLE hPrinter, MODELDB* model, DWORD bit) {
  auto data = std::make_unique<PRINTERDATA>();
  if (!LoadPrinterData(hPrinter, data.get(), model)) return kFailed;
  return (data->dwOptions & bit) ? 1 : 0;
}

DWORD MediaReady(MODELDB* model, void* output) {
  BYTE kind = 0;
  WORD count = 0;
  const WCHAR* text = nullptr;
  MODELREC* feature = nullptr;
  // The record's count is the answer when there is no output; the options are read only to write
  // names.
  if (!ReadFeatureRecord(model, 8, &kind, &count, &text, &feature)) return kFailed;
  DWORD answer = count;
  // Options are numbered from 1, and option i fills slot i-1, each slot CCHPAPERNAME characters
  // wide.
  for (WORD i = 1; output && i <= count; ++i) {
    int type = 0;
    MODELREC* option = nullptr;
    if (ReadFeatureOption(FALSE, FALSE, &model->named, &model->linked, feature, i, &type, &option) != MODEL_OK) {
      // A failed option turns the whole answer into a failure, though names already written stay,
      // and the feature record is still freed below.
      answer = kFailed;
      break;
    }
    WCHAR* name = static_cast<WCHAR*>(output) + (i - 1) * CCHPAPERNAME;
    // Zero-filling first pads short names; a text of CCHPAPERNAME or more characters fills its
    // slot with no terminator.
    std::fill(name, name + CCHPAPERNAME, u'\0');
    if (const WCHAR* t = GetModelRecordText(option)) {
      std::size_t n = 0;
      while (n < CCHPAPERNAME && t[n]) ++n;
      std::memcpy(name, t, n * sizeof(WCHAR));
    }
    FreeModelRecord(&option, -1);
  }
  FreeFeatureRecord(&feature);
  return answer;
}

// True when VerifyVersionInfoW accepts the running system as major version 5, minor 1, or later.
bool SystemIsAtLeast51() {
  OSVERSIONINFOEXW wanted{};
  wanted.dwOSVersionInfoSize = sizeof wanted;
  wanted.dwMajorVersion = 5;
  wanted.dwMinorVersion = 1;
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE;
}

}  // namespace

DWORD DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR, WORD iDevCap, void* pvOutput, DEVMODEW*) {
  // The model is opened for each call and closed by ModelForPrinter when the function returns.
  ModelForPrinter model(hPrinter);
  if (!model) return kFailed;
  MODELDB* db = model.get();
  // The defaults are built for every capability, including those that never read them.
  const Defaults defaults = BuildDefaults(hPrinter, db);
  const DEVMODEW& dm = defaults.devmode.dm;
  // Each lambda has the (buffer, count) form AnswerList calls, null buffer first.
  auto papers = [&](PAPERENTRY* out, LONG n) { return ListModelPapers(hPrinter, db, out, n); };
  auto trays = [&](TRAYENTRY* out, LONG n) { return ListModelTrays(db, out, n); };
  auto resolutions = [&](RESOLUTIONENTRY* out, LONG n) { return ListModelResolutions(db, out, n); };

  switch (iDevCap) {
    case DC_FIELDS: return defaults.built ? dm.dmFields : kFallbackFields;
    case DC_PAPERS:
      return AnswerList<PAPERENTRY>(pvOutput, papers, [](void* o, LONG i, const PAPERENTRY& e) {
        static_cast<WORD*>(o)[i] = e.number;
      });
    case DC_PAPERSIZE:
      return AnswerList<PAPERENTRY>(pvOutput, papers, [](void* o, LONG i, const PAPERENTRY& e) {
        static_cast<POINT*>(o)[i] = POINT{e.width, e.length};
      });
    case DC_PAPERNAMES:
      return AnswerList<PAPERENTRY>(pvOutput, papers, [](void* o, LONG i, const PAPERENTRY& e) {
        // The entry's whole fixed-size name field is copied, padding included, into its slot.
        std::memcpy(static_cast<WCHAR*>(o) + i * CCHPAPERNAME, e.name, sizeof e.name);
      });
    case DC_MINEXTENT: return Extent(hPrinter, db, false);
    case DC_MAXEXTENT: return Extent(hPrinter, db, true);
    case DC_BINS:
      return AnswerList<TRAYENTRY>(pvOutput, trays, [](void* o, LONG i, const TRAYENTRY& e) {
        static_cast<WORD*>(o)[i] = e.number;
      });
    case DC_BINNAMES:
      return AnswerList<TRAYENTRY>(pvOutput, trays, [](void* o, LONG i, const TRAYENTRY& e) {
        std::memcpy(static_cast<WCHAR*>(o) + i * CCHBINNAME, e.name, sizeof e.name);
      });
    case DC_ENUMRESOLUTIONS:
      return AnswerList<RESOLUTIONENTRY>(pvOutput, resolutions, [](void* o, LONG i, const RESOLUTIONENTRY& e) {
        // Each resolution takes two LONGs in the output, first then second.
        static_cast<LONG*>(o)[2 * i] = e.first;
        static_cast<LONG*>(o)[2 * i + 1] = e.second;
      });
    case DC_DUPLEX: return InstalledOption(hPrinter, db, kDuplexUnitBit);
    case DC_STAPLE: return InstalledOption(hPrinter, db, kStaplerBit);
    case DC_SIZE: return defaults.built ? dm.dmSize : 220;
    case DC_EXTRA: return defaults.built ? dm.dmDriverExtra : 1820;
    case DC_VERSION: return defaults.built ? dm.dmSpecVersion : 0x500;
    case DC_DRIVER: return defaults.built ? dm.dmDriverVersion : 0x1203;
    case DC_FILEDEPENDENCIES:
      // The list of dependent files is empty: only a terminator is written.
      if (pvOutput) *static_cast<WCHAR*>(pvOutput) = 0;
      return 0;
    case DC_TRUETYPE:
      if (!defaults.built) return 5;
      return (dm.dmFields & DM_TTOPTION) ? (DCTT_DOWNLOAD | DCTT_SUBDEV) : 0;
    case DC_ORIENTATION: return 90;
    case DC_COPIES: {
      WORD copies = 0;
      return ReadModelHeaderWord(&db->named, &copies) == MODEL_OK ? copies : kFailed;
    }
    case DC_COLLATE: return SystemIsAtLeast51() ? 1 : kFailed;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM: {
      WORD first = 0, second = 0;
      if (ReadModelHeaderPair(&db->named, &first, &second) != MODEL_OK) return kFailed;
      // The second value is preferred; with first 20 and second 0 the answer is 20.
      return second ? second : first;
    }
    case DC_PRINTRATEUNIT: return PRINTRATEUNIT_PPM;
    case DC_MEDIAREADY: return MediaReady(db, pvOutput);
    case DC_COLORDEVICE: return 1;
    // Any capability not listed above fails.
    default: return kFailed;
  }
}
