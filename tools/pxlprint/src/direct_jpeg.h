// The "directjpeg" call: a JPEG file sent through the driver's
// direct-drawing escapes in chunks, printed as it stands.
#pragma once

#include <string>

#include "document.h"
#include "win/base.h"

namespace pxlprint {

// The call's rule: FILE LEFT TOP WIDTH HEIGHT [chunk=BYTES] [rotate=DEGREES];
// empty when the call keeps it.
std::string DirectJpegRule(const Drawing& d);
// Recognises the driver, switches direct drawing on and sends the file;
// false with the reason in `why` when the driver or the file refuses.
bool SendDirectJpeg(HDC hdc, const Drawing& d, std::string* why);

}  // namespace pxlprint
