// A page printed as an application prints it: a device context on the
// sample printer with the job's settings, a document and one page, the
// stream read back and decoded strictly (a stream the printer would refuse
// aborts). The engine loads the renderer library as it loads any driver;
// the document events it raises at each page's end go to the linked-in
// user-interface library's DrvDocumentEvent (which draws the watermark),
// as the spooler hands them to the library the driver names.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "gdi/dc.h"
#include "gdi/printer_port.h"
#include "kernel/module.h"
#include "testing/pclxl_decoder.h"
#include "ui/pxlui.h"

namespace fuzzcommon {

class LinkedUiPort final : public gdi::PrinterPort {
 public:
  explicit LinkedUiPort(std::u16string renderer) : spooler_(gdi::CurrentPrinterPort()), renderer_(std::move(renderer)) {}
  BOOL Open(LPCWSTR printer, HANDLE* handle) override { return spooler_.Open(printer, handle); }
  BOOL DriverFiles(HANDLE printer, gdi::PrinterDriverFiles* out) override {
    if (!spooler_.DriverFiles(printer, out)) return FALSE;
    out->driver_path = renderer_;
    return TRUE;
  }
  DWORD StartDoc(HANDLE printer, const DOCINFOW& doc) override { return spooler_.StartDoc(printer, doc); }
  BOOL StartPage(HANDLE printer) override { return spooler_.StartPage(printer); }
  BOOL EndPage(HANDLE printer) override { return spooler_.EndPage(printer); }
  BOOL EndDoc(HANDLE printer) override { return spooler_.EndDoc(printer); }
  BOOL Abort(HANDLE printer) override { return spooler_.Abort(printer); }
  BOOL Close(HANDLE printer) override { return spooler_.Close(printer); }
  BOOL SetJobSettings(HANDLE printer, const DEVMODEW* devmode) override {
    return spooler_.SetJobSettings(printer, devmode);
  }
  int DocumentEvent(HANDLE printer, HDC hdc, int event, ULONG cbIn, void* in, ULONG cbOut, void* out) override {
    return DrvDocumentEvent(printer, hdc, event, cbIn, in, cbOut, out);
  }

 private:
  gdi::PrinterPort& spooler_;
  std::u16string renderer_;
};

// Puts the port in place for the rest of the run, and holds the renderer
// loaded for it: the engine unloads a driver with its last DC, which would
// unmap the coverage counters the renderer's objects carry.
inline void PrintWithLinkedUi(const char* renderer) {
  const std::string path = renderer;
  const std::u16string wide(path.begin(), path.end());
  if (LoadLibraryW(wide.c_str()) == nullptr) std::abort();
  static auto* port = new LinkedUiPort(wide);
  gdi::SetPrinterPort(port);
}

// One page with `settings` into `output` (a file the call removes).
inline void PrintPage(const char16_t* printer, const DEVMODEW* settings, const std::string& output) {
  HDC dc = CreateDCW(nullptr, printer, nullptr, settings);
  if (dc == nullptr) std::abort();  // settings the sheet gave always print
  const std::u16string out(output.begin(), output.end());
  DOCINFOW doc{sizeof(DOCINFOW), u"Fuzz document", out.c_str(), nullptr, 0};
  const bool printed = StartDocW(dc, &doc) > 0 && StartPage(dc) > 0 && EndPage(dc) > 0 && EndDoc(dc) > 0;
  DeleteDC(dc);
  if (!printed) std::abort();
  std::ifstream file(output, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::remove(output.c_str());
  try {
    pxltest::pclxl::DecodeJob(bytes);
  } catch (const std::exception&) {
    std::abort();  // a stream the printer would refuse
  }
}

}  // namespace fuzzcommon
