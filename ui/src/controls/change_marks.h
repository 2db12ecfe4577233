// Change markers: some controls stand for several settings at once (the page
// layout button with its columns and rows, the colour adjustment button with
// its 24 values, a custom size with its dimensions). Each has a marker, a
// window laid around the control that shows when any of its settings differs
// from the model's default, and on the first two document pages a tooltip
// that lists what differs and what it is set to. The markers are the sheet's
// own: two sheets of one process never share them.
#pragma once

#include "commctrl/commctrl.h"
#include "controls/controls.h"

// What IsItemChanged answers (0: the settings could not be read).
inline constexpr int ITEM_CHANGED = 1;
inline constexpr int ITEM_UNCHANGED = 2;

// Creates the marker windows of the page's controls (those not made yet).
void CreateChangeMarks(HWND page, int dialog);
// Repaints the marker of a control (on whichever page of the window's sheet
// it lies); nothing when the control has no marker or it is not made.
void InvalidateChangeMark(HWND window, int control);
// Destroys the markers that lie on the page and forgets them.
void DestroyChangeMarks(HWND page);
// The tooltip of the page's marked controls (pages 0 and 1).
void CreateChangeTips(HWND page, int dialog);

int IsItemChanged(HWND page, ITEMID item);
bool IsControlChanged(HWND page, int control);
// The tip of a marked control: its changed settings, at most 79 characters.
void BuildChangeTip(HWND page, int control, NMTTDISPINFOW* request);
// TTN_GETDISPINFOW of a page: a marked control gets its tip, any other tool
// an empty text.
void AnswerChangeTip(HWND page, NMTTDISPINFOW* request);
// TTN_SHOW of a page: a tip that would run past the page's right edge is
// moved left to end there (true: moved).
bool PlaceChangeTip(HWND page, const NMHDR* shown);
// WM_DRAWITEM of a page: true when the item is one of its markers (drawn
// here: a frame in the highlight colour while the control's settings differ
// from the defaults, the page's colour otherwise).
bool DrawChangeMark(HWND page, const DRAWITEMSTRUCT* draw);

// A row's hook that repaints markers when the row is refreshed: the low and
// the high word of userData name the controls (0: none).
LRESULT RefreshChangeMarks(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row,
                           DWORD userData);
inline constexpr DWORD MarksOf(WORD first, WORD second = 0) {
  return static_cast<DWORD>(first) | (static_cast<DWORD>(second) << 16);
}
