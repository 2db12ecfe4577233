/*
 * Answers locale queries and formats dates and times for one configurable locale. That locale is
 * held in a mutex-guarded global that SetLocale swaps, returning the previous setting.
 * GetLocaleInfoA and GetLocaleInfoW share a template that reads a value under the lock and copies
 * it out, either as characters or as the raw bytes of a DWORD. Formatting uses the same size
 * protocol: zero chars returns the needed count, and a short buffer fails with
 * ERROR_INSUFFICIENT_BUFFER. GetDateFormatW and GetTimeFormatW choose a picture, either the
 * caller's or the locale's, and expand its letter runs into fields.
 */
#include "kernel/locale.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/clock.h"
#include "kernel/code_page.h"
#include "kernel/last_error.h"
#include "win/errors.h"

namespace {

std::mutex g_mutex;
pxl::LocaleSetting g_locale{0x0409, 1};

// Accepts only the three pseudo-locales and the LCID currently set; any other value makes callers
// fail with ERROR_INVALID_PARAMETER. It reads g_locale, so callers must hold g_mutex.
bool KnownLocale(LCID lcid) {
  return lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_INVARIANT ||
         lcid == g_locale.lcid;
}

// The value as text, or false for a type that is not answered.
bool Value(LCID lcid, LCTYPE type, std::string& text, DWORD& number) {
  // The invariant locale always reports country 1 and language 0x007F. The default pseudo-locales
  // and the set LCID report the configured values.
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
      // Four lowercase hex digits; for example, an LCID of 0x0411 gives "0411".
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
  // Both modifier flags are stripped before the switch. LOCALE_NOUSEROVERRIDE therefore changes
  // nothing.
  LCTYPE base = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_RETURN_NUMBER);
  std::string text;
  DWORD number = 0;
  {
    std::lock_guard lock(g_mutex);
    // Validation and lookup happen under the lock; the copy-out afterwards uses local copies only.
    if (chars < 0 || (chars > 0 && data == nullptr) || !KnownLocale(locale) ||
        !Value(locale, base, text, number)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  // A number takes two WCHARs (or four bytes); text its characters and NUL.
  int needed = asNumber ? static_cast<int>(sizeof(DWORD) / sizeof(Char))
                        : static_cast<int>(text.size() + 1);
  // A size query: data may be null here. For example, LOCALE_ICOUNTRY with country 44 needs 3
  // characters as text, or 2 WCHARs or 4 chars as a number.
  if (chars == 0) return needed;
  if (chars < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (asNumber) {
    // Copies the DWORD's raw bytes in native order, not digits.
    std::memcpy(data, &number, sizeof number);
  } else {
    // The loop runs to i == size, so the terminating NUL is copied too.
    for (std::size_t i = 0; i <= text.size(); ++i) data[i] = static_cast<Char>(text.c_str()[i]);
  }
  return needed;
}

}  // namespace

namespace {

// The locale's own pictures: the United States', Japan's, and the ISO ones
// for any other.
std::u16string DatePicture(LCID lcid) {
  if (lcid == 0x0409) return u"M/d/yyyy";
  if (lcid == 0x0411) return u"yyyy/MM/dd";
  return u"yyyy-MM-dd";
}
std::u16string TimePicture(LCID lcid) {
  if (lcid == 0x0409) return u"h:mm:ss tt";
  return u"H:mm:ss";
}

void Digits(std::u16string* out, unsigned value, int width) {
  char buf[16];
  // Pads to width but never truncates: day 5 at width 2 gives "05".
  std::snprintf(buf, sizeof buf, "%0*u", width, value);
  for (const char* p = buf; *p != 0; ++p) out->push_back(static_cast<char16_t>(*p));
}

// Expands a picture: runs of one letter name a field, quotes hold text.
std::u16string Expand(const std::u16string& picture, const SYSTEMTIME& t, bool date) {
  std::u16string out;
  for (size_t i = 0; i < picture.size();) {
    const char16_t c = picture[i];
    // Text runs to the next quote, or to the end if no quote follows. Two adjacent quotes produce
    // nothing.
    if (c == u'\'') {
      const size_t end = picture.find(u'\'', i + 1);
      out += picture.substr(i + 1, (end == std::u16string::npos ? picture.size() : end) - i - 1);
      i = end == std::u16string::npos ? picture.size() : end + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    // Letter runs longer than two still give two digits. For y, a run of one or two gives the year
    // mod 100 in two digits, and a longer run gives four digits. h maps hours 0 and 12 to 12. A
    // single t gives A or P, and tt gives AM or PM. Letters that are not fields in this mode are
    // copied as they stand.
    const int width = run >= 2 ? 2 : 1;
    if (date && c == u'd') Digits(&out, t.wDay, width);
    else if (date && c == u'M') Digits(&out, t.wMonth, width);
    else if (date && c == u'y') run <= 2 ? Digits(&out, t.wYear % 100u, 2) : Digits(&out, t.wYear, 4);
    else if (!date && c == u'h') Digits(&out, t.wHour % 12u == 0 ? 12u : t.wHour % 12u, width);
    else if (!date && c == u'H') Digits(&out, t.wHour, width);
    else if (!date && c == u'm') Digits(&out, t.wMinute, width);
    else if (!date && c == u's') Digits(&out, t.wSecond, width);
    else if (!date && c == u't') out += run >= 2 ? (t.wHour < 12 ? u"AM" : u"PM") : (t.wHour < 12 ? u"A" : u"P");
    else out.append(run, c);
    i += run;
  }
  return out;
}

// Flags are ignored. The default pseudo-locales choose their picture by the set LCID.
// LOCALE_INVARIANT is kept as it is, so it gets the ISO date and 24-hour time pictures.
int Formatted(LCID locale, const SYSTEMTIME* when, LPCWSTR format, LPWSTR out, int chars, bool date) {
  LCID lcid = locale;
  {
    std::lock_guard lock(g_mutex);
    if (chars < 0 || (chars > 0 && out == nullptr) || !KnownLocale(locale)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT) lcid = g_locale.lcid;
  }
  SYSTEMTIME t{};
  // A null time means the current local time.
  if (when != nullptr) t = *when;
  else GetLocalTime(&t);
  const std::u16string picture = format != nullptr ? std::u16string(format) : date ? DatePicture(lcid) : TimePicture(lcid);
  const std::u16string text = Expand(picture, t, date);
  const int needed = static_cast<int>(text.size() + 1);
  if (chars == 0) return needed;
  if (chars < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Writes the text and its NUL; the count returned includes the NUL.
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = u'\0';
  return needed;
}

}  // namespace

int GetDateFormatW(LCID locale, DWORD, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int chars) {
  return Formatted(locale, date, format, out, chars, true);
}

int GetTimeFormatW(LCID locale, DWORD, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int chars) {
  return Formatted(locale, time, format, out, chars, false);
}

LCID GetUserDefaultLCID() {
  std::lock_guard lock(g_mutex);
  return g_locale.lcid;
}
LCID GetSystemDefaultLCID() { return GetUserDefaultLCID(); }
// The language ID is the low 16 bits of the LCID.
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
