// The passwords of PRINTERDATA and where they are kept: the current user's
// identity values in the registry, the protected alternate password in the
// printer data, and the blanking of the stored copy.
#pragma once

#include <cstddef>
#include <string>

#include "model/printerdata.h"
#include "win/base.h"

// Writes "Printers\<printer>\USERNAME" (item 1027 as text) and the protected
// USERPASSWORD (item 1119) and LOGINPASSWORD (item 1118) values of the
// current user. True when all three were written.
bool WriteIdentityValues(LPCWSTR printer, const PRINTERDATA* ppd);

// Stores item 1096 protected in its own printer-data value (an empty
// password as an empty value); false when it cannot be protected or stored.
bool StoreAltPassword(HANDLE hPrinter, const PRINTERDATA* ppd);
// Puts the protected alternate password back into item 1096 when the
// printer data holds one that this user can read.
void RestoreAltPassword(HANDLE hPrinter, PRINTERDATA* ppd);

// Zeroes the password fields (items 1096, 1118, 1119) that lie within the
// first size bytes of a stored record.
void BlankPasswordFields(BYTE* record, std::size_t size);

// Clear text protected for the current user (with machine, for every user
// of the machine), and back (the protected form names its scope); empty on
// failure.
bool ProtectBytes(const void* data, std::size_t size, std::string* out, bool machine = false);
bool UnprotectBytes(const void* data, std::size_t size, std::string* out);

// Zeroes memory that held a secret, in a way the compiler keeps.
void SecureZero(void* data, std::size_t size);
