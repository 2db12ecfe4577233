// The control framework: per-sheet binding state over the constant control
// tables, the dispatcher, the constraint pass and the refresh after a change.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "commctrl/prsht.h"
#include "constraints/constraint_engine.h"
#include "controls/controls.h"
#include "gdi/dc_draw.h"
#include "kernel/global_memory.h"
#include "sheets/sheet_session.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user/winuser.h"

// ---- Per-sheet state -------------------------------------------------------

namespace {

// Keeps one built option list per item together with the memory handle it lives in. Once a build
// fails, failed stops SheetOptionList from trying again until RebuildSheetOptionList clears it.
struct OWNEDLIST {
  ITEMID item = 0;
  HGLOBAL handle = nullptr;
  OPTIONLIST* list = nullptr;
  bool failed = false;  // tried and could not be built: not tried again
};

// Holds one dialog's rows bound for this sheet. Every row's bindings pointer points into the
// single bindings vector, so that vector must keep its size after binding: growing it would leave
// those pointers dangling.
struct DIALOGSTATE {
  bool bound = false;
  const DIALOGDESC* desc = nullptr;
  std::vector<CONTROLROW> rows;
  std::vector<ITEMBINDING> bindings;
};

}  // namespace

// Holds one sheet's control state. It is made by CreateSheetControls and released by
// FreeSheetControls, and every accessor reaches it through the page's SHEETCONTEXT.
struct SHEETCONTROLS {
  DIALOGSTATE dialogs[DIALOG_COUNT];
  // The pictures of list lines: icons 252 and 253, bitmaps 224 and 223.
  HANDLE images[4]{};
  // The watermark preview's cursors while the watermark page lives.
  HCURSOR cursors[2]{};
  // Bindings keep OPTIONLIST pointers and never pointers to these entries, so a push_back that
  // reallocates the vector leaves them valid.
  std::vector<OWNEDLIST> lists;  // one per item the sheet's tables bind
  BOOL snapshotDone = FALSE;
  // GetWorkingSettings reads this again from item 275 on every call; IllustrationColourMode only
  // returns the cached value.
  DWORD colourMode = 0;
  // The colour items kept while the job type is fax.
  bool faxPeriod = false;
  // The values that are written back to kFaxKept when a fax period ends, each with its item type.
  // GetWorkingSettings captures them outside fax, or SetFaxReserve sets them one at a time.
  bool reserveSet = false;
  ITEMVALUE reserve[3]{};
  WORD reserveType[3]{};
};

namespace {
// Index n here matches reserve[n] and reserveType[n]. The first item is the same item as
// kColourMode.
constexpr ITEMID kFaxKept[3] = {275, 333, 277};

// Clears each slot after destroying its cursor, so a reload followed by FreeSheetControls never
// destroys the same cursor twice.
void ReleaseWatermarkCursors(SHEETCONTROLS* s) {
  for (HCURSOR& c : s->cursors) {
    if (c != nullptr) DestroyCursor(c);
    c = nullptr;
  }
}

// Treats slots 0 and 1 as icons and slots 2 and 3 as bitmaps, so each is released the way it was
// loaded.
void ReleaseImages(SHEETCONTROLS* s) {
  for (int i = 0; i < 4; ++i) {
    if (s->images[i] == nullptr) continue;
    if (i < 2) DestroyIcon(static_cast<HICON>(s->images[i]));
    else DeleteObject(s->images[i]);
    s->images[i] = nullptr;
  }
}
}  // namespace

// Returns null when allocation fails; the accessors below all check for a null controls pointer.
SHEETCONTROLS* CreateSheetControls() { return new (std::nothrow) SHEETCONTROLS(); }

// Order matters here. Bound rows receive UM_SHEETEND while their bindings' lists still exist, and
// only then are constraint states detached and the lists, images and cursors freed.
void FreeSheetControls(SHEETCONTROLS* controls) {
  if (controls == nullptr) return;
  for (DIALOGSTATE& d : controls->dialogs) {
    if (!d.bound) continue;
    // With a null call, ReachesRow lets every row through, so every row of every bound dialog sees
    // the end message.
    DispatchControlMessage(nullptr, UM_SHEETEND, 0, 0, d.rows.data(), static_cast<int>(d.rows.size()), 0);
    d.bound = false;
  }
  for (OWNEDLIST& owned : controls->lists) {
    if (owned.list == nullptr) continue;
    DetachListConstraintStates(owned.list);
    FreeBuiltOptionList(owned.handle, owned.list);
  }
  ReleaseImages(controls);
  ReleaseWatermarkCursors(controls);
  delete controls;
}

