// The printer-level settings in the spooler's printer data: records kept as
// chunked blobs (a size value and numbered chunks of 768 bytes), the loading
// and saving of PRINTERDATA with the current user's identity values, the
// "SPLUserModePrinterDriver" marker, and the two-call spooler queries.
//
// Secrets never reach the printer data in clear text: the copy of a
// PRINTERDATA stored in the blob has its three passwords blanked; the login
// and user passwords live protected in the current user's registry, and the
// alternate password is kept protected in a printer-data value of its own,
// saved in the same store as the record, and put back into the record when
// it is loaded.
#pragma once

#include "model/items.h"
#include "model/printerdata.h"
#include "win/base.h"

struct MODELDB;

// Blob indexes.
inline constexpr int BLOB_FONTSUBTABLE = 0;
inline constexpr int BLOB_SYSTTFONTLIST = 1;
inline constexpr int BLOB_PRINTERDATA = 2;

inline constexpr DWORD BLOB_CHUNK_BYTES = 768;
inline constexpr DWORD BLOB_CHUNK_LIMIT = 100;  // chunk counts must stay below it
inline constexpr DWORD BLOB_MAX_BYTES = (BLOB_CHUNK_LIMIT - 1) * BLOB_CHUNK_BYTES;  // 76,032

// The printer-data value that holds the alternate password (item 1096) in
// the machine's protected form (every user of the printer reads it back);
// values stored before in a user's protected form still load for that user.
inline constexpr const WCHAR* PRINTERDATA_ALTPASSWORD_VALUE = u"PrinterDataAltPassword";
inline constexpr const WCHAR* USERMODE_DRIVER_VALUE = u"SPLUserModePrinterDriver";

// CheckUserModeDriverValue and EnsureUserModeDriverValue act only with this flag.
inline constexpr DWORD USERMODE_CHECK = 8;

BOOL WritePrinterDataBlob(HANDLE hPrinter, const void* data, DWORD size, int index, DWORD reserved);
// A new buffer holding the whole blob; free it with FreePrinterDataBlob.
BOOL ReadPrinterDataBlob(HANDLE hPrinter, DWORD* size, int index, DWORD reserved, BYTE** buffer,
                         DWORD reserved2);
void FreePrinterDataBlob(BYTE* buffer);

// The blobs and the record are stores of the printer data
// (settings_store.h): saved whole or not at all, a load after a failed or
// killed save gives the record of the last whole save. Reads and saves
// take the printer's record lock once and wait for it once
// (SetStoreLockWait); when another program holds it for the whole wait,
// they fail at once with ERROR_BUSY and a message on the debug output that
// the printer's settings are being saved by another program. A load then
// gives no defaults in place of the stored record. A save that fails sets
// the last error of the write that failed.
BOOL LoadPrinterData(HANDLE hPrinter, PRINTERDATA* ppd, MODELDB* model);
BOOL SavePrinterData(HANDLE hPrinter, const PRINTERDATA* ppd);

BOOL SetUserModeDriverValue(HANDLE hPrinter);
BOOL EnsureUserModeDriverValue(HANDLE hPrinter, DWORD flags);
DWORD CheckUserModeDriverValue(HANDLE hPrinter, HMODULE resources, DWORD flags);

// Model string 3501 of the printer's model, a new allocation.
WCHAR* GetModelStringForPrinter(HANDLE hPrinter);

// The spooler structure at that level, in a new zero-initialised block freed
// with FreePrinterInfo; null when the spooler does not answer the two calls.
void* GetPrinterInfo(HANDLE hPrinter, DWORD level);
void* GetPrinterDriverInfo(HANDLE hPrinter, DWORD level);
void FreePrinterInfo(void* info);

BOOL IsUserAdministrator();

// Registry paths of the current user's identity values.
inline constexpr const WCHAR* IDENTITY_USERNAME = u"\\USERNAME";
inline constexpr const WCHAR* IDENTITY_USERPASSWORD = u"\\USERPASSWORD";
inline constexpr const WCHAR* IDENTITY_LOGINPASSWORD = u"\\LOGINPASSWORD";
