// The lock around a printer's stored records (the printer data and the
// font substitution table): one store lock per printer, shared by every
// process, held for a whole save and a whole load.
#pragma once

#include "model/settings_store.h"
#include "win/base.h"

// The lock of the printer of that name; held() is false when it could not
// be had within the wait (busy() then: the caller fails at once, the
// message is out and the last error set).
StoreLock PrinterRecordLock(LPCWSTR printer_name);
// The same for a printer handle (its name from PRINTER_INFO_2).
StoreLock PrinterRecordLockFor(HANDLE printer);
