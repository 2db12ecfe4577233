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

// Item 1096 in the protected form its printer-data value holds (an empty
// password as empty bytes); false when it cannot be protected.
bool SealAltPassword(const PRINTERDATA* ppd, std::string* sealed);
// The stored protected alternate password (empty when there is none); false
// when the printer data cannot be read.
bool ReadSealedAltPassword(HANDLE hPrinter, std::string* sealed);
// Puts a protected alternate password back into item 1096 when this user
// can read it.
void RestoreAltPassword(const std::string& sealed, PRINTERDATA* ppd);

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
