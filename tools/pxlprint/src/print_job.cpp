#include "print_job.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gdi/dc.h"
#include "kernel/last_error.h"
#include "kernel/utf.h"
#include "model/defaults.h"
#include "model/item_ids.h"
#include "model/items.h"
#include "model/modeldb.h"
#include "spooler/spooler_control.h"
#include "page_drawing.h"
#include "win/winspool.h"

namespace pxlprint {
namespace {

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

std::string ErrorText(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_PRINTER_NAME: return "no such printer";
    case ERROR_WRITE_FAULT: return "the job's output could not be written";
    case ERROR_MOD_NOT_FOUND: return "the driver library could not be loaded";
    default: return "error " + std::to_string(code);
  }
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The driver files the spooler holds for the printer, or empty.
std::u16string InstalledDriverPath(HANDLE printer, std::u16string* dataFile) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buf.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
  *dataFile = info->pDataFile ? info->pDataFile : u"";
  return info->pDriverPath ? info->pDriverPath : u"";
}

// The user-interface library of the printer's driver.
std::u16string InstalledConfigFile(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buf.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
  return info->pConfigFile ? info->pConfigFile : u"";
}

// The printer model's whole settings record, private part included: an
// application asks for a driver's own settings (colour matching) in it.
bool ModelDefaults(const std::u16string& printer, DRVDEVMODE* dm, std::string* error) {
  HANDLE handle = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, &defaults)) {
    *error = "cannot open printer '" + Narrow(printer) + "': " + ErrorText(GetLastError());
    return false;
  }
  std::u16string dataFile;
  InstalledDriverPath(handle, &dataFile);
  ClosePrinter(handle);
  MODELDB db{};
  PRINTERDATA pd{};
  bool ok = !dataFile.empty() && OpenModelFile(dataFile.c_str(), &db.named, &db.linked) == MODEL_OK;
  ok = ok && BuildDefaultSettings(&db, dm, &pd, printer.c_str());
  CloseModelFiles(&db.named, &db.linked);
  if (!ok) *error = "cannot read the model of printer '" + Narrow(printer) + "'";
  return ok;
}

bool SetSettingItem(DRVDEVMODE* dm, ITEMID id, WORD type, ITEMVALUE value) {
  LONG size = type == ITEMTYPE_WTEXT ? GetValueSize(&value, type, -1) : (type == ITEMTYPE_U16 || type == ITEMTYPE_I16 ? 2 : 4);
  return SetItemValue(id, dm, nullptr, type, size, &value) == ITEM_OK;
}

// The colour-matching settings into the private part of `dm`.
bool SetColorMatching(const Settings& s, DRVDEVMODE* dm, std::string* error) {
  bool ok = true;
  if (s.colorMatch) ok = ok && SetSettingItem(dm, kItemColorMatchMode, ITEMTYPE_U16, ItemWord(WORD(*s.colorMatch)));
  if (s.whitePoint) ok = ok && SetSettingItem(dm, kItemWhitePoint, ITEMTYPE_U16, ItemWord(WORD(*s.whitePoint)));
  if (s.gamma) ok = ok && SetSettingItem(dm, kItemGamma, ITEMTYPE_U16, ItemWord(WORD(*s.gamma)));
  if (s.profile) {
    const std::u16string path = pxl::Utf8ToUtf16(*s.profile, pxl::LoneSurrogate::kKeep);
    ok = ok && SetSettingItem(dm, kItemProfile, ITEMTYPE_WTEXT, ItemText(path.c_str())) &&
         SetSettingItem(dm, kItemProfileMatching, ITEMTYPE_BOOL, ItemDword(1));
  }
  if (s.imageProfile) {
    const bool same = *s.imageProfile == "same";
    const std::u16string path = pxl::Utf8ToUtf16(same ? "" : *s.imageProfile, pxl::LoneSurrogate::kKeep);
    ok = ok && SetSettingItem(dm, kItemImageProfileMatching, ITEMTYPE_BOOL, ItemDword(1)) &&
         SetSettingItem(dm, kItemImageSameProfile, ITEMTYPE_BOOL, ItemDword(same ? 1 : 0)) &&
         (same || SetSettingItem(dm, kItemImageProfile, ITEMTYPE_WTEXT, ItemText(path.c_str())));
  }
  if (!ok) *error = "the printer's settings do not take the colour-matching settings";
  return ok;
}

