// The control framework: per-sheet binding state over the constant control
// tables, the dispatcher, the constraint pass and the refresh after a change.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "commctrl/prsht.h"
#include "constraints/constraint_engine.h"
#include "controls/controls.h"
#include "kernel/global_memory.h"
#include "sheets/sheet_session.h"
#include "ui_internal.h"
#include "user/winuser.h"

// ---- Per-sheet state -------------------------------------------------------

namespace {

struct OWNEDLIST {
  ITEMID item = 0;
  HGLOBAL handle = nullptr;
  OPTIONLIST* list = nullptr;
  bool failed = false;  // tried and could not be built: not tried again
};

struct DIALOGSTATE {
  bool bound = false;
  std::vector<CONTROLROW> rows;
  std::vector<ITEMBINDING> bindings;
};

}  // namespace

struct SHEETCONTROLS {
  DIALOGSTATE dialogs[DIALOG_COUNT];
  std::vector<OWNEDLIST> lists;  // one per item the sheet's tables bind
  BOOL snapshotDone = FALSE;
  DWORD colourMode = 0;
  // The colour items kept while the job type is fax.
  bool faxPeriod = false;
  bool reserveSet = false;
  ITEMVALUE reserve[3]{};
  WORD reserveType[3]{};
};

SHEETCONTROLS* CreateSheetControls() { return new (std::nothrow) SHEETCONTROLS(); }

void FreeSheetControls(SHEETCONTROLS* controls) {
  if (controls == nullptr) return;
  for (DIALOGSTATE& d : controls->dialogs) {
    if (!d.bound) continue;
    DispatchControlMessage(nullptr, UM_SHEETEND, 0, 0, d.rows.data(), static_cast<int>(d.rows.size()), 0);
    d.bound = false;
  }
  for (OWNEDLIST& owned : controls->lists) {
    if (owned.list == nullptr) continue;
    DetachListConstraintStates(owned.list);
    FreeBuiltOptionList(owned.handle, owned.list);
  }
  delete controls;
}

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

HMODULE PageModule(HWND window) { return PageContext(window) != nullptr ? ResourceLibrary() : nullptr; }

BOOL* SnapshotDoneFlag(HWND window) {
  SHEETCONTEXT* c = PageContext(window);
  return c != nullptr && c->controls != nullptr ? &c->controls->snapshotDone : nullptr;
}

OPTIONLIST* SheetOptionList(SHEETCONTEXT* context, ITEMID item) {
  if (context == nullptr || context->controls == nullptr || item == ITEM_NONE) return nullptr;
  std::vector<OWNEDLIST>& lists = context->controls->lists;
  auto found = std::find_if(lists.begin(), lists.end(), [item](const OWNEDLIST& o) { return o.item == item; });
  if (found == lists.end()) {
    lists.push_back(OWNEDLIST{item});
    found = lists.end() - 1;
  }
  OWNEDLIST& owned = *found;
  if (owned.list == nullptr && !owned.failed) {
    owned.list = BuildItemOptionList(context->ui->model, item, ResourceLibrary(), &owned.handle);
    if (owned.list != nullptr && !AttachListConstraintStates(owned.list)) {
      FreeBuiltOptionList(owned.handle, owned.list);
      owned.list = nullptr;
      owned.handle = nullptr;
    }
    owned.failed = owned.list == nullptr;
  }
  return owned.list;
}

CONTROLROW* DialogRows(SHEETCONTEXT* context, int dialog, int* count) {
  *count = 0;
  if (context == nullptr || context->controls == nullptr || dialog < 0 || dialog >= DIALOG_COUNT) return nullptr;
  DIALOGSTATE& d = context->controls->dialogs[dialog];
  if (!d.bound) return nullptr;
  *count = static_cast<int>(d.rows.size());
  return d.rows.data();
}

int BindListsIfNeeded(PAGECALL* call) {
  SHEETCONTEXT* context = PageContext(call->window);
  if (context == nullptr || context->controls == nullptr || call->dialog < 0 || call->dialog >= DIALOG_COUNT)
    return 0;
  DIALOGSTATE& d = context->controls->dialogs[call->dialog];
  if (d.bound) return 0;
  const DIALOGDESC& desc = kDialogs[call->dialog];
  size_t total = 0;
  for (int i = 0; i < desc.count; ++i) total += static_cast<size_t>(desc.table[i].bindingCount);
  d.rows.assign(static_cast<size_t>(desc.count), CONTROLROW{});
  d.bindings.assign(total, ITEMBINDING{});
  size_t next = 0;
  for (int i = 0; i < desc.count; ++i) {
    const CONTROLENTRY& e = desc.table[i];
    CONTROLROW& row = d.rows[static_cast<size_t>(i)];
    row.entry = &e;
    row.current = -1;
    row.bindingCount = e.bindingCount;
    row.bindings = e.bindingCount > 0 ? &d.bindings[next] : nullptr;
    for (int b = 0; b < e.bindingCount; ++b) {
      ITEMBINDING& binding = d.bindings[next++];
      binding.item = e.bindings[b].item;
      binding.phaseMask = e.bindings[b].phaseMask;
      binding.option = -1;
      binding.list = SheetOptionList(context, binding.item);
    }
  }
  d.bound = true;
  return 1;
}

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

