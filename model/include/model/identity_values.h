// The current user's identity values of a printer, as the settings library
// keeps them under "Printers\<printer>" in the user's registry: the user
// name as text, the login and user passwords in the user's protected form.
#pragma once

#include "model/items.h"
#include "model/printerdata.h"
#include "win/base.h"

// The stored values are at most this many bytes in clear, as their items.
inline constexpr DWORD IDENTITY_VALUE_BYTES = 66;

// Puts the stored value "Printers\<printer><suffix>" into the text item `id`
// of `ppd`; a protected value is unprotected straight into the record and
// the clear copies wiped. False, the item unchanged, when there is no stored
// value, it cannot be read or unprotected, or it does not fit the item.
bool LoadIdentityValue(LPCWSTR printer, const WCHAR* suffix, bool isProtected, ITEMID id, PRINTERDATA* ppd);
