// Building, caching, locking and freeing the option lists of the items.

#include "model/option_lists.h"

#include <cstring>

#include "kernel/global_memory.h"
#include "kernel/last_error.h"
#include "win/errors.h"
#include "model/model_query.h"
#include "win/memory.h"

namespace {

// Set by SetConstraintHooks. While it is null, no constraint states are made, DestroyState only
// clears pointers, and evaluation reports CONSTRAINT_EVAL_OK.
const CONSTRAINTHOOKS* g_hooks = nullptr;

// The text must not be null; CopyText checks that first.
size_t TextLength(LPCWSTR text) {
  size_t n = 0;
  while (text[n] != u'\0') ++n;
  return n;
}

// A moveable block holding a copy of text, locked; false on failure.
bool CopyText(LPCWSTR text, HGLOBAL* handle, LPWSTR* pointer) {
  *handle = nullptr;
  *pointer = nullptr;
  // A null text succeeds with both outputs null, so a text-less part has no block and later frees
  // and locks skip it.
  if (text == nullptr) return true;
  size_t n = TextLength(text);
  // n + 1 characters, so the copy keeps its terminator.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (n + 1) * sizeof(WCHAR));
  if (h == nullptr) return false;
  auto* p = static_cast<LPWSTR>(GlobalLock(h));
  if (p == nullptr) {
    GlobalFree(h);
    return false;
  }
  std::memcpy(p, text, (n + 1) * sizeof(WCHAR));
  *handle = h;
  *pointer = p;
  return true;
}

// Unlocks and frees a block; false when either fails. A block that is not
// locked (its pointer already cleared) is only freed.
bool FreeBlock(HGLOBAL* handle, void* pointer) {
  // GlobalUnlock returns FALSE both when the lock count reaches zero and on error; only a last
  // error other than NO_ERROR counts as failure. The handle is cleared but the pointer is not, so
  // callers clear their own pointers afterwards.
  if (*handle == nullptr) return true;
  bool ok = true;
  if (pointer != nullptr && GlobalUnlock(*handle) == FALSE && GetLastError() != NO_ERROR) ok = false;
  if (GlobalFree(*handle) != nullptr) ok = false;
  *handle = nullptr;
  return ok;
}

// A null pointer marks a block already unlocked, so it is not unlocked twice.
bool UnlockBlock(HGLOBAL handle, void* pointer) {
  if (handle == nullptr || pointer == nullptr) return true;
  return GlobalUnlock(handle) != FALSE || GetLastError() == NO_ERROR;
}

// A null handle means no block and counts as success. A non-null pointer means the block is
// already locked, so its lock count is raised at most once between unlocks.
template <typename T>
bool LockBlock(HGLOBAL handle, T** pointer) {
  if (handle == nullptr) return true;
  if (*pointer != nullptr) return true;
  *pointer = static_cast<T*>(GlobalLock(handle));
  return *pointer != nullptr;
}

// The pointer is cleared even without hooks, so a state is never destroyed twice.
void DestroyState(void** state) {
  if (*state != nullptr && g_hooks != nullptr) g_hooks->destroy(*state);
  *state = nullptr;
}

// The list's header: kind, count and display text.
bool BuildOptionListHeader(MODELDB* model, const ITEMENTRY* row, HMODULE resources,
                           OPTIONLIST* list) {
  // Rows with a description take kind and count from their provider through a zeroed frame. This
  // path copies no list text, so textHandle stays zero from GMEM_ZEROINIT.
  const PROVIDERDESC* desc = row->desc;
  if (desc != nullptr) {
    if (desc->provider == nullptr) return false;  // no row carries a fixed list description
    PROVIDERFRAME frame{};
    frame.resources = resources;
    if (!desc->provider(row, model, PROVIDER_LISTKIND, row->id, &frame)) return false;
    if (frame.listCount > OPTIONLIST_MAX_ENTRIES) return false;
    list->kind = frame.listKind;
    list->count = frame.listCount;
    return true;
  }
  BYTE kind = 0;
  WORD count = 0;
  const WCHAR* text = nullptr;
  MODELREC* record = nullptr;
  // The feature record owns the text. CopyText runs before FreeFeatureRecord, so the list keeps
  // its own copy.
  if (!ReadFeatureRecord(model, row->id, &kind, &count, &text, &record)) return false;
  list->kind = kind;
  list->count = count;
  // On failure, kind and count are already stored; the caller frees the partial list.
  bool ok = count <= OPTIONLIST_MAX_ENTRIES && CopyText(text, &list->textHandle, &list->text);
  FreeFeatureRecord(&record);
  return ok;
}

// Keeps value and text of one entry as owned copies.
bool StoreEntry(OPTIONENTRY* entry, WORD type, const ITEMVALUE& value, LPCWSTR text) {
  // A wide-text value gets its own block holding a copy, and a null text is stored as an empty
  // one. So every ITEMTYPE_WTEXT entry has a value block, and its psz points into it while locked.
  // Other types are copied as they are.
  entry->type = type;
  if (type == ITEMTYPE_WTEXT) {
    LPWSTR copy = nullptr;
    if (!CopyText(value.psz != nullptr ? value.psz : u"", &entry->valueHandle, &copy)) return false;
    entry->value = ItemText(copy);
  } else {
    entry->value = value;
  }
  return CopyText(text, &entry->textHandle, &entry->text);
}

bool BuildOptionEntries(MODELDB* model, const ITEMENTRY* row, HMODULE resources,
                        OPTIONLIST* list) {
  // An empty list has no entries block, and entries stays null.
  if (list->count == 0) return true;
  // Zeroed, so entries not yet filled have null handles and pointers when a failure hands the list
  // to FreeList.
  list->entriesHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                    sizeof(OPTIONENTRY) * list->count);
  if (list->entriesHandle == nullptr) return false;
  if (!LockBlock(list->entriesHandle, &list->entries)) return false;
  for (WORD n = 0; n < list->count; ++n) {
    OPTIONENTRY* entry = &list->entries[n];
    if (row->desc != nullptr) {
      // The provider's text may sit in the frame's buffer: it is copied
      // before the frame goes.
      PROVIDERFRAME frame{};
      frame.resources = resources;
      // The frame counts entries from 0, while ReadFeatureOptionValue below takes n + 1. For
      // example, entry 0 is option 1.
      frame.entry = n;
      if (!row->desc->provider(row, model, PROVIDER_ENTRY, row->id, &frame)) return false;
      if (!StoreEntry(entry, frame.entryType, frame.entryValue, frame.entryText)) return false;
    } else {
      LPWSTR text = nullptr;
      ITEMVALUE value{};
      WORD type = 0;
      int error = 0;
      if (!ReadFeatureOptionValue(model, row->id, static_cast<WORD>(n + 1), &text, &value, &type,
                                  &error))
        return false;
      bool ok = StoreEntry(entry, type, value, text);
      // The pair is freed whether or not storing succeeded, since StoreEntry keeps copies.
      FreeOptionPair(text, value, type);
      if (!ok) return false;
    }
  }
  return true;
}

}  // namespace

