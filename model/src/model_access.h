// The model questions that defaults, merge and forms ask, in the terms they
// need, over the model queries. Texts handed out are new allocations freed
// with FreeModelText.
#pragma once

#include "model/defaults.h"
#include "model/items.h"
#include "win/base.h"

struct MODELDB;

// The model default of an item: DEFAULT_OK, DEFAULT_NONE when the model
// does not describe it, DEFAULT_FAILED otherwise. Text defaults are new
// allocations (FreeModelText).
int ModelDefault(MODELDB* model, ITEMID item, WORD* type, LONG* size, ITEMVALUE* value);

// Width and length (0.1 mm) of the default paper of item 8.
bool ModelDefaultPaperSize(MODELDB* model, WORD* width, WORD* length);
WCHAR* ModelDefaultPaperName(MODELDB* model);
WCHAR* ModelName(MODELDB* model);
WCHAR* ModelString(MODELDB* model, WORD id);
// -1 (no kind), 1 monochrome, 2 colour.
int ModelColourKind(MODELDB* model);
// The extended-fields byte, or -1.
int ModelExtendedFieldsByte(MODELDB* model);
WORD ModelMaxCopies(MODELDB* model);
bool ModelHasOption(MODELDB* model, ITEMID item, const ITEMVALUE& value);
// The option-list kind of the item's feature, or 0 when the model has none.
int ModelListKind(MODELDB* model, ITEMID item);
// The text of option n (1-based) of the item's feature.
WCHAR* ModelOptionText(MODELDB* model, ITEMID item, WORD n);
// Option n (1-based) of item 8: its text and the identifier of the paper
// record it refers to; false past the last option.
bool ModelPaperOption(MODELDB* model, WORD n, WCHAR** text, WORD* paper);
// The first option of item 8 whose paper has that size (mode 2) or that
// record identifier (mode 1): its name and value.
bool ModelFindPaper(MODELDB* model, int mode, WORD paper, WORD width, WORD length, WCHAR** name,
                    SHORT* value);
// The 9 ANSI characters of the form-name prefix, NUL-terminated.
bool ModelFormPrefix(MODELDB* model, char prefix[10]);
// A key that tells loaded models apart.
unsigned long long ModelKey(MODELDB* model);

void FreeModelText(WCHAR* text);
WCHAR* CopyText(LPCWSTR text, size_t max_chars);

// The running system's kind (GetOsKind), or 0 when it cannot be read.
int RunningOsKind();

// The model of a printer's driver (its data file), or null; CloseModel
// releases it.
MODELDB* OpenModelForPrinter(HANDLE hPrinter);
void CloseModel(MODELDB* model);
