#include "kernel/locale.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/code_page.h"
#include "kernel/last_error.h"
#include "win/errors.h"

namespace {

std::mutex g_mutex;
pxl::LocaleSetting g_locale{0x0409, 1};

bool KnownLocale(LCID lcid) {
  return lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_INVARIANT ||
         lcid == g_locale.lcid;
}

// The value as text, or false for a type that is not answered.
bool Value(LCID lcid, LCTYPE type, std::string& text, DWORD& number) {
  bool invariant = lcid == LOCALE_INVARIANT;
  int country = invariant ? 1 : g_locale.country;
  switch (type) {
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY:
      number = static_cast<DWORD>(country);
      text = std::to_string(country);
      return true;
    case LOCALE_ILANGUAGE: {
      number = (invariant ? 0x007F : g_locale.lcid) & 0xFFFF;
      char buf[8];
      std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(number));
      text = buf;
      return true;
    }
    case LOCALE_IDEFAULTANSICODEPAGE:
      number = GetACP();
      text = std::to_string(number);
      return true;
    case LOCALE_IDEFAULTCODEPAGE:
      number = GetOEMCP();
      text = std::to_string(number);
      return true;
    case LOCALE_IMEASURE:
      // Inches in the United States, millimetres elsewhere.
      number = country == 1 ? 1 : 0;
      text = std::to_string(number);
      return true;
    default:
      return false;
  }
}

// Looks the value up and copies it as `Char` text or as a number.
template <typename Char>
int Answer(LCID locale, LCTYPE type, Char* data, int chars) {
  bool asNumber = (type & LOCALE_RETURN_NUMBER) != 0;
  LCTYPE base = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_RETURN_NUMBER);
  std::string text;
  DWORD number = 0;
  {
    std::lock_guard lock(g_mutex);
    if (chars < 0 || (chars > 0 && data == nullptr) || !KnownLocale(locale) ||
        !Value(locale, base, text, number)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  // A number takes two WCHARs (or four bytes); text its characters and NUL.
  int needed = asNumber ? static_cast<int>(sizeof(DWORD) / sizeof(Char))
                        : static_cast<int>(text.size() + 1);
  if (chars == 0) return needed;
  if (chars < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (asNumber) {
    std::memcpy(data, &number, sizeof number);
  } else {
    for (std::size_t i = 0; i <= text.size(); ++i) data[i] = static_cast<Char>(text.c_str()[i]);
  }
  return needed;
}

}  // namespace

LCID GetUserDefaultLCID() {
  std::lock_guard lock(g_mutex);
  return g_locale.lcid;
}
LCID GetSystemDefaultLCID() { return GetUserDefaultLCID(); }
LANGID GetUserDefaultLangID() { return static_cast<LANGID>(GetUserDefaultLCID() & 0xFFFF); }

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int chars) {
  return Answer(locale, type, data, chars);
}
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int chars) {
  return Answer(locale, type, data, chars);
}

namespace pxl {
LocaleSetting SetLocale(LocaleSetting setting) {
  std::lock_guard lock(g_mutex);
  LocaleSetting previous = g_locale;
  g_locale = setting;
  return previous;
}
}  // namespace pxl