// The table itself is kept, not a copy, so it must stay valid while lists use it.
void SetConstraintHooks(const CONSTRAINTHOOKS* hooks) { g_hooks = hooks; }

// Locks the entries block if needed to reach the entries. It then destroys each entry's state and
// frees its value and text blocks, and finally frees the entries block. It keeps going after a
// failure and reports it in the result.
BOOL FreeOptionEntries(OPTIONLIST* list) {
  if (list == nullptr) return FALSE;
  bool ok = true;
  if (list->entriesHandle != nullptr) {
    if (!LockBlock(list->entriesHandle, &list->entries)) {
      ok = false;
    } else {
      for (WORD n = 0; n < list->count; ++n) {
        OPTIONENTRY* e = &list->entries[n];
        DestroyState(&e->constraint);
        // Only wide-text values point into a block. For those, a null psz means the block is
        // unlocked, so FreeBlock frees it without unlocking.
        void* valuePointer = e->type == ITEMTYPE_WTEXT ? const_cast<LPWSTR>(e->value.psz) : nullptr;
        ok &= FreeBlock(&e->valueHandle, valuePointer);
        ok &= FreeBlock(&e->textHandle, e->text);
        e->text = nullptr;
        e->value = ITEMVALUE{};
      }
    }
    // If locking failed, entries is null and the block is only freed.
    ok &= FreeBlock(&list->entriesHandle, list->entries);
  }
  list->entries = nullptr;
  return ok;
}

