// The watermarks as the sheet's pages use them: the sheet's list of stored
// watermarks, the store of the printer's model, the active and custom
// watermarks of the working settings, the preview control of the watermark
// page and the drawing at each printed page's end.
#pragma once

#include <string>
#include <vector>

#include "user/winuser.h"
#include "watermarks/stamp_list.h"
#include "watermarks/stamp_paint.h"

// What the watermark page keeps while its sheet is open (the sheet's
// UISTATE holds it).
struct WATERMARKSTATE {
  STAMPLIST* stamps = nullptr;  // loaded at the page's first opening
  // The preview control's own window procedure and the one put over it.
  WNDPROC previewOldProc = nullptr;
  WNDPROC previewProc = nullptr;
  // The preview's last paint: the control's rectangle and the watermark's
  // box (control pixels); a drag under way and where the watermark was
  // taken (the pointer less the box's centre).
  bool painted = false;
  RECT control{};
  RECT stamp{};
  bool dragging = false;
  POINT grab{};
  // The installed faces while the page is shown.
  std::vector<std::u16string> faces;
};
// The sheet's watermark state of a page, made at its first use; null
// without a sheet or memory.
WATERMARKSTATE* SheetWatermarks(HWND page);
void FreeWatermarkState(WATERMARKSTATE* state);

// The store of the sheet's printer model.
BOOL WriteDefaultStamps(HWND page);
STAMPLIST* LoadStampList(HWND page);
int SaveStampList(HWND page, const STAMPLIST* list);
BOOL WriteStampNum(HWND page, DWORD count);

// The active and the custom watermark of the working settings.
BOOL GetActiveStamp(HWND page, STAMPRECORD* record);
BOOL SetActiveStamp(HWND page, const STAMPRECORD* record);
BOOL GetCustomStamp(HWND page, STAMPRECORD* record);
BOOL SetCustomStamp(HWND page, const STAMPRECORD* record);
// The defaults of the active watermark's settings.
BOOL GetDefaultStamp(HWND page, STAMPRECORD* record);
// Makes a choice of the watermark list the active watermark: 0 none (the
// defaults), 1 the custom watermark, n >= 2 the list's entry n - 2.
BOOL ApplyStampChoice(HWND page, const STAMPLIST* list, int choice);
// The active watermark within the printer's choices: a colour its list
// lacks becomes the custom colour, any other value it does not offer takes
// the setting's default. False when a setting cannot be written.
bool FitStampToModel(HWND page);

// The printed page of the working settings (paper, orientation and
// resolution), and the miniature of it in a preview control's rectangle.
PAGEGEOMETRY PreviewGeometry(HWND page);
RECT PreviewPageRect(const RECT& control, const PAGEGEOMETRY& geometry);

// The preview control (16101): its procedure put in place when the page
// opens, its painting (WM_DRAWITEM), and whether its watermark can be
// dragged now.
void InstallPreviewProcedure(HWND page);
void PaintPreview(HWND page, const DRAWITEMSTRUCT* item);
bool StampDraggable(HWND page);
// The active watermark with its drawing colour resolved, as the preview
// shows it.
bool ShownStamp(HWND page, STAMPRECORD* record);

// The watermark of the job whose page ends, drawn on its device context.
void PrintPageStamp(HDC dc);