// Releases any earlier pair first, so entering the page again does not leak cursors. A cursor that
// fails to load leaves its slot null.
void LoadWatermarkCursors(HWND window) {
  SHEETCONTEXT* c = PageContext(window);
  if (c == nullptr || c->controls == nullptr) return;
  ReleaseWatermarkCursors(c->controls);
  c->controls->cursors[0] = LoadCursorW(PageModule(window), MAKEINTRESOURCEW(11920));
  c->controls->cursors[1] = LoadCursorW(PageModule(window), MAKEINTRESOURCEW(11921));
}

void FreeWatermarkCursors(HWND window) {
  SHEETCONTEXT* c = PageContext(window);
  if (c != nullptr && c->controls != nullptr) ReleaseWatermarkCursors(c->controls);
}

// Any n other than 0 or 1, or a sheet without controls, gives null.
HCURSOR WatermarkCursor(HWND window, int n) {
  SHEETCONTEXT* c = PageContext(window);
  return c != nullptr && c->controls != nullptr && (n == 0 || n == 1) ? c->controls->cursors[n] : nullptr;
}

// Stores a value to be restored into kFaxKept[n] when the fax period ends, using the item's own
// type, or U32 when the item is unknown. A 16-bit item keeps only the low word: 70000 becomes
// 4464. It also sets reserveSet, so the value is written back even if nothing was captured.
void SetFaxReserve(HWND window, int n, DWORD value) {
  SHEETCONTEXT* c = PageContext(window);
  if (c == nullptr || c->controls == nullptr || n < 0 || n > 2) return;
  SHEETCONTROLS* s = c->controls;
  const ITEMDEF* def = LookupItem(kFaxKept[n]);
  s->reserveType[n] = def != nullptr ? def->type : ITEMTYPE_U32;
  s->reserve[n] = ItemDword(0);
  if (s->reserveType[n] == ITEMTYPE_I16 || s->reserveType[n] == ITEMTYPE_U16) s->reserve[n].w = static_cast<WORD>(value);
  else s->reserve[n].dw = value;
  s->reserveSet = true;
}

// Loads the four pictures lazily; which must be 0 to 3.
HANDLE SheetImage(HWND window, int which) {
  SHEETCONTEXT* c = PageContext(window);
  if (c == nullptr || c->controls == nullptr || which < 0 || which > 3) return nullptr;
  SHEETCONTROLS* s = c->controls;
  // If a resource cannot be loaded, its slot stays null, and every later request for it releases
  // and reloads all four again.
  if (s->images[which] == nullptr) {
    // One missing picture loads the four again.
    ReleaseImages(s);
    HMODULE module = PageModule(window);
    s->images[IMAGE_ICON_OFF] = LoadIconW(module, MAKEINTRESOURCEW(252));
    s->images[IMAGE_ICON_ON] = LoadIconW(module, MAKEINTRESOURCEW(253));
    s->images[IMAGE_BITMAP_REFUSED] = LoadBitmapW(module, MAKEINTRESOURCEW(224));
    s->images[IMAGE_BITMAP_ASKS] = LoadBitmapW(module, MAKEINTRESOURCEW(223));
  }
  return s->images[which];
}

// The page's DWLP_USER slot holds the sheet context; a null window gives null.
SHEETCONTEXT* PageContext(HWND window) {
  return window != nullptr ? reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(window, DWLP_USER)) : nullptr;
}

UISTATE* PageUiState(HWND window) {
  SHEETCONTEXT* c = PageContext(window);
  return c != nullptr ? c->ui : nullptr;
}

MODELDB* PageModel(HWND window) {
  UISTATE* ui = PageUiState(window);
  return ui != nullptr ? ui->model : nullptr;
}

// Every page with a context gets the same shared resource library; only a page without a context
// gets null.
HMODULE PageModule(HWND window) { return PageContext(window) != nullptr ? ResourceLibrary() : nullptr; }

// The pointer stays valid only as long as the sheet's controls, which is until FreeSheetControls.
BOOL* SnapshotDoneFlag(HWND window) {
  SHEETCONTEXT* c = PageContext(window);
  return c != nullptr && c->controls != nullptr ? &c->controls->snapshotDone : nullptr;
}