WORD MessageClass(UINT message) {
  if (message == UM_REFRESH) return HOOK_REFRESH;
  if (message == WM_NOTIFY) return HOOK_NOTIFY;
  return 0;
}

WORD NotifyClass(LPARAM lParam) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr == nullptr) return 0;
  if (hdr->code == PSN_SETACTIVE) return HOOK_SETACTIVE;
  if (hdr->code == PSN_KILLACTIVE) return HOOK_KILLACTIVE;
  return 0;
}

bool ListHas(const WORD* list, ITEMID item) {
  for (; list != nullptr && *list != 0; ++list)
    if (*list == item) return true;
  return false;
}

// The watermark page refreshes only the rows bound to a changed item.
bool ReachesRow(const PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, const CONTROLROW& row) {
  if (call == nullptr || call->dialog != 3 || message != UM_REFRESH || wParam == 0 || lParam == 0) return true;
  const auto* changed = reinterpret_cast<const WORD*>(lParam);
  if (row.entry->id == static_cast<int>(wParam) || *changed == 0) return false;
  for (int b = 0; b < row.bindingCount; ++b)
    if (ListHas(changed, row.bindings[b].item)) return true;
  return false;
}

}  // namespace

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
  if (row != nullptr && index >= 0 && index < row->bindingCount) row->current = index;
}

CONTROLROW* FindControlRow(CONTROLROW* rows, int count, int id) {
  for (int i = 0; rows != nullptr && i < count; ++i)
    if (rows[i].entry->id == id) return &rows[i];
  return nullptr;
}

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
  return dialog >= 0 && dialog < DIALOG_COUNT ? &kDialogs[dialog] : nullptr;
}

int ListVerdict(const OPTIONLIST* list) {
  const auto* r = list != nullptr ? static_cast<const CONSTRAINTRESULT*>(list->constraint) : nullptr;
  return r != nullptr ? r->mode : -1;
}

int OptionVerdict(const OPTIONLIST* list, WORD n) {
  const auto* r = static_cast<const CONSTRAINTRESULT*>(GetOptionConstraintState(list, n));
  return r != nullptr ? r->mode : -1;
}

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
      if (kind == LISTKIND_BOOL || kind == LISTKIND_FIXED)
        binding.option = FindOptionIndex(binding.list, &binding.value, binding.type, GetOptionCount(binding.list));
    }
    if (row.bindingCount == 1 && row.current < 0) row.current = 0;
  }
}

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
      if (own == nullptr || CheckItemChange(PHASE_INTERACTIVE, model, pdm, ppd, changed, binding.item,
                                            binding.type, nullptr, own, nullptr) != CHECK_DONE)
        return FALSE;
      WORD kind = GetOptionListKind(list);
      if (kind == 0) return FALSE;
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

BOOL RecheckPage(PAGECALL* call) {
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  if (rows == nullptr) return FALSE;
  for (int i = 0; i < count; ++i) {
    for (int b = 0; b < rows[i].bindingCount; ++b) {
      OPTIONLIST* list = rows[i].bindings[b].list;
      if (list != nullptr && !AttachListConstraintStates(list)) return FALSE;
    }
  }
  return ConstraintPass(call->window, nullptr, rows, count, 1, nullptr);
}

BOOL BroadcastRefresh(CONTROLROW* row, const WORD* changed, PAGECALL* call) {
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  DispatchControlMessage(call, UM_REFRESH, row != nullptr ? static_cast<WPARAM>(row->entry->id) : 0,
                         reinterpret_cast<LPARAM>(changed), rows, count, 0);
  return TRUE;
}

BOOL NotifySettingsChanged(CONTROLROW* row, WORD* changed, PAGECALL* call) {
  // The list has one owner: it goes here, whatever happens.
  struct Owner {
    WORD* list;
    ~Owner() { FreeItemIdList(list); }
  } owner{changed};
  SendMessageW(call->parent, PSM_CHANGED, reinterpret_cast<WPARAM>(call->window), 0);
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  if (rows == nullptr) return FALSE;
  ReadBindings(call->window, rows, count);
  UpdateCurrentBindings(rows, count);
  if (!ConstraintPass(call->window, row, rows, count, 2, changed)) return FALSE;
  WPARAM cause = 0;
  if (row != nullptr && row->entry->kind == CTL_EDIT && row->entry->params != nullptr &&
      (static_cast<const EDITPARAMS*>(row->entry->params)->flags & EDIT_LIVE) != 0)
    cause = static_cast<WPARAM>(row->entry->id);
  DispatchControlMessage(call, UM_REFRESH, cause, reinterpret_cast<LPARAM>(changed), rows, count, 0);
  UpdateControlLabels(call->window, rows, count);
  return TRUE;
}

// ---- Working settings and snapshots ---------------------------------------------