namespace {

bool FreeList(HGLOBAL* handle, OPTIONLIST* list) {
  // An unlocked list is locked to reach its parts; parts whose pointers were
  // cleared by an unlock are freed without unlocking.
  if (list == nullptr && *handle != nullptr) list = static_cast<OPTIONLIST*>(GlobalLock(*handle));
  // True when there was neither list nor handle. A lock that fails leaves the block in place and
  // reports false.
  if (list == nullptr) return *handle == nullptr;
  DestroyState(&list->constraint);
  bool ok = FreeOptionEntries(list) != FALSE;
  ok &= FreeBlock(&list->textHandle, list->text);
  list->text = nullptr;
  // The list's own block goes last, since its parts are reached through it.
  ok &= FreeBlock(handle, list);
  return ok;
}

}  // namespace

// Only rows whose list was built have a handle. A non-null row->list means the list is already
// locked. row->list is set before the parts are locked, so parts locked before a failure stay
// reachable for UnlockItemOptionList.
OPTIONLIST* LockItemOptionList(ITEMID item) {
  ITEMENTRY* row = FindItemEntry(item);
  if (row == nullptr || row->listHandle == nullptr) return nullptr;
  auto* list = static_cast<OPTIONLIST*>(row->list);
  if (list == nullptr) {
    list = static_cast<OPTIONLIST*>(GlobalLock(row->listHandle));
    if (list == nullptr) return nullptr;
    row->list = list;
  }
  if (!LockBlock(list->textHandle, &list->text) || !LockBlock(list->entriesHandle, &list->entries))
    return nullptr;
  for (WORD n = 0; list->entries != nullptr && n < list->count; ++n) {
    OPTIONENTRY* e = &list->entries[n];
    if (!LockBlock(e->textHandle, &e->text)) return nullptr;
    // A null psz on a wide-text value marks its block as unlocked.
    if (e->type == ITEMTYPE_WTEXT && e->valueHandle != nullptr && e->value.psz == nullptr) {
      e->value.psz = static_cast<LPCWSTR>(GlobalLock(e->valueHandle));
      if (e->value.psz == nullptr) return nullptr;
    }
  }
  return list;
}

// An unknown item gives FALSE, and a row with no locked list gives TRUE. Entries are unlocked
// before the entries block they live in. Every pointer is cleared so LockItemOptionList knows to
// lock again.
BOOL UnlockItemOptionList(ITEMID item) {
  ITEMENTRY* row = FindItemEntry(item);
  if (row == nullptr || row->list == nullptr) return row != nullptr;
  auto* list = static_cast<OPTIONLIST*>(row->list);
  bool ok = true;
  for (WORD n = 0; list->entries != nullptr && n < list->count; ++n) {
    OPTIONENTRY* e = &list->entries[n];
    ok &= UnlockBlock(e->textHandle, e->text);
    e->text = nullptr;
    if (e->type == ITEMTYPE_WTEXT) {
      ok &= UnlockBlock(e->valueHandle, const_cast<LPWSTR>(e->value.psz));
      e->value.psz = nullptr;
    }
  }
  ok &= UnlockBlock(list->entriesHandle, list->entries);
  list->entries = nullptr;
  ok &= UnlockBlock(list->textHandle, list->text);
  list->text = nullptr;
  ok &= UnlockBlock(row->listHandle, list);
  row->list = nullptr;
  return ok;
}

