#include "print_job.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gdi/dc.h"
#include "kernel/handles.h"
#include "kernel/last_error.h"
#include "kernel/named_mutex.h"
#include "kernel/utf.h"
#include "model/defaults.h"
#include "model/item_ids.h"
#include "model/items.h"
#include "model/model_query.h"
#include "model/modeldb.h"
#include "spooler/spooler_control.h"
#include "win/base.h"
#include "layout_settings.h"
#include "page_drawing.h"
#include "watermark_setting.h"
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
    case ERROR_DISK_FULL: return "the disk is full";
    case ERROR_MOD_NOT_FOUND: return "the driver library could not be loaded";
    // The driver has said which settings another program is saving.
    case ERROR_BUSY: return "the printer is busy";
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

constexpr WORD kItemNupCode = 263;

// The pages per sheet in an order the model offers. An order the document
// leaves to the printer becomes one of those the model has (the user is
// told which); an order it names that the model lacks, and a count the model
// has no order for, are refused with what the model offers.
bool OfferedNupOrder(MODELDB* db, Settings* job, std::string* error) {
  if (!job->pagesPerSheet || *job->pagesPerSheet <= 1) return true;
  const short pages = *job->pagesPerSheet;
  auto offered = [&](short pagesPerSheet, short order) {
    const ITEMVALUE code = ItemWord(WORD(NupCode(pagesPerSheet, order)));
    return HasOptionForValue(db, kItemNupCode, &code) != FALSE;
  };
  const short orders = pages == 2 ? 2 : 4;
  const short asked = job->pageOrder.value_or(0);
  if (offered(pages, asked)) return true;
  std::vector<short> has;
  for (short o = 0; o < orders; ++o) {
    if (offered(pages, o)) has.push_back(o);
  }
  if (has.empty()) {
    std::string counts;
    for (short n : {2, 4, 8, 16, 32}) {
      bool any = false;
      for (short o = 0; o < (n == 2 ? 2 : 4); ++o) any = any || offered(n, o);
      if (any) counts += (counts.empty() ? "" : ", ") + std::to_string(n);
    }
    *error = "the printer does not print " + std::to_string(pages) + " pages a sheet" +
             (counts.empty() ? std::string(" (it prints one page a side)") : " (it prints " + counts + ")");
    return false;
  }
  std::string list;
  for (short o : has) list += (list.empty() ? "" : ", ") + std::to_string(o);
  if (job->pageOrder) {
    *error = "the printer has no order " + std::to_string(asked) + " for " + std::to_string(pages) +
             " pages a sheet (it takes order " + list + ")";
    return false;
  }
  std::fprintf(stderr, "pxlprint: the printer has no order %d for %d pages a sheet; they print in order %d\n", asked,
               pages, has.front());
  job->pageOrder = has.front();
  for (auto& [id, value] : job->layoutItems) {
    if (id == kItemNupCode) value = WORD(NupCode(pages, has.front()));
  }
  return true;
}

// The printer model's whole settings record, private part included: an
// application asks for a driver's own settings (colour matching) in it. The
// job's pages per sheet are made one the model offers.
bool ModelDefaults(const std::u16string& printer, Settings* job, DRVDEVMODE* dm, STAMPRECORD* watermark,
                   std::string* error) {
  HANDLE handle = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, &defaults)) {
    *error = "cannot open printer '" + Narrow(printer) + "': " + ErrorText(GetLastError());
    return false;
  }
  std::u16string dataFile;
  InstalledDriverPath(handle, &dataFile);
  const std::u16string uiLibrary = InstalledConfigFile(handle);
  ClosePrinter(handle);
  MODELDB db{};
  PRINTERDATA pd{};
  bool ok = !dataFile.empty() && OpenModelFile(dataFile.c_str(), &db.named, &db.linked) == MODEL_OK;
  ok = ok && BuildDefaultSettings(&db, dm, &pd, printer.c_str());
  if (!ok) *error = "cannot read the model of printer '" + Narrow(printer) + "'";
  ok = ok && OfferedNupOrder(&db, job, error);
  if (ok && job->watermark) ok = SetWatermark(&db, uiLibrary, *job->watermark, dm, watermark, error);
  CloseModelFiles(&db.named, &db.linked);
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

