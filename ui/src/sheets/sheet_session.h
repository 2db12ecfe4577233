// One open property sheet: its working settings, snapshots and the state
// its pages share.
#pragma once

#include "compstui/compstui.h"
#include "model/drvdevmode.h"
#include "model/modeldb.h"
#include "model/printerdata.h"
#include "win/base.h"

struct SHEETCONTROLS;

struct SNAPSHOT {
  DRVDEVMODE* pdm;
  PRINTERDATA* ppd;
  DRVDEVMODE devmode;
  PRINTERDATA printerData;
};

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
};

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