// The page-layout settings into the private part of `dm`.
bool SetLayout(const Settings& s, DRVDEVMODE* dm, std::string* error) {
  for (const auto& [id, value] : s.layoutItems) {
    const ITEMDEF* def = LookupItem(id);
    if (def == nullptr || !SetSettingItem(dm, id, def->type,
                                          def->type == ITEMTYPE_U16 || def->type == ITEMTYPE_I16
                                              ? ItemWord(value)
                                              : ItemDword(value))) {
      *error = "the printer's settings do not take the layout setting of item " + std::to_string(id);
      return false;
    }
  }
  return true;
}

// The DEVMODE of an application that asks for these settings: the public
// part alone, or over `base` (the model's whole record) when the settings
// reach into the driver's own part.
DRVDEVMODE DevmodeFor(const Settings& s, const DRVDEVMODE* base) {
  DRVDEVMODE full{};
  if (base != nullptr) full = *base;
  DEVMODEW& dm = full.dm;
  if (base == nullptr) {
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
  }
  auto set = [&](const std::optional<short>& v, SHORT* field, DWORD bit) {
    if (v) {
      *field = *v;
      dm.dmFields |= bit;
    }
  };
  set(s.paper, &dm.dmPaperSize, DM_PAPERSIZE);
  set(s.paperWidth, &dm.dmPaperWidth, DM_PAPERWIDTH);
  set(s.paperLength, &dm.dmPaperLength, DM_PAPERLENGTH);
  set(s.orientation, &dm.dmOrientation, DM_ORIENTATION);
  set(s.tray, &dm.dmDefaultSource, DM_DEFAULTSOURCE);
  set(s.duplex, &dm.dmDuplex, DM_DUPLEX);
  set(s.copies, &dm.dmCopies, DM_COPIES);
  set(s.collate, &dm.dmCollate, DM_COLLATE);
  set(s.trueType, &dm.dmTTOption, DM_TTOPTION);
  return full;
}

}  // namespace

bool EnsureSamplePrinter(const std::string& programDir, std::string* error) {
  const std::string driver = RealPath(programDir + "/../lib/libpxlrend.so");
  const std::string model = RealPath(programDir + "/../data/models/KVC4520.DDD");
  if (driver.empty() || model.empty()) {
    *error = "the driver or the sample model is not built beside " + programDir;
    return false;
  }
  std::u16string driver16 = pxl::Utf8ToUtf16(driver, pxl::LoneSurrogate::kKeep);
  std::u16string model16 = pxl::Utf8ToUtf16(model, pxl::LoneSurrogate::kKeep);
  // The user-interface library beside the driver answers applications'
  // questions (and sets the printer up); without it the driver is its own.
  const std::string ui = RealPath(programDir + "/../lib/libpxlui.so");
  std::u16string config16 = ui.empty() ? driver16 : pxl::Utf8ToUtf16(ui, pxl::LoneSurrogate::kKeep);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  bool exists = OpenPrinterW(const_cast<LPWSTR>(kSamplePrinter), &printer, &defaults);
  if (exists) {
    std::u16string data;
    bool current = InstalledDriverPath(printer, &data) == driver16 && data == model16 &&
                   InstalledConfigFile(printer) == config16;
    ClosePrinter(printer);
    if (current) return true;
  }
  std::u16string driverName = u"KVC4520 (print host)";
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = driverName.data();
  info.pDriverPath = driver16.data();
  info.pDataFile = model16.data();
  info.pConfigFile = config16.data();
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info))) {
    *error = "cannot set up the sample printer's driver: " + ErrorText(GetLastError());
    return false;
  }
  if (exists) return true;  // the printer now uses the driver just replaced
  std::u16string name = kSamplePrinter, port = u"FILE:";
  PRINTER_INFO_2W p{};
  p.pPrinterName = name.data();
  p.pPortName = port.data();
  p.pDriverName = driverName.data();
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
  if (added == nullptr) {
    *error = "cannot add the sample printer: " + ErrorText(GetLastError());
    return false;
  }
  ClosePrinter(added);
  return true;
}