// Gives the locked list or null, without locking it.
OPTIONLIST* PeekItemOptionList(ITEMID item) {
  ITEMENTRY* row = FindItemEntry(item);
  return row != nullptr ? static_cast<OPTIONLIST*>(row->list) : nullptr;
}

// Builds a list that is not attached to the row and returns it locked, with its handle. The caller
// frees it with FreeBuiltOptionList. A partial list is freed on failure.
OPTIONLIST* BuildItemOptionList(MODELDB* model, ITEMID item, HMODULE resources, HGLOBAL* handle) {
  *handle = nullptr;
  ITEMENTRY* row = FindItemEntry(item);
  if (row == nullptr) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(OPTIONLIST));
  if (block == nullptr) return nullptr;
  auto* list = static_cast<OPTIONLIST*>(GlobalLock(block));
  if (list == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  if (!BuildOptionListHeader(model, row, resources, list) ||
      !BuildOptionEntries(model, row, resources, list)) {
    FreeList(&block, list);
    return nullptr;
  }
  *handle = block;
  return list;
}

// The handle is taken by value, so only this copy is cleared.
BOOL FreeBuiltOptionList(HGLOBAL handle, OPTIONLIST* list) {
  return FreeList(&handle, list) ? TRUE : FALSE;
}

// A list already built is locked and returned without rebuilding, so model and resources are then
// unused. A new list is attached to the row and returned locked.
OPTIONLIST* GetItemOptionList(MODELDB* model, ITEMID item, HMODULE resources) {
  ITEMENTRY* row = FindItemEntry(item);
  if (row == nullptr) return nullptr;
  if (row->listHandle != nullptr) return LockItemOptionList(item);
  HGLOBAL handle = nullptr;
  OPTIONLIST* list = BuildItemOptionList(model, item, resources, &handle);
  if (list == nullptr) return nullptr;
  row->listHandle = handle;
  row->list = list;
  return list;
}

BOOL FreeItemOptionList(ITEMID item) {
  ITEMENTRY* row = FindItemEntry(item);
  if (row == nullptr) return FALSE;
  // The row is cleared even if a free failed.
  bool ok = FreeList(&row->listHandle, static_cast<OPTIONLIST*>(row->list));
  row->listHandle = nullptr;
  row->list = nullptr;
  return ok;
}

// When no list was built, LockItemOptionList and PeekItemOptionList both give null and the row has
// no handle, so the result is TRUE. A handle whose list cannot be locked gives FALSE.
BOOL FreeItemOptionListLocked(ITEMID item) {
  if (LockItemOptionList(item) == nullptr && PeekItemOptionList(item) == nullptr) {
    ITEMENTRY* row = FindItemEntry(item);
    if (row == nullptr || row->listHandle != nullptr) return FALSE;
    return TRUE;
  }
  return FreeItemOptionList(item);
}

// Walks the whole item table and frees each built list. It continues past failures.
BOOL FreeAllOptionLists() {
  bool ok = true;
  ITEMENTRY* rows = ItemEntries();
  for (int i = 0; i < ITEMENTRY_COUNT; ++i) {
    if (rows[i].listHandle != nullptr) ok &= FreeItemOptionList(rows[i].id) != FALSE;
  }
  return ok;
}

