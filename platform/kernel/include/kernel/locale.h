// The user's and the system's locale. One locale serves both; a test sets its
// identifier and country code (default 0x0409, country 1).
#pragma once

#include "win/base.h"
#include "win/nls.h"

LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
// Answers LOCALE_ICOUNTRY, LOCALE_IDEFAULTCOUNTRY, LOCALE_ILANGUAGE,
// LOCALE_IDEFAULTANSICODEPAGE, LOCALE_IDEFAULTCODEPAGE and LOCALE_IMEASURE
// as text (or as a number with LOCALE_RETURN_NUMBER); a size of 0 asks for
// the characters needed, NUL included.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int chars);
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int chars);
// A date or time as the locale writes it (the locale's short date, or its
// time with seconds, unless a picture is given: d dd M MM yy yyyy, h hh H HH
// m mm s ss t tt, 'quoted' text); a size of 0 asks for the characters
// needed, NUL included. The time null: the clock's local time now.
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int chars);
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int chars);

namespace pxl {
struct LocaleSetting {
  LCID lcid;
  int country;
};
// Sets the locale and returns the previous one.
LocaleSetting SetLocale(LocaleSetting setting);
}  // namespace pxl
