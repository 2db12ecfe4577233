// DevQueryPrintEx, the spooler's check that the printer can print a job's
// DEVMODE, and the small formatter of its message.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "model/conversions.h"
#include "model/defaults.h"
#include "model/drvdevmode.h"
#include "model/printer_record.h"
#include "ui/pxlui.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kInvalidDevmode[] = u"Invalid DEVMODE structure.";

// A record is a DEVMODE only when it is at least the oldest DEVMODE's size
// and of a version a driver knows; the merge would otherwise take any bytes.
bool IsDevmode(const DEVMODEW* dm) {
  if (dm->dmSize < DEVMODE_SIZE_0320) return false;
  const WORD version = GetDevmodeSpecVersion(dm);
  return version == DM_SPECVERSION_0320 || version == DM_SPECVERSION_0400 || version == DM_SPECVERSION;
}

std::u16string Number(const char* format, long value) {
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string Unsigned(const char* format, unsigned long value) {
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace

DWORD FormatDriverMessageV(HMODULE resources, LPWSTR buffer, DWORD capacity, DWORD* needed, LPCWSTR format,
                           va_list args) {
  // The text is built whole, then written as far as the buffer holds it.
  std::u16string text;
  for (const WCHAR* p = format ? format : u""; *p; ++p) {
    if (*p != u'%' || p[1] == 0) {
      text += *p;
      continue;
    }
    const WCHAR directive = *++p;
    switch (directive) {
      case u'!': {
        WCHAR loaded[257] = {};
        LoadStringW(resources, va_arg(args, UINT), loaded, 257);
        text += loaded;
        break;
      }
      // The numbers are the 32-bit values of the Windows long conversions.
      case u'X': text += Unsigned("%lX", static_cast<DWORD>(va_arg(args, int))); break;
      case u'x': text += Unsigned("%lx", static_cast<DWORD>(va_arg(args, int))); break;
      case u'u': text += Unsigned("%lu", static_cast<DWORD>(va_arg(args, int))); break;
      case u'd': text += Number("%ld", static_cast<LONG>(va_arg(args, int))); break;
      case u's': {
        const WCHAR* s = va_arg(args, const WCHAR*);
        // A missing text shows as one space, and that space counts.
        text += s ? std::u16string(s) : std::u16string(u" ");
        break;
      }
      case u'c': text += static_cast<WCHAR>(va_arg(args, int)); break;
      default: text += directive; break;
    }
  }
  if (needed) *needed = static_cast<DWORD>(text.size() + 1);
  if (!buffer || capacity == 0) return 0;
  const DWORD written = std::min<DWORD>(static_cast<DWORD>(text.size()), capacity - 1);
  std::copy_n(text.data(), written, buffer);
  buffer[written] = 0;
  return written;
}

DWORD FormatDriverMessage(HMODULE resources, LPWSTR buffer, DWORD capacity, DWORD* needed, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  const DWORD written = FormatDriverMessageV(resources, buffer, capacity, needed, format, args);
  va_end(args);
  return written;
}

BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
  if (!info) return FALSE;
  if (!info->pDevMode) return TRUE;  // nothing to check
  ModelForPrinter model(info->hPrinter);
  if (!model) return FALSE;
  auto* printer = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(info->hPrinter, 2));
  if (!printer) return FALSE;
  auto devmode = std::make_unique<DRVDEVMODE>();
  auto data = std::make_unique<PRINTERDATA>();
  const BOOL built = BuildDefaultSettings(model.get(), devmode.get(), data.get(), printer->pDriverName);
  FreePrinterInfo(printer);
  if (!built) return FALSE;
  if (!IsDevmode(info->pDevMode) ||
      !MergeDevmode(model.get(), devmode.get(), info->pDevMode, data.get(), info->hPrinter, MERGE_ALL)) {
    FormatDriverMessage(ResourceLibrary(), info->pszErrorStr, info->cchErrorStr, &info->cchNeeded, kInvalidDevmode);
    return FALSE;
  }
  return TRUE;
}
