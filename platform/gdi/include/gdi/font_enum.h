// The front end's font enumeration over the fonts installed on this host
// (fontconfig, read once per process at the first enumeration), and the
// screen device context it runs on.
#pragma once

#include <string>
#include <vector>

#include "win/font_enum.h"

// The desktop window and a device context on the screen: tokens that the
// enumeration accepts; ReleaseDC gives 1 for the screen context.
HWND GetDesktopWindow();
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// With no family: one call per family (its first face). With a family: one
// call per face of it. TrueType faces report TRUETYPE_FONTTYPE. Returns the
// last callback result (1 when there was nothing to enumerate).
int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM data);

namespace pxl {
// One installed face, as the enumeration reports it.
struct InstalledFace {
  std::u16string family;
  std::u16string full_name;
  std::u16string style;
  bool truetype = true;
  BYTE charset = 0;
};
// Replaces the host's fonts with a list (tests); null goes back to the host.
void SetInstalledFacesForTesting(const std::vector<InstalledFace>* faces);
}  // namespace pxl
