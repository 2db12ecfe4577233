// The model default of an item in the terms the item table needs, and the
// text copies that defaults, providers and forms hand out. Every text handed
// out comes from the library's allocator, as model query texts do, so that
// one release serves both.
#pragma once

#include "model/defaults.h"
#include "model/items.h"
#include "win/base.h"

struct MODELDB;

// The model default of an item (GetItemModelDefault): DEFAULT_OK,
// DEFAULT_NONE when the model does not describe it, DEFAULT_FAILED
// otherwise; the size is the value's size by type. Text defaults are new
// allocations (FreeModelText).
int ModelDefault(MODELDB* model, ITEMID item, WORD* type, LONG* size, ITEMVALUE* value);

// A new copy of at most max_chars characters of a text (null for no text
// gives an empty one), or null when memory runs out.
WCHAR* CopyText(LPCWSTR text, size_t max_chars);
// Releases a text of CopyText or of a model query.
void FreeModelText(const WCHAR* text);
