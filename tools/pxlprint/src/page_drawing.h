// Draws a page's calls on a printer DC, in points from the page's top-left
// corner.
#pragma once

#include <string>

#include "document.h"
#include "win/base.h"

namespace pxlprint {

// False with "line N: what" when a call fails.
bool DrawPage(HDC hdc, const Page& page, std::string* error);

}  // namespace pxlprint