// Finds or adds this item's entry and builds its list at most once per failure cycle. Dialogs that
// bind the same item therefore share one list.
OPTIONLIST* SheetOptionList(SHEETCONTEXT* context, ITEMID item) {
  if (context == nullptr || context->controls == nullptr || item == ITEM_NONE) return nullptr;
  std::vector<OWNEDLIST>& lists = context->controls->lists;
  auto found = std::find_if(lists.begin(), lists.end(), [item](const OWNEDLIST& o) { return o.item == item; });
  if (found == lists.end()) {
    // Only the item is set; the handle and list start null and failed starts false.
    lists.push_back(OWNEDLIST{item});
    found = lists.end() - 1;
  }
  OWNEDLIST& owned = *found;
  if (owned.list == nullptr && !owned.failed) {
    owned.list = BuildItemOptionList(context->ui->model, item, ResourceLibrary(), &owned.handle);
    // A list whose constraint states cannot be attached is freed at once and counted as a failed
    // build.
    if (owned.list != nullptr && !AttachListConstraintStates(owned.list)) {
      FreeBuiltOptionList(owned.handle, owned.list);
      owned.list = nullptr;
      owned.handle = nullptr;
    }
    owned.failed = owned.list == nullptr;
  }
  return owned.list;
}

// The count is zeroed first, so on any failure the caller sees zero rows as well as a null
// pointer.
CONTROLROW* DialogRows(SHEETCONTEXT* context, int dialog, int* count) {
  *count = 0;
  if (context == nullptr || context->controls == nullptr || dialog < 0 || dialog >= DIALOG_COUNT) return nullptr;
  DIALOGSTATE& d = context->controls->dialogs[dialog];
  if (!d.bound) return nullptr;
  *count = static_cast<int>(d.rows.size());
  return d.rows.data();
}

// Returns -1 for bad arguments, 0 when the dialog is already bound, and 1 when it is newly bound.
// Example: binding counts 2, 0 and 1 give a total of 3, so row 0 points at bindings[0], row 1 gets
// null, and row 2 points at bindings[2].
int BindDialogTable(SHEETCONTEXT* context, int dialog, const DIALOGDESC* desc) {
  if (context == nullptr || context->controls == nullptr || desc == nullptr || dialog < 0 || dialog >= DIALOG_COUNT)
    return -1;
  DIALOGSTATE& d = context->controls->dialogs[dialog];
  if (d.bound) return 0;
  size_t total = 0;
  for (int i = 0; i < desc->count; ++i) total += static_cast<size_t>(desc->table[i].bindingCount);
  d.rows.assign(static_cast<size_t>(desc->count), CONTROLROW{});
  d.bindings.assign(total, ITEMBINDING{});
  size_t next = 0;
  for (int i = 0; i < desc->count; ++i) {
    const CONTROLENTRY& e = desc->table[i];
    CONTROLROW& row = d.rows[static_cast<size_t>(i)];
    row.entry = &e;
    // No binding is current until UpdateCurrentBindings picks one.
    row.current = -1;
    row.bindingCount = e.bindingCount;
    row.bindings = e.bindingCount > 0 ? &d.bindings[next] : nullptr;
    for (int b = 0; b < e.bindingCount; ++b) {
      ITEMBINDING& binding = d.bindings[next++];
      binding.item = e.bindings[b].item;
      binding.phaseMask = e.bindings[b].phaseMask;
      // The option index stays -1 until UpdateCurrentBindings finds the value in a bool or fixed
      // list.
      binding.option = -1;
      binding.list = SheetOptionList(context, binding.item);
    }
  }
  d.desc = desc;
  d.bound = true;
  return 1;
}

// Binds the page's table from kDialogs on the first call. Later calls return 0, as do a bad dialog
// or a missing context.
int BindListsIfNeeded(PAGECALL* call) {
  if (call->dialog < 0 || call->dialog >= DIALOG_COUNT) return 0;
  SHEETCONTEXT* context = PageContext(call->window);
  if (context == nullptr || context->controls == nullptr) return 0;
  return BindDialogTable(context, call->dialog, kDialogs[call->dialog]);
}

