// The "image" call: a PNG or JPEG file drawn from a memory DC into a box of
// the page, with a raster operation, a stretch mode and an optional mask.
#pragma once

#include <string>

#include "document.h"
#include "win/base.h"

namespace pxlprint {

// The call's rule: FILE LEFT TOP WIDTH HEIGHT [rop=NAME] [stretch=MODE]
// [mask=FILE]; empty when the call keeps it.
std::string ImageRule(const Drawing& d);
// Makes the call's file names (the image's and the mask's) relative to
// `folder` unless absolute.
void ResolveImageFiles(Drawing* d, const std::string& folder);
// Reads the file (and the mask) and blits it; false, with the line, the
// file and the reason on standard error, when a file cannot be read or the
// blit fails.
bool DrawImage(HDC hdc, const Drawing& d);

}  // namespace pxlprint
