// The front end's font enumeration over the fonts installed on this host
// (fontconfig, read once per process at the first enumeration).
#pragma once

#include <string>
#include <vector>

#include "win/font_enum.h"

// The desktop window and the device contexts of windows and of the screen
// (GetDC(NULL)) belong to the window system (user/winuser.h, which defines
// them); they are declared here too for callers that enumerate the
// screen's fonts.
HWND GetDesktopWindow();
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// On any DC. With no family: one call per family (its first face). With a
// family: one call per face of it. TrueType faces report TRUETYPE_FONTTYPE. Returns the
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