bool PrintDocument(const std::u16string& printer, const Document& doc, const Settings& overrides,
                   const std::string& output, PrintResult* result, std::string* error) {
  const Settings job = doc.settings.With(overrides);
  auto pageSettings = [&](const Page& page) { return job.With(page.settings).With(overrides); };
  Settings current = pageSettings(doc.pages.front());
  DRVDEVMODE model{};
  const DRVDEVMODE* base = nullptr;
  if (job.HasColorMatching() || !job.layoutItems.empty()) {
    if (!ModelDefaults(printer, &model, error)) return false;
    if (job.HasColorMatching() && !SetColorMatching(job, &model, error)) return false;
    if (!SetLayout(job, &model, error)) return false;
    base = &model;
  }
  DRVDEVMODE dm = DevmodeFor(current, base);
  HDC hdc = CreateDCW(nullptr, printer.c_str(), nullptr, &dm.dm);
  if (hdc == nullptr) {
    *error = "cannot open printer '" + Narrow(printer) + "': " + ErrorText(GetLastError());
    return false;
  }
  std::unique_ptr<std::remove_pointer_t<HDC>, BOOL (*)(HDC)> dc(hdc, DeleteDC);
  std::u16string name = pxl::Utf8ToUtf16(doc.name);
  std::u16string out = pxl::Utf8ToUtf16(output, pxl::LoneSurrogate::kKeep);
  DOCINFOW info{sizeof(DOCINFOW), name.c_str(), out.c_str(), nullptr, 0};
  // The spooler records the job's owner when the document starts.
  if (job.user) pxl::spooler::SetJobOwnerName(pxl::Utf8ToUtf16(*job.user));
  if (StartDocW(hdc, &info) <= 0) {
    *error = "cannot start the document: " + ErrorText(GetLastError());
    return false;
  }
  int printed = 0;
  for (const Page& page : doc.pages) {
    Settings wanted = pageSettings(page);
    if (!(wanted == current)) {
      dm = DevmodeFor(wanted, base);
      if (ResetDCW(hdc, &dm.dm) == nullptr) {
        *error = "line " + std::to_string(page.line) + ": the printer refused the page's settings: " +
                 ErrorText(GetLastError());
        AbortDoc(hdc);
        return false;
      }
      current = wanted;
    }
    if (StartPage(hdc) <= 0) {
      *error = "page " + std::to_string(printed + 1) + " failed: " + ErrorText(GetLastError());
      AbortDoc(hdc);
      return false;
    }
    if (!DrawPage(hdc, page, error)) {
      AbortDoc(hdc);
      return false;
    }
    if (EndPage(hdc) <= 0) {
      *error = "page " + std::to_string(printed + 1) + " failed: " + ErrorText(GetLastError());
      AbortDoc(hdc);
      return false;
    }
    ++printed;
  }
  if (EndDocW(hdc) <= 0) {
    *error = "the job failed: " + ErrorText(GetLastError());
    return false;
  }
  struct stat st{};
  if (::stat(output.c_str(), &st) != 0) {
    *error = "the job's output '" + output + "' is missing";
    return false;
  }
  result->path = output;
  result->pages = printed;
  result->bytes = std::uint64_t(st.st_size);
  return true;
}

}  // namespace pxlprint