namespace {

constexpr ITEMID kColourMode = 275, kColourCorrection = 333, kColourPreset = 277, kJobType = 413;
constexpr ITEMID kGrayscaleAll = 1063, kNoAccountId = 1066, kAccountId = 544;
constexpr ITEMID kFaxKept[3] = {kColourMode, kColourCorrection, kColourPreset};

DWORD ReadNumber(ITEMID item, const DRVDEVMODE* pdm, const PRINTERDATA* ppd) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  if (GetItemValue(item, pdm, ppd, &type, &size, &v) != ITEM_OK) return 0;
  return static_cast<DWORD>(ReadValueAsInt(type, &v));
}

void WriteNumber(ITEMID item, DRVDEVMODE* pdm, PRINTERDATA* ppd, DWORD value) {
  const ITEMDEF* def = LookupItem(item);
  if (def == nullptr) return;
  ITEMVALUE v{};
  v.dw = value;
  if (def->type == ITEMTYPE_I16 || def->type == ITEMTYPE_U16) v = ItemWord(static_cast<WORD>(value));
  SetItemValueChecked(item, pdm, ppd, -1, def->type, &v);
}

}  // namespace

BOOL GetWorkingSettings(HWND window, DRVDEVMODE** pdm, PRINTERDATA** ppd) {
  SHEETCONTEXT* c = PageContext(window);
  if (c == nullptr || c->pdm == nullptr || c->ppd == nullptr) return FALSE;
  *pdm = c->pdm;
  *ppd = c->ppd;
  if (SHEETCONTROLS* s = c->controls) {
    s->colourMode = ReadNumber(kColourMode, c->pdm, c->ppd);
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

DWORD IllustrationColourMode(HWND window) {
  SHEETCONTEXT* c = PageContext(window);
  return c != nullptr && c->controls != nullptr ? c->controls->colourMode : 0;
}

SNAPSHOT* GetCurrentSnapshot(PAGECALL* call) {
  SHEETCONTEXT* c = call != nullptr ? PageContext(call->window) : nullptr;
  return c != nullptr && c->snapshot < 3 ? c->snapshots[c->snapshot] : nullptr;
}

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

BOOL GetRangeOptions(HWND window, ITEMID item, ITEMVALUE* high, ITEMVALUE* low) {
  OPTIONLIST* list = SheetOptionList(PageContext(window), item);
  WORD kind = GetOptionListKind(list);
  if ((kind != LISTKIND_RANGE && kind != LISTKIND_TEXT) || GetOptionCount(list) < 2) return FALSE;
  *high = GetOptionEntry(list, 1)->value;
  *low = GetOptionEntry(list, 0)->value;
  return TRUE;
}

// ---- Writing a user choice -----------------------------------------------------------

int ApplyChange(PAGECALL* call, ITEMBINDING* binding, WORD type, const ITEMVALUE* value, WORD** changed) {
  *changed = nullptr;
  SHEETCONTEXT* c = PageContext(call->window);
  MODELDB* model = PageModel(call->window);
  if (c == nullptr || model == nullptr || binding == nullptr || value == nullptr) return CHANGE_FAILED;
  ITEMVALUE v{};
  StoreItemValue(type, &v, value);
  WORD storedType = 0;
  LONG size = 0;
  ITEMVALUE stored{};
  if (GetItemValue(binding->item, c->pdm, c->ppd, &storedType, &size, &stored) != ITEM_OK) return CHANGE_FAILED;
  if (storedType == type && CompareItemValues(type, &stored, &v) == COMPARE_EQUAL) return CHANGE_SAME;
  OPTIONLIST* list = binding->list;
  WORD kind = GetOptionListKind(list);
  if (list == nullptr || kind == 0) return CHANGE_FAILED;
  CONSTRAINTRESULT* verdict = nullptr;
  if (kind == LISTKIND_RANGE || kind == LISTKIND_TEXT) {
    verdict = static_cast<CONSTRAINTRESULT*>(list->constraint);
  } else {
    int n = FindOptionIndex(list, &v, type, GetOptionCount(list));
    if (n < 0) return CHANGE_FAILED;
    verdict = static_cast<CONSTRAINTRESULT*>(GetOptionConstraintState(list, static_cast<WORD>(n)));
    if (verdict == nullptr && RecheckPage(call))
      verdict = static_cast<CONSTRAINTRESULT*>(GetOptionConstraintState(list, static_cast<WORD>(n)));
    if (verdict == nullptr || CheckItemChange(PHASE_INTERACTIVE, model, c->pdm, c->ppd, nullptr, binding->item,
                                              type, &v, verdict, nullptr) != CHECK_DONE)
      return CHANGE_FAILED;
  }
  if (verdict == nullptr) return CHANGE_FAILED;
  int r = ApplyItemChange(call->window, model, c->pdm, c->ppd, binding->item, type, &v, changed, verdict);
  if (r == APPLY_CHANGED) return CHANGE_DONE;
  FreeItemIdList(*changed);
  *changed = nullptr;
  return r == APPLY_FAILED ? CHANGE_FAILED : CHANGE_REFUSED;
}
