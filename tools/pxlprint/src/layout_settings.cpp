/*
 * Turns one layout key and its text value into the driver's numbered layout items in the settings'
 * layoutItems list. ParseLayoutSetting checks each value against a range or a word list and stores
 * it through Set, which keeps one entry per item. After a pages-per-sheet or order key, it
 * rebuilds the N-up item from both values through NupCode.
 */
#include "layout_settings.h"

#include <cerrno>
#include <cstdlib>

namespace pxlprint {
namespace {

// The driver's items for the layouts.
constexpr unsigned short kItemNup = 263;
constexpr unsigned short kItemLayout = 341;
constexpr unsigned short kItemColumns = 342;
constexpr unsigned short kItemRows = 343;
constexpr unsigned short kItemGridOrder = 344;
constexpr unsigned short kItemGridSheet = 345;
constexpr unsigned short kItemRepeat = 352;
constexpr unsigned short kItemSeparator = 414;
constexpr unsigned short kItemPosterSize = 416;
constexpr unsigned short kItemCropMarks = 417;
constexpr unsigned short kItemBookletBinding = 418;

// Accepts only a whole base-10 number inside [low, high]. An empty value, trailing text ("3x"), a
// strtol range error or an out-of-bounds number fills `error` and returns false, with `*n` already
// overwritten.
bool Number(const std::string& key, const std::string& value, long low, long high, long* n, std::string* error) {
  char* end = nullptr;
  errno = 0;
  *n = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || errno != 0 || *n < low || *n > high) {
    *error = key + " must be a number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
             value + "'";
    return false;
  }
  return true;
}

// On a match, `*n` is the word's position in `words`: for {"off", "on"}, "on" gives 1. Matching is
// exact and case-sensitive, and the failure message lists every word in order.
bool Word(const std::string& key, const std::string& value, std::initializer_list<const char*> words, long* n,
          std::string* error) {
  long i = 0;
  std::string list;
  for (const char* w : words) {
    if (value == w) {
      *n = i;
      return true;
    }
    list += (i++ ? ", " : "") + std::string(w);
  }
  *error = key + " must be one of " + list + ", not '" + value + "'";
  return false;
}

// Overwrites an item already listed, otherwise appends it, so each item appears once and the
// latest key wins; the value is narrowed to unsigned short.
void Set(Settings* s, unsigned short item, long value) {
  for (auto& [id, v] : s->layoutItems) {
    if (id == item) {
      v = static_cast<unsigned short>(value);
      return;
    }
  }
  s->layoutItems.emplace_back(item, static_cast<unsigned short>(value));
}

}  // namespace

// Two pages give 1 or 2 from the order's parity. 4, 8, 16 and 32 pages start at 3, 7, 11 and 15
// plus the order, so 8 pages in order 2 give 9. Any other count, 1 included, gives 0.
short NupCode(short pages, short order) {
  switch (pages) {
    case 2: return short(1 + order % 2);
    case 4: return short(3 + order);
    case 8: return short(7 + order);
    case 16: return short(11 + order);
    case 32: return short(15 + order);
    default: return 0;
  }
}

bool ParseLayoutSetting(const std::string& key, const std::string& value, Settings* s, bool* ok,
                        std::string* error) {
  long n = 0;
  *ok = true;
  if (key == "layout") {
    *ok = Word(key, value, {"nup", "grid", "repeat", "poster", "booklet"}, &n, error);
    if (*ok) Set(s, kItemLayout, n);
  } else if (key == "pagespersheet") {
    *ok = Word(key, value, {"1", "2", "4", "8", "16", "32"}, &n, error);
    // The word's index is the power of two: "8" is index 3, and 1 << 3 is 8.
    if (*ok) s->pagesPerSheet = short(1 << n);
  } else if (key == "order") {
    *ok = Number(key, value, 0, 3, &n, error);
    if (*ok) s->pageOrder = short(n);
  } else if (key == "columns" || key == "rows") {
    *ok = Number(key, value, 1, 8, &n, error);
    if (*ok) Set(s, key == "columns" ? kItemColumns : kItemRows, n);
  } else if (key == "gridorder") {
    *ok = Number(key, value, 0, 3, &n, error);
    if (*ok) Set(s, kItemGridOrder, n);
  } else if (key == "sheet") {
    *ok = Word(key, value, {"portrait", "landscape"}, &n, error);
    // Portrait is stored as 1 and landscape as 2.
    if (*ok) Set(s, kItemGridSheet, n + 1);
  } else if (key == "repeat") {
    *ok = Number(key, value, 1, 8, &n, error);
    if (*ok) Set(s, kItemRepeat, n);
  } else if (key == "poster") {
    *ok = Number(key, value, 2, 4, &n, error);
    if (*ok) Set(s, kItemPosterSize, n);
  } else if (key == "cropmarks") {
    *ok = Word(key, value, {"off", "on"}, &n, error);
    if (*ok) Set(s, kItemCropMarks, n);
  } else if (key == "binding") {
    // The booklet's binding: on the left (pages read left to right, the
    // driver's binding 1) or on the right.
    *ok = Word(key, value, {"left", "right"}, &n, error);
    if (*ok) Set(s, kItemBookletBinding, n == 0 ? 1 : 0);
  } else if (key == "banner") {
    *ok = Word(key, value, {"off", "before", "after"}, &n, error);
    if (*ok) Set(s, kItemSeparator, n);
  } else {
    // An unknown key returns false with `*ok` still true and nothing set.
    return false;
  }
  // Either key recomputes the N-up item from both fields, taking 1 page and order 0 when one is
  // unset, so the two keys may come in any order; order alone gives code 0.
  if (*ok && (key == "pagespersheet" || key == "order")) {
    Set(s, kItemNup, NupCode(s->pagesPerSheet.value_or(1), s->pageOrder.value_or(0)));
  }
  return true;
}

}  // namespace pxlprint
