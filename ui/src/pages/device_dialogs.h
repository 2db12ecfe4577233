// The dialogs of the printer sheet's device settings page that have
// procedures of their own, and the list of installed TrueType faces the
// watermark page offers.
#pragma once

#include "win/base.h"
#include "win/font_enum.h"

// Font substitution (template 513) and custom paper sizes (template 514);
// lParam at WM_INITDIALOG: the sheet's SHEETCONTEXT. Each ends with the id
// of the button that closed it.
INT_PTR FontSubstDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CustomSizeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// One installed TrueType face: its full name, its face name (the same for
// the faces listed), the logical font that selects it.
struct TRUETYPEFACE {
  WCHAR fullName[64];
  WCHAR faceName[32];
  LOGFONTW font;
  DWORD reserved;  // 0
};
struct TRUETYPEFACELIST {
  DWORD count;     // faces in the array
  DWORD capacity;  // faces the array was made for
  TRUETYPEFACE* faces;
};
// Replaces the list's array with the screen's TrueType faces, each full name
// once; false (and an empty list) when they cannot be listed.
BOOL ListTrueTypeFaces(TRUETYPEFACELIST* list);
void FreeTrueTypeFaces(TRUETYPEFACELIST* list);