// Frees the item's old list and clears failed so that a new build is attempted. It then points
// every binding of every dialog for that item at the result, which may be null.
OPTIONLIST* RebuildSheetOptionList(SHEETCONTEXT* context, ITEMID item) {
  if (context == nullptr || context->controls == nullptr) return nullptr;
  SHEETCONTROLS* s = context->controls;
  for (OWNEDLIST& owned : s->lists) {
    if (owned.item != item) continue;
    if (owned.list != nullptr) {
      DetachListConstraintStates(owned.list);
      FreeBuiltOptionList(owned.handle, owned.list);
    }
    owned.list = nullptr;
    owned.handle = nullptr;
    owned.failed = false;
  }
  OPTIONLIST* list = SheetOptionList(context, item);
  for (DIALOGSTATE& d : s->dialogs)
    for (ITEMBINDING& b : d.bindings)
      if (b.item == item) b.list = list;
  return list;
}

const DIALOGDESC* BoundDialogTable(SHEETCONTEXT* context, int dialog) {
  if (context == nullptr || context->controls == nullptr || dialog < 0 || dialog >= DIALOG_COUNT) return nullptr;
  const DIALOGSTATE& d = context->controls->dialogs[dialog];
  return d.bound ? d.desc : nullptr;
}

// The call is reset and its window, parent and dialog are filled even when FALSE is returned for a
// missing context.
BOOL InitPageCall(PAGECALL* call, HWND window, int dialog) {
  *call = PAGECALL{};
  call->window = window;
  call->parent = GetParent(window);
  call->dialog = dialog;
  SHEETCONTEXT* context = PageContext(window);
  if (context == nullptr) return FALSE;
  call->changesAllowed = context->ui->changesAllowed;
  call->pdm = context->pdm;
  call->ppd = context->ppd;
  return TRUE;
}

// ---- Dispatch -----------------------------------------------------------------

namespace {

// Any other message gives 0, so no hook's message classes can match it.
WORD MessageClass(UINT message) {
  if (message == UM_REFRESH) return HOOK_REFRESH;
  if (message == WM_NOTIFY) return HOOK_NOTIFY;
  return 0;
}

// Only the set-active and kill-active notifications map to a class; every other code gives 0.
WORD NotifyClass(LPARAM lParam) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr == nullptr) return 0;
  if (hdr->code == PSN_SETACTIVE) return HOOK_SETACTIVE;
  if (hdr->code == PSN_KILLACTIVE) return HOOK_KILLACTIVE;
  return 0;
}

// Walks a zero-terminated list; a null list counts as empty.
bool ListHas(const WORD* list, ITEMID item) {
  for (; list != nullptr && *list != 0; ++list)
    if (*list == item) return true;
  return false;
}

// The watermark page refreshes only the rows bound to a changed item.
bool ReachesRow(const PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, const CONTROLROW& row) {
  // Filtering applies only to a refresh on dialog 3 with a cause id and a changed list; everything
  // else reaches every row. The causing row is skipped, and an empty list reaches none. Example:
  // cause 1010 with changed {275, 0} skips row 1010 and reaches only rows bound to 275.
  if (call == nullptr || call->dialog != 3 || message != UM_REFRESH || wParam == 0 || lParam == 0) return true;
  const auto* changed = reinterpret_cast<const WORD*>(lParam);
  if (row.entry->id == static_cast<int>(wParam) || *changed == 0) return false;
  for (int b = 0; b < row.bindingCount; ++b)
    if (ListHas(changed, row.bindings[b].item)) return true;
  return false;
}

}  // namespace

// For each row that the message reaches, the row's hook runs first when its message class matches.
// When the hook has notify classes, it runs only for a matching WM_NOTIFY. A hook returning 0
// skips the handler. The last handler answer that differs from defaultAnswer wins: with default 0,
// answers 0, 5, 0 and 7 give 7.
LRESULT DispatchControlMessage(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam,
                               CONTROLROW* rows, int count, LRESULT defaultAnswer) {
  const WORD cls = MessageClass(message);
  LRESULT answer = defaultAnswer;
  for (int i = 0; rows != nullptr && i < count; ++i) {
    CONTROLROW* row = &rows[i];
    if (!ReachesRow(call, message, wParam, lParam, *row)) continue;
    CONTROLPROC handler = row->entry->handler != nullptr ? row->entry->handler : DefaultKindHandler(row->entry->kind);
    if (handler == nullptr) continue;
    const CONTROLHOOK* hook = row->entry->hook != nullptr ? row->entry->hook->hook : nullptr;
    // The entry's hook field holds a pointer to the CONTROLHOOK record that carries the function,
    // its classes and userData.
    if (hook != nullptr && hook->hook != nullptr && (hook->messageClasses & cls) != 0) {
      bool call_hook = hook->notifyClasses == 0 ||
                       (message == WM_NOTIFY && (NotifyClass(lParam) & hook->notifyClasses) != 0);
      if (call_hook && hook->hook(call, message, wParam, lParam, row, hook->userData) == 0) continue;
    }
    LRESULT r = handler(call, message, wParam, lParam, row);
    if (r != defaultAnswer) answer = r;
  }
  return answer;
}

