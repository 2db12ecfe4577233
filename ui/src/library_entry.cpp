// The library's start and end: the user's country code, the resource
// library loaded from this library's folder, and the helpers every export
// uses to open the printer and its model.
#include <atomic>
#include <cstring>

#include "font_files.h"
#include "kernel/last_error.h"
#include "kernel/locale.h"
#include "kernel/module.h"
#include "model/model_query.h"
#include "ui/pxlui.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "win/nls.h"
#include "win/winspool.h"

namespace {

constexpr UINT IDS_RESOURCE_LIBRARY = 7000;
constexpr int kPathChars = 260;

std::atomic<HMODULE> g_resources{nullptr};
std::atomic<int> g_country{0};

int ParseCountry(const WCHAR* text) {
  // Decimal text such as "1" or "81"; anything else counts as 0.
  long value = 0;
  if (!text || !*text) return 0;
  for (const WCHAR* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9') return 0;
    value = value * 10 + (*p - u'0');
    if (value > 0x7FFFFFFF / 10) return 0;
  }
  return static_cast<int>(value);
}

void Attach(HINSTANCE module) {
  WCHAR country[32] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, country, 32) > 0) g_country = ParseCountry(country);

  // The renderer learns the installed TrueType faces from this file.
  WriteInstalledFontList();

  WCHAR own[kPathChars] = {};
  WCHAR name[kPathChars] = {};
  WCHAR path[kPathChars] = {};
  const DWORD length = GetModuleFileNameW(module, own, kPathChars);
  // A path cut at the buffer's end is no path to build on.
  if (length == 0 || length >= kPathChars - 1) return;
  if (LoadStringW(module, IDS_RESOURCE_LIBRARY, name, kPathChars) <= 0) return;
  if (!BuildSiblingPath(own, name, path, kPathChars)) return;
  g_resources = LoadLibraryW(path);
}

void Detach() {
  if (HMODULE resources = g_resources.exchange(nullptr)) FreeLibrary(resources);
}

}  // namespace

HMODULE ResourceLibrary() { return g_resources; }
int UserCountryCode() { return g_country; }

bool BuildSiblingPath(const WCHAR* module_path, const WCHAR* file, WCHAR* out, int capacity) {
  if (!module_path || !file || !out || capacity <= 0) return false;
  std::size_t cut = 0;
  for (std::size_t i = 0; module_path[i]; ++i) {
    if (module_path[i] == u'\\' || module_path[i] == u'/') cut = i + 1;
  }
  std::size_t file_length = 0;
  while (file[file_length]) ++file_length;
  if (cut + file_length + 1 > static_cast<std::size_t>(capacity)) return false;
  std::memcpy(out, module_path, cut * sizeof(WCHAR));
  std::memcpy(out + cut, file, file_length * sizeof(WCHAR));
  out[cut + file_length] = 0;
  return true;
}

ModelForPrinter::ModelForPrinter(HANDLE printer) : db_(printer ? OpenPrinterModelData(printer) : nullptr) {}
ModelForPrinter::~ModelForPrinter() {
  if (db_) ClosePrinterModelData(db_);
}

OpenedPrinter::OpenedPrinter(LPWSTR name, bool all_access) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name, &handle_, all_access ? &defaults : nullptr)) handle_ = nullptr;
}
OpenedPrinter::~OpenedPrinter() {
  if (handle_) ClosePrinter(handle_);
}

BOOL DllInitialize(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Attach(module);
  if (reason == DLL_PROCESS_DETACH) Detach();
  return TRUE;
}
