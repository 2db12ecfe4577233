// The print host's page-layout settings: pages per sheet and their order, a
// grid of columns and rows, repeat, poster, booklet, crop marks and the
// banner sheet, each one of the driver's own settings (by item number).
#pragma once

#include <string>

#include "document.h"

namespace pxlprint {

// Reads one layout key ("layout", "pagespersheet", "order", "columns",
// "rows", "gridorder", "sheet", "repeat", "poster", "cropmarks", "binding",
// "banner"). Answers false when `key` is not one of them;
// otherwise true, with `*ok` telling whether the value was taken (a message
// in `error` when not).
bool ParseLayoutSetting(const std::string& key, const std::string& value, Settings* settings, bool* ok,
                        std::string* error);

// The pages-per-sheet count and order as the driver's N-up code.
short NupCode(short pagesPerSheet, short order);

}  // namespace pxlprint
