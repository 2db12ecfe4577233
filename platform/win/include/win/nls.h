// Code pages, text conversion flags and locale queries.
#pragma once

#include "win/base.h"

// CP_ACP, CP_OEMCP and CP_THREAD_ACP pick a code page by context and are not code page numbers
// themselves, while CP_UTF8 is the literal code page number 65001.
inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;

// MB_ flags belong to the multibyte-to-wide conversion and WC_ flags to the wide-to-multibyte one.
// Both are single bits that may be or'ed together, but the invalid-character bit differs between
// them (0x08 against 0x80).
inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
inline constexpr DWORD MB_COMPOSITE = 0x00000002;
inline constexpr DWORD MB_USEGLYPHCHARS = 0x00000004;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

inline constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
inline constexpr DWORD WC_DISCARDNS = 0x00000010;
inline constexpr DWORD WC_SEPCHARS = 0x00000020;
inline constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

using LCID = DWORD;
using LCTYPE = DWORD;
using LANGID = WORD;

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_INVARIANT = 0x007F;

// These are high bits or'ed onto one of the LCTYPE values below; for example
// LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER gives 0x20001004.
inline constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
inline constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;
inline constexpr LCTYPE LOCALE_ILANGUAGE = 0x00000001;
inline constexpr LCTYPE LOCALE_ICOUNTRY = 0x00000005;
inline constexpr LCTYPE LOCALE_IDEFAULTCOUNTRY = 0x0000000A;
inline constexpr LCTYPE LOCALE_IMEASURE = 0x0000000D;
inline constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x00001004;
inline constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x0000000B;

// Date and time formats (GetDateFormatW, GetTimeFormatW).
inline constexpr DWORD DATE_SHORTDATE = 0x00000001;
// DATE_ and TIME_ values overlap (DATE_SHORTDATE and TIME_NOMINUTESORSECONDS are both 1), so a
// flag means something only with the call it is passed to.
inline constexpr DWORD DATE_LONGDATE = 0x00000002;
inline constexpr DWORD TIME_NOMINUTESORSECONDS = 0x00000001;
inline constexpr DWORD TIME_NOSECONDS = 0x00000002;
inline constexpr DWORD TIME_NOTIMEMARKER = 0x00000004;
inline constexpr DWORD TIME_FORCE24HOURFORMAT = 0x00000008;
