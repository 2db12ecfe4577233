// The test driver library and a spooler port that writes its calls into
// the driver's log, so one log shows the engine's calls to both in order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "fake_driver.h"
#include "gdi/printer_port.h"
#include "kernel/last_error.h"
#include "kernel/module.h"
#include "win/errors.h"

namespace gditest {

inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

inline const std::u16string& FakeDriverPath() {
  static const std::u16string path = Wide(PXL_FAKE_DRIVER);
  return path;
}

// The driver library, held loaded for the whole test so its controls and
// log stay readable after the engine unloads it.
class FakeDriver {
 public:
  FakeDriver() : library_(LoadLibraryW(FakeDriverPath().c_str())) {
    EXPECT_NE(library_, nullptr);
    Fn<FakeResetFn>("fake_reset")();
  }
  ~FakeDriver() { FreeLibrary(library_); }
  FakeDriver(const FakeDriver&) = delete;
  FakeDriver& operator=(const FakeDriver&) = delete;

  // The log since the last ClearLog.
  void ClearLog() { log_offset_ = std::string(Fn<FakeLogFn>("fake_log")()).size(); }
  std::string Log() const {
    std::string log = Fn<FakeLogFn>("fake_log")();
    log = log.substr(std::min(log_offset_, log.size()));
    if (!log.empty() && log[0] == ' ') log.erase(0, 1);
    return log;
  }
  void Note(const char* entry) const { Fn<FakeNoteFn>("fake_note")(entry); }
  void Fail(const char* call) const { Fn<FakeFailFn>("fake_fail")(call); }
  void Table(int mode) const { Fn<FakeTableFn>("fake_table")(mode); }
  void Version(ULONG version) const { Fn<FakeVersionFn>("fake_version")(version); }
  void UserMode(DWORD answer) const { Fn<FakeUserModeFn>("fake_user_mode")(answer); }
  int Attached() const { return Fn<FakeAttachedFn>("fake_attached")(); }
  HMODULE library() const { return library_; }

 private:
  template <typename F>
  F Fn(const char* name) const {
    auto fn = reinterpret_cast<F>(GetProcAddress(library_, name));
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }
  HMODULE library_;
  std::size_t log_offset_ = 0;
};

// One printer, "Office", whose driver is the test driver.
class FakePort final : public gdi::PrinterPort {
 public:
  explicit FakePort(const FakeDriver& driver) : driver_(driver) {}
  std::u16string driver_path = FakeDriverPath();
  std::u16string port_name = u"IP_127.0.0.1";
  DWORD next_job = 7;
  bool fail_start_doc = false;
  // The document events, noted as "Event<code>" when asked; `on_event`
  // answers them (and may draw on the DC).
  bool note_events = false;
  std::function<int(HDC, int)> on_event;

  BOOL Open(LPCWSTR printer, HANDLE* handle) override {
    if (std::u16string(printer) != u"Office") {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    driver_.Note("OpenPrinter");
    *handle = &open_;
    ++open_;
    return TRUE;
  }
  BOOL DriverFiles(HANDLE, gdi::PrinterDriverFiles* out) override {
    out->driver_path = driver_path;
    out->data_file = u"office.ddd";
    out->port = port_name;
    return TRUE;
  }
  DWORD StartDoc(HANDLE, const DOCINFOW&) override {
    driver_.Note("StartDocPrinter");
    if (fail_start_doc) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    return next_job;
  }
  BOOL StartPage(HANDLE) override { return Say("StartPagePrinter"); }
  BOOL EndPage(HANDLE) override { return Say("EndPagePrinter"); }
  BOOL EndDoc(HANDLE) override { return Say("EndDocPrinter"); }
  BOOL Abort(HANDLE) override { return Say("AbortPrinter"); }
  BOOL Close(HANDLE) override {
    --open_;
    return Say("ClosePrinter");
  }
  int DocumentEvent(HANDLE, HDC hdc, int event, ULONG, void*, ULONG, void*) override {
    if (note_events) driver_.Note(("Event" + std::to_string(event)).c_str());
    return on_event ? on_event(hdc, event) : 0;
  }
  int open_handles() const { return open_; }

 private:
  BOOL Say(const char* call) {
    driver_.Note(call);
    return TRUE;
  }
  const FakeDriver& driver_;
  int open_ = 0;
};

// Puts the fake port in place for one test.
class ScopedPort {
 public:
  explicit ScopedPort(gdi::PrinterPort* port) { gdi::SetPrinterPort(port); }
  ~ScopedPort() { gdi::SetPrinterPort(nullptr); }
  ScopedPort(const ScopedPort&) = delete;
  ScopedPort& operator=(const ScopedPort&) = delete;
};

}  // namespace gditest
