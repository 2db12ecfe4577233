// Switches of the registry, spooler and data-protection stand-ins: whether
// the user counts as an administrator, and calls told to fail so that tests
// reach their callers' error paths. Both are per process.
#pragma once

#include "win/base.h"

namespace pxl {

// An administrator may write the machine tree of the registry and
// administer printers and forms; another user reads the machine tree only
// (writes answer ERROR_ACCESS_DENIED, as its access list would) and may only
// use printers. Without a setting the user is an administrator unless the
// environment has PXL_USER_IS_ADMIN=0.
bool UserIsAdministrator();
void SetUserIsAdministrator(bool administrator);
void ResetUserIsAdministrator();

enum class PlatformCall {
  kRegOpenKey,  // RegOpenKeyEx and RegCreateKeyEx
  kRegQueryValue,
  kRegSetValue,
  kRegDeleteValue,
  kRegDeleteKey,
  kRegEnumKey,
  kRegEnumValue,
  kOpenPrinter,
  kGetPrinter,
  kGetPrinterDriver,
  kGetPrinterData,
  kSetPrinterData,
  kAddForm,
  kDeleteForm,
  kGetForm,
  kSetForm,
  kEnumForms,
  kStartDocPrinter,
  kWritePrinter,
  kEndDocPrinter,
  kGetJob,
  kCryptProtect,
  kCryptUnprotect,
  kCount
};

// After `skip` calls that run normally, the next `times` calls of that kind
// fail with `error` (times 0: every later call, until cleared).
void FailCall(PlatformCall call, DWORD error, unsigned skip = 0, unsigned times = 1);
void ClearFailures();
// For the stand-ins: true (with the error) when this call must fail.
bool TakeFailure(PlatformCall call, DWORD* error);

// Writes of every kind counted together from this call on: the registry's
// set value, delete value, delete key and create key (RegCreateKeyEx, made
// or found), the spooler's SetPrinterData and DeletePrinterData (and their
// Ex forms). The nth of them (1: the next) fails with `error`, the ones
// after it run again; 0 fails none and only counts. ClearFailures ends it.
void FailNthWrite(unsigned nth, DWORD error);
// The writes counted since FailNthWrite, the refused one included.
unsigned CountedWrites();
// For the stand-ins: counts one write; true (with the error) when it must fail.
bool TakeWriteFailure(DWORD* error);

}  // namespace pxl
