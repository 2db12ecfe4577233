// The dialog template of a resource, decoded (layout in user/resources.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "user/winuser.h"

namespace pxl::user {

struct ControlTemplate {
  DWORD style = 0;
  DWORD exstyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  std::u16string cls;
  std::u16string text;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exstyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string caption;
  WORD font_points = 0;
  std::u16string font;
  std::vector<ControlTemplate> controls;
};

// Null for bytes that do not hold a whole template.
std::optional<DialogTemplate> DecodeDialogTemplate(const BYTE* data, std::size_t size);

// Dialog units to pixels (the dialog font's average character is 6 x 13 pixels).
inline int DialogUnitsX(int units) { return units * 6 / 4; }
inline int DialogUnitsY(int units) { return units * 13 / 8; }

}  // namespace pxl::user
