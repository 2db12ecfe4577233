// One open property sheet: its working settings, snapshots and the state
// its pages share.
#pragma once

#include "compstui/compstui.h"
#include "model/drvdevmode.h"
#include "model/modeldb.h"
#include "model/printerdata.h"
#include "win/base.h"

struct SHEETCONTROLS;
struct WATERMARKSTATE;
struct USERSETTING;

struct SNAPSHOT {
  DRVDEVMODE* pdm;
  PRINTERDATA* ppd;
  DRVDEVMODE devmode;
  PRINTERDATA printerData;
};

// The saved settings of a sheet (its page 9), in list order: a list of
// GlobalAlloc records, at most 20, and the one the page shows.
struct USERSETTINGLIST {
  USERSETTING* first;
  USERSETTING* last;
  USERSETTING* current;
  int count;
  // Read from the store to its end: only such a list is written back, so
  // a store that could not be read is never written over.
  BOOL whole;
};

// The change markers of a sheet: one window per row of the marker table.
inline constexpr int CHANGE_MARK_ROWS = 9;

struct UISTATE {
  HANDLE printer;
  BOOL monitorPage;
  MODELDB* model;
  BOOL applied;
  PFNCOMPROPSHEET pfnComPropSheet;
  HANDLE hComPropSheet;
  HPROPSHEETPAGE* pages;
  UINT pageCount;
  BOOL started;
  BOOL changesAllowed;
  BOOL deviceSheet;
  WCHAR portName[257];
  // The help file, located at the sheet's first help request (empty when it
  // cannot be found).
  BOOL helpLocated;
  WCHAR helpFile[260];
  // Texts shown once by the page that is shown next (GlobalAlloc blocks):
  // what conforming the settings to the model changed, and a second one.
  LPWSTR warnings[2];
  // The lines of the five custom sizes in the paper combos 1006 (table 0)
  // and 1008 (table 1) while the paper page is shown (GlobalAlloc blocks,
  // null when none); the option lists' own texts stay as the model gives
  // them.
  LPWSTR customSizeLines[2][5];
  // Options of the output bin (ITEMID 265) when page 0 bound its lists.
  WORD outputBinCount;
  // The watermark page's stored watermarks and preview, from its first
  // opening to the sheet's end.
  WATERMARKSTATE* watermarks;
  // The marker windows, by row of the marker table (null while not made);
  // each is a child of its page and goes with it.
  HWND changeMarks[CHANGE_MARK_ROWS];
  // The saved settings, loaded from their store when page 9 starts.
  USERSETTINGLIST savedSettings;
};
// Sets pending warning n (0 or 1) to a copy of text (null clears it).
void SetPendingWarning(UISTATE* ui, int n, LPCWSTR text);

struct SHEETCONTEXT {
  UISTATE* ui;
  DRVDEVMODE* pdm;
  PRINTERDATA* ppd;
  HWND subParent;
  SNAPSHOT* snapshots[3];
  WORD snapshot;
  WCHAR printerName[257];
  // The sheet's bindings of the control tables and its own option lists:
  // a table is bound to this sheet when this sheet's state says so, never
  // by comparing a marker another sheet may have left.
  SHEETCONTROLS* controls;
};

SHEETCONTEXT* CreateSheetContext(HANDLE printer, const DEVMODEW* devmode);
void FreeSheetContext(SHEETCONTEXT* context);
SNAPSHOT* AllocSnapshot();
BOOL CopyToSnapshot(DRVDEVMODE* pdmTo, PRINTERDATA* ppdTo, const DRVDEVMODE* pdmFrom,
                    const PRINTERDATA* ppdFrom);
BOOL SaveDeviceSettings(SHEETCONTEXT* context);

// Process-wide start and end of a sheet. Sheets may be open together (a
// nested sheet, two windows of one application): what they share (the
// cached option lists) is dropped only when the last one ends.
void BeginSheetSession();
void EndSheetSession();
int OpenSheetSessions();

LONG CallCommonPropertySheetUI(HWND parent, PFNPROPSHEETUI sheet, LPARAM lParam, DWORD* result);
