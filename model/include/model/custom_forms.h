// Paper sizes and spooler forms: the five custom paper sizes, kept as
// spooler forms under a driver-specific name prefix and shown without it,
// and the rules that keep the paper items (code 8, form name 19, length 9,
// width 10) consistent with each other and with the spooler's forms. A
// paper code is the 1-based position of a form in the spooler's list.
#pragma once

#include "model/items.h"
#include "win/base.h"
#include "win/winspool.h"

struct MODELDB;

inline constexpr int CUSTOM_SIZE_FIRST_PAPER = 262;  // custom size n is paper 261 + n
inline constexpr int CUSTOM_SIZE_NAME_CHARS = 64;
inline constexpr int FORM_PREFIX_CHARS = 10;  // with the NUL

int GetCustomSizeCount();
// The display name of custom size n (1-5), refreshed for a new model; null
// for any other n. The text is process-wide and stays valid until the next
// refresh.
LPCWSTR GetCustomSizeName(MODELDB* model, int n);
void RefreshCustomSizeNames(MODELDB* model);
// True when the name is one of the five custom-size names (without prefix).
bool IsCustomSizeName(MODELDB* model, LPCWSTR name);

// The sizes custom size n (1-5) starts with, in 0.1 mm. As a printer is
// installed: the first 320.0 x 450.0 mm, the others ISO A4.
SIZEL InstalledCustomSize(int n);
// As the custom size dialog's defaults make it: the first 320.0 x 450.0 mm,
// the others the imageable size of the model's default paper (A4 when the
// model gives no default paper); every size A4 when the model does not give
// that paper's dimensions.
SIZEL DefaultCustomSize(MODELDB* model, int n);

BOOL MakeFormPrefix(MODELDB* model, WCHAR prefix[FORM_PREFIX_CHARS]);

BOOL AddDriverForm(HANDLE hPrinter, DWORD level, const FORM_INFO_1W* form, MODELDB* model);
BOOL SetDriverForm(HANDLE hPrinter, LPCWSTR formName, DWORD level, const FORM_INFO_1W* form,
                   MODELDB* model);
BOOL GetDriverForm(HANDLE hPrinter, LPCWSTR formName, DWORD level, BYTE* form, DWORD size,
                   DWORD* needed, MODELDB* model);
BOOL DeleteDriverForm(HANDLE hPrinter, LPCWSTR formName, MODELDB* model);
BOOL EnumDriverForms(HANDLE hPrinter, DWORD level, BYTE* forms, DWORD size, DWORD* needed,
                     DWORD* count, MODELDB* model);
// EnumDriverForms level 1 into a new block freed with FreeDriverForms.
BOOL EnumFormsAlloc(HANDLE hPrinter, FORM_INFO_1W** forms, DWORD* size, DWORD* count,
                    MODELDB* model);
void FreeDriverForms(FORM_INFO_1W* forms);

// A copy of the name of form n (1-based) in *name (free with FreeModelMemory
// style: FreeFormName); n on success, else 0.
DWORD GetFormNameByIndex(HANDLE hPrinter, DWORD n, WCHAR** name, MODELDB* model);
void FreeFormName(WCHAR* name);

// A paper as the paper items describe it.
struct PAPERMATCH {
  SHORT paper;   // item 8: a form position or a custom size 262-266
  SHORT width;   // 0.1 mm
  SHORT length;  // 0.1 mm
  WCHAR* name;   // owned copy, or null
};
void FreePaperMatch(PAPERMATCH* match);

// The custom size whose paper identifier is `paper`, with its name, width
// and length from the printer data.
BOOL MatchPaperToForm(SHORT paper, const PRINTERDATA* ppd, PAPERMATCH* match);

inline constexpr int FORM_BY_NAME = 1;
inline constexpr int FORM_BY_SIZE = 2;
inline constexpr int FORM_BY_CODE = 4;
BOOL FindFormForPaper(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, HANDLE hPrinter,
                      int mode, const PAPERMATCH* key, PAPERMATCH* match);

BOOL UpdatePaperItems(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, HANDLE hPrinter,
                      DWORD sourceFields);
BOOL ResolvePaperSize(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, HANDLE hPrinter);