WORD GetOptionListKind(const OPTIONLIST* list) { return list != nullptr ? list->kind : 0; }
WORD GetOptionCount(const OPTIONLIST* list) { return list != nullptr ? list->count : 0; }
OPTIONENTRY* GetOptionEntries(const OPTIONLIST* list) {
  return list != nullptr ? list->entries : nullptr;
}
// n counts from 0. The result is null when the list is unlocked (entries is null) or n is out of
// range.
OPTIONENTRY* GetOptionEntry(const OPTIONLIST* list, WORD n) {
  if (list == nullptr || list->entries == nullptr || n >= list->count) return nullptr;
  return &list->entries[n];
}
ITEMVALUE* GetOptionValue(const OPTIONLIST* list, WORD n) {
  OPTIONENTRY* e = GetOptionEntry(list, n);
  return e != nullptr ? &e->value : nullptr;
}
void* GetOptionConstraintState(const OPTIONLIST* list, WORD n) {
  OPTIONENTRY* e = GetOptionEntry(list, n);
  return e != nullptr ? e->constraint : nullptr;
}
LPCWSTR GetOptionText(const OPTIONLIST* list, WORD n) {
  OPTIONENTRY* e = GetOptionEntry(list, n);
  return e != nullptr ? e->text : nullptr;
}
// The new copy is made before the old block is freed, so a failed copy leaves the entry as it was.
// A null text leaves the entry with no text.
BOOL SetOptionText(OPTIONLIST* list, WORD n, LPCWSTR text) {
  OPTIONENTRY* e = GetOptionEntry(list, n);
  if (e == nullptr) return FALSE;
  HGLOBAL handle = nullptr;
  LPWSTR copy = nullptr;
  if (!CopyText(text, &handle, &copy)) return FALSE;
  FreeBlock(&e->textHandle, e->text);
  e->textHandle = handle;
  e->text = copy;
  return TRUE;
}

namespace {
// Reads the CONSTRAINTSTATEHEAD at the start of a state made by the hooks. It is FALSE when no
// state is attached.
BOOL ReadStateHead(void* state, WORD* type, const void** value) {
  if (state == nullptr || type == nullptr || value == nullptr) return FALSE;
  const auto* head = static_cast<const CONSTRAINTSTATEHEAD*>(state);
  *type = head->valueType;
  *value = head->value;
  return TRUE;
}
}  // namespace

BOOL GetOptionValueAt(const OPTIONLIST* list, WORD n, WORD* type, const void** value) {
  return ReadStateHead(GetOptionConstraintState(list, n), type, value);
}
BOOL GetListDefaultValue(const OPTIONLIST* list, WORD* type, const void** value) {
  return ReadStateHead(list != nullptr ? list->constraint : nullptr, type, value);
}

// Without hooks it gives TRUE and makes no states. Old states are detached first, so a repeated
// attach does not keep them. The list's own state is created with -1 and each entry's with its
// number, through list->entries, so the list is used locked.
BOOL AttachListConstraintStates(OPTIONLIST* list) {
  if (list == nullptr) return FALSE;
  if (g_hooks == nullptr) return TRUE;
  DetachListConstraintStates(list);
  list->constraint = g_hooks->create(list, -1);
  bool ok = list->constraint != nullptr;
  for (WORD n = 0; ok && n < list->count; ++n) {
    list->entries[n].constraint = g_hooks->create(list, n);
    ok = list->entries[n].constraint != nullptr;
  }
  // All or none: on any failure, the states already made are destroyed.
  if (!ok) DetachListConstraintStates(list);
  return ok;
}

void DetachListConstraintStates(OPTIONLIST* list) {
  if (list == nullptr) return;
  DestroyState(&list->constraint);
  // Entry states are reached only while the list is locked.
  for (WORD n = 0; list->entries != nullptr && n < list->count; ++n)
    DestroyState(&list->entries[n].constraint);
}

// Only a locked list can be attached, since PeekItemOptionList does not lock.
BOOL AttachConstraintStates(ITEMID item) {
  OPTIONLIST* list = PeekItemOptionList(item);
  return list != nullptr ? AttachListConstraintStates(list) : FALSE;
}

void DetachConstraintStates(ITEMID item) { DetachListConstraintStates(PeekItemOptionList(item)); }

int EvaluateOptionEntry(MODELDB* model, ITEMID item, OPTIONLIST* list, WORD entry,
                        DRVDEVMODE* pdm, PRINTERDATA* ppd) {
  // Without hooks or an evaluate function, every entry counts as allowed.
  if (g_hooks == nullptr || g_hooks->evaluate == nullptr) return CONSTRAINT_EVAL_OK;
  return g_hooks->evaluate(model, item, list, entry, pdm, ppd);
}
