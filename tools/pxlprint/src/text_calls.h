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
// A new font for the call (the caller selects and deletes it), and the
// angle its line turns by (degrees, counter-clockwise).
HFONT MakeFont(const Drawing& d);
double FontAngle(const Drawing& d);
// The family of the face the selected font prints in (UTF-8), which is
// another than the one asked for when the system has no such face.
std::string FaceInUse(HDC hdc);
// Why the last text call failed, when the driver said: which face it could
// not print, and why; empty otherwise.
std::string TextFailure(HDC hdc);
// The string of a text call in the font selected, which turns by `angle`;
// a string longer than one text call takes goes out in pieces, each where
// the one before ends.
bool DrawText(HDC hdc, const Drawing& d, double angle);

}  // namespace pxlprint
