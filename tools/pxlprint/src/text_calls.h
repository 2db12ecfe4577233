// The text calls of a page: `font` selects a face at a size with its
// style and angle, `text` prints a string at a point in a colour and
// alignment.
#pragma once

#include <string>

#include "document.h"
#include "win/base.h"

namespace pxlprint {

// Empty when the call is well formed, else what is wrong.
std::string FontRule(const Drawing& d);
std::string TextRule(const Drawing& d);
// A new font for the call (the caller selects and deletes it).
HFONT MakeFont(const Drawing& d);
bool DrawText(HDC hdc, const Drawing& d);

}  // namespace pxlprint
