// The library's internal operations and its two process globals.
#pragma once

#include <cstdarg>

#include "model/modeldb.h"
#include "model/printerdata.h"
#include "win/base.h"

// The loaded resource library (null when it could not be loaded) and the
// user's country code, both set at process attach.
HMODULE ResourceLibrary();
int UserCountryCode();

// Builds `folder of module_path` + `file` into out (capacity chars, with the
// terminator); false, and nothing built, when it does not fit.
bool BuildSiblingPath(const WCHAR* module_path, const WCHAR* file, WCHAR* out, int capacity);

// Entries of the capability lists.
struct PAPERENTRY {
  WORD number;  // 1 + the position of the spooler form, 0 when none
  WCHAR name[64];
  LONG width;   // 0.1 mm
  LONG length;
};
struct TRAYENTRY {
  WORD number;
  WCHAR name[24];
};
struct RESOLUTIONENTRY {
  WORD first;
  WORD second;
};
// Each answers the list's count, or -1 when the model cannot answer; with an
// array (of `capacity` entries, the count of the first call) never more
// than `capacity` entries are written.
LONG ListModelPapers(HANDLE hPrinter, MODELDB* model, PAPERENTRY* out, LONG capacity);
LONG ListModelTrays(MODELDB* model, TRAYENTRY* out, LONG capacity);
LONG ListModelResolutions(MODELDB* model, RESOLUTIONENTRY* out, LONG capacity);

BOOL RegisterModelForms(HANDLE hPrinter, MODELDB* model);
BOOL UpgradePrinterData(HANDLE hPrinter, MODELDB* model);

// The driver-message formatter: writes at most capacity - 1 characters and a
// terminator (nothing into a null buffer or one of capacity 0) and sets
// *needed to the characters the whole text takes, its terminator included.
// Answers the characters written.
DWORD FormatDriverMessage(HMODULE resources, LPWSTR buffer, DWORD capacity, DWORD* needed, LPCWSTR format, ...);
DWORD FormatDriverMessageV(HMODULE resources, LPWSTR buffer, DWORD capacity, DWORD* needed, LPCWSTR format,
                           va_list args);

// The printer's model, opened for one call and closed at scope end.
class ModelForPrinter {
 public:
  explicit ModelForPrinter(HANDLE printer);
  ~ModelForPrinter();
  ModelForPrinter(const ModelForPrinter&) = delete;
  ModelForPrinter& operator=(const ModelForPrinter&) = delete;
  MODELDB* get() const { return db_; }
  explicit operator bool() const { return db_ != nullptr; }

 private:
  MODELDB* db_;
};

// An opened printer, closed at scope end.
class OpenedPrinter {
 public:
  OpenedPrinter(LPWSTR name, bool all_access);
  ~OpenedPrinter();
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_ = nullptr;
};