// ---- Bindings ------------------------------------------------------------------

ITEMBINDING* GetBinding(CONTROLROW* row, int index) {
  // A current value of -1 or any out-of-range index gives null.
  if (row == nullptr || index < 0 || index >= row->bindingCount) return nullptr;
  return &row->bindings[index];
}

ITEMBINDING* CurrentBinding(CONTROLROW* row) { return row != nullptr ? GetBinding(row, row->current) : nullptr; }

OPTIONLIST* CurrentOptionList(CONTROLROW* row) {
  ITEMBINDING* b = CurrentBinding(row);
  return b != nullptr ? b->list : nullptr;
}

int CurrentOptionIndex(CONTROLROW* row) {
  ITEMBINDING* b = CurrentBinding(row);
  return b != nullptr ? b->option : -1;
}

void SetCurrentBinding(CONTROLROW* row, int index) {
  // An out-of-range index is ignored and leaves current unchanged.
  if (row != nullptr && index >= 0 && index < row->bindingCount) row->current = index;
}

CONTROLROW* FindControlRow(CONTROLROW* rows, int count, int id) {
  for (int i = 0; rows != nullptr && i < count; ++i)
    if (rows[i].entry->id == id) return &rows[i];
  return nullptr;
}

// Scans at most the smaller of count and the list's size, and returns the first entry whose type
// and value both match.
int FindOptionIndex(const OPTIONLIST* list, const ITEMVALUE* value, WORD type, int count) {
  if (list == nullptr || value == nullptr) return -1;
  int n = count < GetOptionCount(list) ? count : GetOptionCount(list);
  for (int i = 0; i < n; ++i) {
    const OPTIONENTRY* e = GetOptionEntry(list, static_cast<WORD>(i));
    if (e != nullptr && e->type == type && CompareItemValues(type, &e->value, value) == COMPARE_EQUAL) return i;
  }
  return -1;
}

const DIALOGDESC* DialogTable(int dialog) {
  return dialog >= 0 && dialog < DIALOG_COUNT ? kDialogs[dialog] : nullptr;
}

// Gives the mode of the list-level constraint result, or -1 when there is no list or no state.
int ListVerdict(const OPTIONLIST* list) {
  const auto* r = list != nullptr ? static_cast<const CONSTRAINTRESULT*>(list->constraint) : nullptr;
  return r != nullptr ? r->mode : -1;
}

int OptionVerdict(const OPTIONLIST* list, WORD n) {
  const auto* r = static_cast<const CONSTRAINTRESULT*>(GetOptionConstraintState(list, n));
  return r != nullptr ? r->mode : -1;
}

// Copies each bound item's type, size and value from the working settings; bindings with ITEM_NONE
// are skipped.
void ReadBindings(HWND window, CONTROLROW* rows, int count) {
  DRVDEVMODE* pdm = nullptr;
  PRINTERDATA* ppd = nullptr;
  if (!GetWorkingSettings(window, &pdm, &ppd)) return;
  for (int i = 0; rows != nullptr && i < count; ++i) {
    for (int b = 0; b < rows[i].bindingCount; ++b) {
      ITEMBINDING& binding = rows[i].bindings[b];
      if (binding.item == ITEM_NONE) continue;
      GetItemValue(binding.item, pdm, ppd, &binding.type, &binding.size, &binding.value);
    }
  }
}

