// The state of any device context (printer, screen, window or memory DC):
// saving and restoring it whole, reading its attributes back, and the rest
// of the coordinate calls. Windows names and signatures.
#pragma once

#include "win/wingdi.h"

// Pushes the DC's state (objects, colours, modes, mapping, clip, path);
// answers the new depth, 0 on failure.
int SaveDC(HDC hdc);
// A positive level restores that saved state, a negative one the state
// that many levels back (-1 the last); the later ones are dropped.
BOOL RestoreDC(HDC hdc, int nSavedDC);

COLORREF GetBkColor(HDC hdc);
COLORREF GetTextColor(HDC hdc);
int GetBkMode(HDC hdc);
int GetROP2(HDC hdc);
int GetPolyFillMode(HDC hdc);
int GetMapMode(HDC hdc);
int GetStretchBltMode(HDC hdc);
int GetGraphicsMode(HDC hdc);
BOOL GetCurrentPositionEx(HDC hdc, POINT* lppt);
BOOL GetViewportOrgEx(HDC hdc, POINT* lppoint);
BOOL GetWindowOrgEx(HDC hdc, POINT* lppoint);
BOOL GetViewportExtEx(HDC hdc, SIZE* lpsize);
BOOL GetWindowExtEx(HDC hdc, SIZE* lpsize);
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL DPtoLP(HDC hdc, POINT* lppt, int c);
// The origin of pattern brushes, in device pixels.
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL GetBrushOrgEx(HDC hdc, POINT* lppt);
// Extra space after each character, in logical units.
int SetTextCharacterExtra(HDC hdc, int extra);
int GetTextCharacterExtra(HDC hdc);
// The object of a kind (OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_PAL)
// selected into the DC.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