// The job's image compression and font lifetime into the private part of
// `dm`: the JPEG quality, the RLE compression flag and the flag that keeps
// downloaded fonts on the printer for the whole job.
bool SetCompressionAndFonts(const Settings& s, DRVDEVMODE* dm, std::string* error) {
  bool ok = true;
  if (s.jpeg) ok = ok && SetSettingItem(dm, kItemJpegQuality, ITEMTYPE_U16, ItemWord(WORD(*s.jpeg)));
  if (s.rle) ok = ok && SetSettingItem(dm, kItemRleCompress, ITEMTYPE_BOOL, ItemDword(DWORD(*s.rle)));
  if (s.fontsPerJob) {
    ok = ok && SetSettingItem(dm, kItemKeepDownloadedFonts, ITEMTYPE_BOOL, ItemDword(DWORD(*s.fontsPerJob)));
  }
  if (!ok) *error = "the printer's settings do not take the compression and font settings";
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

// The driver's questions to its user (a profile it cannot use, a disk that
// refuses the temp files). The host has a console, not windows: it reports
// each on standard error and answers for the user it does not have: go on
// the first time (print without the profile), give up when the same
// question comes again (a disk that stays full).
class DriverQuestions {
 public:
  explicit DriverQuestions(const Settings& job) {
    for (const auto& p : {job.profile, job.imageProfile}) {
      if (p && *p != "same") profiles_.push_back(*p);
    }
    current_ = this;
  }
  ~DriverQuestions() { current_ = nullptr; }
  DriverQuestions(const DriverQuestions&) = delete;
  DriverQuestions& operator=(const DriverQuestions&) = delete;

  static int Ask(const std::u16string& question) {
    return current_ ? current_->Answer(pxl::Utf16ToUtf8(question)) : kOk;
  }

 private:
  static constexpr int kOk = 1, kCancel = 2;

  int Answer(const std::string& text) {
    for (const std::string& profile : profiles_) {
      if (text.find(profile) != std::string::npos) {
        std::fprintf(stderr, "pxlprint: the driver cannot use the ICC profile '%s'; the job prints without colour matching\n",
                     profile.c_str());
        return kOk;
      }
    }
    const bool again = std::find(asked_.begin(), asked_.end(), text) != asked_.end();
    asked_.push_back(text);
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "pxlprint: the driver asks: %s (the host answers %s)\n", line.c_str(), again ? "Cancel" : "OK");
    return again ? kCancel : kOk;
  }

  static inline DriverQuestions* current_ = nullptr;
  std::vector<std::string> profiles_;
  std::vector<std::string> asked_;
};

// The folder of the job's output while the job starts. The spooler writes a
// job into a working file beside its output, ".NAME.part-XXXXXX", renamed
// to NAME at the end; a host that was killed leaves its working file
// behind, and the next run of the same output removes it. A running job
// holds its working file locked, and a starting one holds the folder while
// it makes and locks its own, so that no run removes a file in use.
class OutputFolder {
 public:
  explicit OutputFolder(const std::string& output) {
    const size_t slash = output.rfind('/');
    dir_ = slash == std::string::npos ? "." : output.substr(0, slash == 0 ? 1 : slash);
    base_ = slash == std::string::npos ? output : output.substr(slash + 1);
    folder_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ >= 0 && ::flock(folder_, LOCK_EX) != 0) Release();
  }
  ~OutputFolder() {
    Release();
    if (held_ >= 0) ::close(held_);
  }
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Removes the working files of this output that no job holds: files of
  // the spooler's naming only, owned by this user.
  void RemoveStaleWorkingFiles() const {
    if (folder_ < 0) return;
    const int listing = ::dup(folder_);
    DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (d == nullptr) {
      if (listing >= 0) ::close(listing);
      return;
    }
    const std::string prefix = "." + base_ + ".part-";
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
      if (!std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
        continue;
      }
      const int fd = ::openat(folder_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat st {};
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
          ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::unlinkat(folder_, name.c_str(), 0);
      }
      ::close(fd);
    }
    ::closedir(d);
  }

  // Locks the job's own working file for as long as the job runs, then lets
  // the folder go.
  void HoldWorkingFile(const std::string& working) {
    const std::string name = working.substr(working.rfind('/') + 1);
    if (name.rfind("." + base_ + ".part-", 0) == 0) {
      held_ = ::open(working.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (held_ >= 0) ::flock(held_, LOCK_SH);
    }
    Release();
  }

 private:
  void Release() {
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
  }

  std::string dir_, base_;
  int folder_ = -1;
  int held_ = -1;
};