// Picks as current the first binding whose list resolves silently, and drops a current binding
// whose list is missing or resolves otherwise. Example: verdicts WARN then SILENT with current -1
// give current 1.
void UpdateCurrentBindings(CONTROLROW* rows, int count) {
  for (int i = 0; rows != nullptr && i < count; ++i) {
    CONTROLROW& row = rows[i];
    for (int b = 0; b < row.bindingCount; ++b) {
      ITEMBINDING& binding = row.bindings[b];
      if (binding.list == nullptr) {
        if (row.current == b) row.current = -1;
        continue;
      }
      if (ListVerdict(binding.list) == RESOLVE_SILENT) {
        if (row.current < 0) row.current = b;
      } else if (row.current == b) {
        row.current = -1;
      }
      WORD kind = GetOptionListKind(binding.list);
      // Only bool and fixed lists get an option index; range and text lists keep their previous
      // one.
      if (kind == LISTKIND_BOOL || kind == LISTKIND_FIXED)
        binding.option = FindOptionIndex(binding.list, &binding.value, binding.type, GetOptionCount(binding.list));
    }
    // A row with a single binding always falls back to it, even when its list is missing or not
    // silent.
    if (row.bindingCount == 1 && row.current < 0) row.current = 0;
  }
}

// Phase 1 uses PHASE_SHOW and checks every option; any other phase uses PHASE_CHANGE and checks
// only the selected option. The first failure ends the pass with FALSE. Bindings without the phase
// bit are skipped.
BOOL ConstraintPass(HWND window, CONTROLROW*, CONTROLROW* rows, int count, int phase, const WORD* changed) {
  MODELDB* model = PageModel(window);
  DRVDEVMODE* pdm = nullptr;
  PRINTERDATA* ppd = nullptr;
  if (model == nullptr || !GetWorkingSettings(window, &pdm, &ppd)) return FALSE;
  const WORD bit = phase == 1 ? PHASE_SHOW : PHASE_CHANGE;
  for (int i = 0; rows != nullptr && i < count; ++i) {
    for (int b = 0; b < rows[i].bindingCount; ++b) {
      ITEMBINDING& binding = rows[i].bindings[b];
      OPTIONLIST* list = binding.list;
      if ((binding.phaseMask & bit) == 0 || list == nullptr) continue;
      auto* own = static_cast<CONSTRAINTRESULT*>(list->constraint);
      // The list-level check runs before any option check; a missing constraint state counts as a
      // failure.
      if (own == nullptr || CheckItemChange(PHASE_INTERACTIVE, model, pdm, ppd, changed, binding.item,
                                            binding.type, nullptr, own, nullptr) != CHECK_DONE)
        return FALSE;
      WORD kind = GetOptionListKind(list);
      if (kind == 0) return FALSE;
      // Range and text lists are judged only at list level.
      if (kind == LISTKIND_RANGE || kind == LISTKIND_TEXT) continue;
      auto check = [&](WORD n) {
        OPTIONENTRY* e = GetOptionEntry(list, n);
        auto* r = e != nullptr ? static_cast<CONSTRAINTRESULT*>(e->constraint) : nullptr;
        return r != nullptr && CheckItemChange(PHASE_INTERACTIVE, model, pdm, ppd, changed, binding.item, e->type,
                                               &e->value, r, nullptr) == CHECK_DONE;
      };
      if (phase == 1) {
        for (WORD n = 0; n < GetOptionCount(list); ++n)
          if (!check(n)) return FALSE;
      } else if (binding.option < 0 || !check(static_cast<WORD>(binding.option))) {
        return FALSE;
      }
    }
  }
  return TRUE;
}

// Rebuilds constraint states for the page's lists, conforms the settings to the model, sets or
// clears the pending warning, and then runs a full show pass. The states must be fresh before the
// pass reads them.
BOOL RecheckPage(PAGECALL* call) {
  SHEETCONTEXT* context = PageContext(call->window);
  int count = 0;
  CONTROLROW* rows = DialogRows(context, call->dialog, &count);
  if (rows == nullptr) return FALSE;
  // Fresh states: what the lists judged before was judged on other lists.
  for (int i = 0; i < count; ++i) {
    for (int b = 0; b < rows[i].bindingCount; ++b) {
      OPTIONLIST* list = rows[i].bindings[b].list;
      if (list == nullptr) continue;
      DetachListConstraintStates(list);
      if (!AttachListConstraintStates(list)) return FALSE;
    }
  }
  UISTATE* ui = context->ui;
  LPWSTR text = nullptr;
  // Only a result of APPLY_CHANGED keeps the warning text. The text is freed here in either case,
  // after SetPendingWarning has been called.
  if (ConformSettingsToModel(FALSE, PageModule(call->window), ui->printer, ui->model, context->pdm, context->ppd,
                             &text) == APPLY_CHANGED) {
    SetPendingWarning(ui, 0, text);
  } else {
    SetPendingWarning(ui, 0, nullptr);
  }
  if (text != nullptr) GlobalFree(text);
  return ConstraintPass(call->window, nullptr, rows, count, 1, nullptr);
}

