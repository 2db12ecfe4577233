// The chunked blobs of the printer data, read by their owners while they
// hold the printer's record lock.
#pragma once

#include <string>

#include "win/base.h"

// A blob read while the caller holds the printer's record lock: a new
// buffer (FreePrinterDataBlob) with the whole blob of the store's whole
// generation. For the PRINTERDATA blob, *sealed (when given) gets the
// stored alternate password of the same save in its protected form (empty
// when none is stored).
bool ReadBlobHeld(HANDLE hPrinter, int index, DWORD* size, BYTE** buffer, std::string* sealed);