// Hosts that start together set the sample printer up once: the first
// takes the setup and the others wait for it, then find the printer whole
// (added, and set up by its driver). A host that died setting it up leaves
// the setup abandoned, and the next one does it again.
class SetupLock {
 public:
  SetupLock() : mutex_(CreateMutexW(nullptr, FALSE, u"PXL print host: sample printer setup")) {
    // Without a lock (a state folder that takes no new file) the host goes
    // on as a lone one does.
    const DWORD wait = mutex_ != nullptr ? WaitForSingleObject(mutex_, INFINITE) : WAIT_FAILED;
    owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    abandoned_ = wait == WAIT_ABANDONED;
  }
  ~SetupLock() {
    if (owned_) ReleaseMutex(mutex_);
    if (mutex_ != nullptr) CloseHandle(mutex_);
  }
  SetupLock(const SetupLock&) = delete;
  SetupLock& operator=(const SetupLock&) = delete;
  bool abandoned() const { return abandoned_; }

 private:
  HANDLE mutex_;
  bool owned_ = false;
  bool abandoned_ = false;
};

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
  SetupLock setup;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  bool exists = OpenPrinterW(const_cast<LPWSTR>(kSamplePrinter), &printer, &defaults);
  if (exists) {
    std::u16string data;
    bool current = InstalledDriverPath(printer, &data) == driver16 && data == model16 &&
                   InstalledConfigFile(printer) == config16;
    ClosePrinter(printer);
    // A setup that was cut short is done again: the driver's upgrade sets
    // the printer up.
    if (current && !setup.abandoned()) return true;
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

bool PrintDocument(const std::u16string& printer, DocumentReader& reader, const Settings& overrides,
                   const std::string& output, PrintResult* result, std::string* error) {
  const Document& doc = reader.document();
  Settings job = doc.settings.With(overrides);
  auto pageSettings = [&](const Settings& page) { return job.With(page).With(overrides); };
  Settings current = pageSettings(reader.NextSettings());
  DRVDEVMODE model{};
  const DRVDEVMODE* base = nullptr;
  STAMPRECORD watermark{};
  if (job.HasColorMatching() || !job.layoutItems.empty() || job.watermark || job.HasCompressionOrFonts()) {
    if (!ModelDefaults(printer, &job, &model, &watermark, error)) return false;
    if (job.HasColorMatching() && !SetColorMatching(job, &model, error)) return false;
    if (!SetCompressionAndFonts(job, &model, error)) return false;
    if (!SetLayout(job, &model, error)) return false;
    base = &model;
  }
  DRVDEVMODE dm = DevmodeFor(current, base);
  DriverQuestions questions(job);
  HDC hdc = CreateDCW(nullptr, printer.c_str(), nullptr, &dm.dm);
  if (hdc == nullptr) {
    *error = "cannot open printer '" + Narrow(printer) + "': " + ErrorText(GetLastError());
    return false;
  }
  std::unique_ptr<std::remove_pointer_t<HDC>, BOOL (*)(HDC)> dc(hdc, DeleteDC);
  // A watermark that would draw nothing is the user's to know of; the job
  // prints without it.
  if (watermark.number != 0) {
    if (const std::string why = WhyWatermarkDrawsNothing(hdc); !why.empty()) {
      std::fprintf(stderr, "pxlprint: %s draws nothing: %s; the job prints without it\n",
                   WatermarkName(watermark).c_str(), why.c_str());
    }
  }
  std::u16string name = pxl::Utf8ToUtf16(doc.name);
  std::u16string out = pxl::Utf8ToUtf16(output, pxl::LoneSurrogate::kKeep);
  DOCINFOW info{sizeof(DOCINFOW), name.c_str(), out.c_str(), nullptr, 0};
  // The spooler records the job's owner when the document starts.
  if (job.user) pxl::spooler::SetJobOwnerName(pxl::Utf8ToUtf16(*job.user));
  OutputFolder folder(output);
  folder.RemoveStaleWorkingFiles();
  const int jobId = StartDocW(hdc, &info);
  if (jobId <= 0) {
    *error = "cannot start the document: " + ErrorText(GetLastError());
    return false;
  }
  folder.HoldWorkingFile(pxl::spooler::JobWorkingPath(DWORD(jobId)));
  int printed = 0;
  std::string refused;
  while (const Page* next = reader.Next(&refused)) {
    const Page& page = *next;
    Settings wanted = pageSettings(page.settings);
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
      // A call the driver could not write out says why.
      if (const DWORD code = GetLastError(); code == ERROR_DISK_FULL || code == ERROR_WRITE_FAULT)
        *error += ": " + ErrorText(code);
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
  if (!refused.empty()) {
    *error = refused;
    AbortDoc(hdc);
    return false;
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

// The window system's message box in the print host, where the driver finds
// it (the program exports it): the job's questions, answered as above.
int MessageBoxW(HWND, LPCWSTR text, LPCWSTR, UINT) {
  return pxlprint::DriverQuestions::Ask(text ? std::u16string(text) : std::u16string());
}