// Uses the causing row's id, or 0 for none, and always returns TRUE.
BOOL BroadcastRefresh(CONTROLROW* row, const WORD* changed, PAGECALL* call) {
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  DispatchControlMessage(call, UM_REFRESH, row != nullptr ? static_cast<WPARAM>(row->entry->id) : 0,
                         reinterpret_cast<LPARAM>(changed), rows, count, 0);
  return TRUE;
}

// Marks the sheet changed, clears the snapshot flag, rereads the bindings, chooses current
// bindings, runs the change pass, refreshes the rows and updates the labels, in that order. A
// failed pass returns before any refresh.
BOOL NotifySettingsChanged(CONTROLROW* row, WORD* changed, PAGECALL* call) {
  // The list has one owner: it goes here, whatever happens.
  struct Owner {
    WORD* list;
    ~Owner() { FreeItemIdList(list); }
  } owner{changed};
  SendMessageW(call->parent, PSM_CHANGED, reinterpret_cast<WPARAM>(call->window), 0);
  // A change since the last apply or cancel is there to be applied or undone.
  if (BOOL* done = SnapshotDoneFlag(call->window)) *done = FALSE;
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  if (rows == nullptr) return FALSE;
  ReadBindings(call->window, rows, count);
  UpdateCurrentBindings(rows, count);
  if (!ConstraintPass(call->window, row, rows, count, 2, changed)) return FALSE;
  WPARAM cause = 0;
  // Only a live edit passes its own id, so on the watermark page the edit being typed in is not
  // refreshed under the user. Any other cause refreshes every row.
  if (row != nullptr && row->entry->kind == CTL_EDIT && row->entry->params != nullptr &&
      (static_cast<const EDITPARAMS*>(row->entry->params)->flags & EDIT_LIVE) != 0)
    cause = static_cast<WPARAM>(row->entry->id);
  DispatchControlMessage(call, UM_REFRESH, cause, reinterpret_cast<LPARAM>(changed), rows, count, 0);
  UpdateControlLabels(call->window, rows, count);
  return TRUE;
}

// ---- Working settings and snapshots ---------------------------------------------

namespace {

constexpr ITEMID kColourMode = 275, kJobType = 413;
constexpr ITEMID kGrayscaleAll = 1063, kNoAccountId = 1066, kAccountId = 544;

}  // namespace

// On failure, ok is set to false and 0 is returned. On success ok is left untouched, so the caller
// must preset it.
LONG ReadNumber(ITEMID item, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, bool* ok) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  if (GetItemValue(item, pdm, ppd, &type, &size, &v) != ITEM_OK) {
    if (ok != nullptr) *ok = false;
    return 0;
  }
  return ReadValueAsInt(type, &v);
}

// 16-bit items keep only the low word of value; all other types are written whole.
bool WriteNumber(ITEMID item, DRVDEVMODE* pdm, PRINTERDATA* ppd, LONG value) {
  const ITEMDEF* def = LookupItem(item);
  if (def == nullptr) return false;
  ITEMVALUE v{};
  if (def->type == ITEMTYPE_I16 || def->type == ITEMTYPE_U16) v.w = static_cast<WORD>(value);
  else v.l = value;
  return SetItemValueChecked(item, pdm, ppd, -1, def->type, &v);
}

// Every call has side effects. It caches the colour mode and captures the three kFaxKept values
// while the job is not fax. When the job turns fax, capturing stops. When fax ends, the captured
// values are written back unless item 1063 reads 1. It also forces the account id to 0 while the
// no-account item reads 1.
BOOL GetWorkingSettings(HWND window, DRVDEVMODE** pdm, PRINTERDATA** ppd) {
  SHEETCONTEXT* c = PageContext(window);
  if (c == nullptr || c->pdm == nullptr || c->ppd == nullptr) return FALSE;
  *pdm = c->pdm;
  *ppd = c->ppd;
  if (SHEETCONTROLS* s = c->controls) {
    s->colourMode = static_cast<DWORD>(ReadNumber(kColourMode, c->pdm, c->ppd));
    const bool fax = ReadNumber(kJobType, c->pdm, c->ppd) == 1;
    if (!fax && !s->faxPeriod) {
      for (int i = 0; i < 3; ++i) {
        WORD type = 0;
        LONG size = 0;
        if (GetItemValue(kFaxKept[i], c->pdm, c->ppd, &type, &size, &s->reserve[i]) == ITEM_OK)
          s->reserveType[i] = type;
      }
      s->reserveSet = true;
    } else if (fax) {
      s->faxPeriod = true;
    } else {
      if (s->reserveSet && ReadNumber(kGrayscaleAll, c->pdm, c->ppd) != 1)
        for (int i = 0; i < 3; ++i)
          SetItemValueChecked(kFaxKept[i], c->pdm, c->ppd, -1, s->reserveType[i], &s->reserve[i]);
      s->faxPeriod = false;
    }
  }
  if (ReadNumber(kNoAccountId, c->pdm, c->ppd) == 1) WriteNumber(kAccountId, c->pdm, c->ppd, 0);
  return TRUE;
}

// Returns the mode read by the last GetWorkingSettings call, or 0 before any call.
DWORD IllustrationColourMode(HWND window) {
  SHEETCONTEXT* c = PageContext(window);
  return c != nullptr && c->controls != nullptr ? c->controls->colourMode : 0;
}

// A snapshot index above 2 gives null.
SNAPSHOT* GetCurrentSnapshot(PAGECALL* call) {
  SHEETCONTEXT* c = call != nullptr ? PageContext(call->window) : nullptr;
  return c != nullptr && c->snapshot < 3 ? c->snapshots[c->snapshot] : nullptr;
}

// Commit and Restore differ only in the order of the pairs they pass to CopyToSnapshot: Commit
// copies the working settings into the snapshot, Restore copies the snapshot back.
BOOL CommitSnapshot(PAGECALL* call, SNAPSHOT* snapshot) {
  SHEETCONTEXT* c = call != nullptr ? PageContext(call->window) : nullptr;
  if (c == nullptr || snapshot == nullptr) return FALSE;
  return CopyToSnapshot(snapshot->pdm, snapshot->ppd, c->pdm, c->ppd);
}

BOOL RestoreSnapshot(PAGECALL* call, SNAPSHOT* snapshot) {
  SHEETCONTEXT* c = call != nullptr ? PageContext(call->window) : nullptr;
  if (c == nullptr || snapshot == nullptr) return FALSE;
  return CopyToSnapshot(c->pdm, c->ppd, snapshot->pdm, snapshot->ppd);
}

// ---- Enable states ----------------------------------------------------------------

BOOL EnableByItemState(HWND window, CONTROLROW* row, WORD* mode) {
  int verdict = ListVerdict(CurrentOptionList(row));
  if (verdict < 0) return FALSE;
  HWND control = GetDlgItem(window, row->entry->id);
  if (verdict == RESOLVE_SILENT) EnableWindow(control, TRUE);
  else if (verdict == RESOLVE_WARN) EnableWindow(control, FALSE);
  if (mode != nullptr) *mode = static_cast<WORD>(verdict);
  return TRUE;
}

// In range and text lists, entry 0 holds the low bound and entry 1 the high one; fewer than two
// entries gives FALSE.
BOOL GetRangeOptions(HWND window, ITEMID item, ITEMVALUE* high, ITEMVALUE* low) {
  OPTIONLIST* list = SheetOptionList(PageContext(window), item);
  WORD kind = GetOptionListKind(list);
  if ((kind != LISTKIND_RANGE && kind != LISTKIND_TEXT) || GetOptionCount(list) < 2) return FALSE;
  *high = GetOptionEntry(list, 1)->value;
  *low = GetOptionEntry(list, 0)->value;
  return TRUE;
}

// A fixed list counts its options as the range, so 4 options give 1 to 4. Range and text lists
// read entries 0 and 1 as integers.
BOOL BindingRange(const ITEMBINDING* binding, LONG* low, LONG* high) {
  const OPTIONLIST* list = binding != nullptr ? binding->list : nullptr;
  const WORD kind = GetOptionListKind(list);
  if (kind == LISTKIND_FIXED) {
    *low = 1;
    *high = GetOptionCount(list);
    return TRUE;
  }
  if ((kind != LISTKIND_RANGE && kind != LISTKIND_TEXT) || GetOptionCount(list) < 2) return FALSE;
  const OPTIONENTRY* l = GetOptionEntry(list, 0);
  const OPTIONENTRY* h = GetOptionEntry(list, 1);
  *low = ReadValueAsInt(l->type, &l->value);
  *high = ReadValueAsInt(h->type, &h->value);
  return TRUE;
}
