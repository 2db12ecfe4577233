// The range check, the conflict texts and the boxes of the resolution modes.

#include "constraints/conflict_messages.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "constraints/message_format.h"
#include "controls/controls.h"
#include "kernel/global_memory.h"
#include "model/conversions.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user/winuser.h"
#include "kernel/os_version.h"
#include "win/winreg.h"

namespace {

// Resource ids of the texts.
constexpr UINT IDS_CAPTION = 265;
// Each *_FALLBACK text replaces the whole message when loading or formatting its main text fails
// (for the list question, when no item line was written), so a box is still shown with some text.
constexpr UINT IDS_RANGE_FALLBACK = 264;
constexpr UINT IDS_RANGE = 5500;
constexpr UINT IDS_QUESTION = 5501;
constexpr UINT IDS_QUESTION_FALLBACK = 276;
constexpr UINT IDS_WARNING = 5502;
constexpr UINT IDS_WARNING_FALLBACK = 277;
constexpr UINT IDS_REFUSAL_LINES = 5503;
constexpr UINT IDS_REFUSAL = 5504;
constexpr UINT IDS_REFUSAL_JOIN = 279;
constexpr UINT IDS_REFUSAL_FALLBACK = 278;
constexpr UINT IDS_CHANGED_HEAD = 280;
constexpr UINT IDS_LIST_QUESTION = 285;
constexpr UINT IDS_LIST_QUESTION_FALLBACK = 286;
constexpr UINT IDS_NO_SETTING_TEXT = 287;
constexpr UINT IDS_NO_VALUE_TEXT = 288;
constexpr UINT IDS_OPEN = 282;
constexpr UINT IDS_CLOSE = 283;
constexpr UINT IDS_DASH = 284;
constexpr UINT IDS_BY = 5010;
constexpr UINT IDS_RANGE_NAME = 12800;
constexpr UINT IDS_MM = 12801;
constexpr UINT IDS_POSTER = 5055;
constexpr UINT IDS_POSTER_SENTENCE = 5042;
constexpr UINT IDS_POSTER_SMALL = 5043;
constexpr UINT IDS_POSTER_LARGE = 5044;

// Gives an empty string when the id is missing or the module is null, so it can be concatenated
// without checks.
std::u16string Text(HMODULE resources, UINT id) {
  std::u16string s;
  LoadResourceText(resources, id, &s);
  return s;
}

// Keeps only the first line of a text, e.g. "Letter\nextra" becomes "Letter"; a text without a
// line feed is left as it is.
void CutAtLineFeed(std::u16string* s) {
  std::size_t n = s->find(u'\n');
  if (n != std::u16string::npos) s->resize(n);
}

// Only ITEM_OK counts as success; the size the item store reports is not needed by any caller here
// and is discarded.
bool ReadStoredValue(const MessageSettings& s, ITEMID item, WORD* type, ITEMVALUE* value) {
  LONG size = 0;
  return GetItemValue(item, s.pdm, s.ppd, type, &size, value) == ITEM_OK;
}

// Sets *ok to false on a failed read but never back to true, so callers start with ok = true and
// can share one flag over several reads: any failure sticks.
LONG StoredNumber(const MessageSettings& s, ITEMID item, bool* ok) {
  WORD type = 0;
  ITEMVALUE v{};
  if (!ReadStoredValue(s, item, &type, &v)) {
    *ok = false;
    return 0;
  }
  return ReadValueAsInt(type, &v);
}

// Answers false on a null model, on a failed or null lookup, or when the first line of the text is
// empty; the model's buffer is freed on every path after the call.
bool ModelText(const MessageSettings& s, ITEMID item, const ITEMVALUE* value, std::u16string* out) {
  out->clear();
  if (s.model == nullptr) return false;
  WCHAR* text = nullptr;
  if (GetModelString(&s.model->named, &s.model->linked, item, value, &text) != MODEL_OK || text == nullptr) {
    FreeModelMemory(text);
    return false;
  }
  *out = text;
  FreeModelMemory(text);
  CutAtLineFeed(out);
  return !out->empty();
}

// Formats a tenths value with divisor 10, the same divisor the range message uses for tenths.
std::u16string Whole(LONG tenths) {
  std::u16string s;
  ITEMVALUE v = ItemLong(tenths);
  FormatValueText(true, &s, 10, ITEMTYPE_I32, &v);
  return s;
}

// "(width x length mm)" of custom size k.
bool CustomSizeDimsText(const MessageSettings& s, int k, std::u16string* out) {
  // One flag for both reads: the text is appended only when width (item 1033+k) and length (item
  // 1038+k) were both read, e.g. k = 2 reads items 1035 and 1040.
  bool ok = true;
  LONG width = StoredNumber(s, static_cast<ITEMID>(1033 + k), &ok);
  LONG length = StoredNumber(s, static_cast<ITEMID>(1038 + k), &ok);
  if (!ok) return false;
  *out += Text(s.resources, IDS_OPEN) + Whole(width) + Text(s.resources, IDS_BY) + Whole(length) +
          Text(s.resources, IDS_MM) + Text(s.resources, IDS_CLOSE);
  return true;
}

// "(lowW-highW mm x lowL-highL mm)" of a tray whose range covers the custom sizes.
void TrayRangeText(const MessageSettings& s, WORD tray, std::u16string* out) {
  // No text is appended when the tray record cannot be read.
  MODELREC* rec = nullptr;
  if (ReadModelRecordByKey(TRUE, &s.model->named, &s.model->linked, 5, tray, 0, &rec) != MODEL_OK || rec == nullptr)
    return;
  bool covers = false;
  // The scan does not stop early; covers becomes true when any paper id in the record's range list
  // equals 262.
  for (WORD i = 0; i < rec->range.papers.count; ++i) covers = covers || rec->range.papers.ids[i] == 262;
  if (covers) {
    const std::u16string dash = Text(s.resources, IDS_DASH), mm = Text(s.resources, IDS_MM);
    *out += Text(s.resources, IDS_OPEN) + Whole(rec->range.low.a) + dash + Whole(rec->range.high.a) + mm + u" " +
            Text(s.resources, IDS_BY) + u" " + Whole(rec->range.low.b) + dash + Whole(rec->range.high.b) + mm +
            Text(s.resources, IDS_CLOSE);
  }
  // Freed on both paths, whether or not the range text was appended.
  FreeModelRecord(&rec, -1);
}

// The items shown as plain numbers by ItemValueText; the same set as IsRangeCheckedItem without
// 361 and 363 to 365.
bool IsNumberItem(ITEMID item) {
  return item == 12 || item == 269 || item == 270 || (item >= 281 && item <= 292) || item == 332 || item == 342 ||
         item == 343 || (item >= 384 && item <= 395) || item == 420 || item == 423;
}

// The caption (string 265) and the box use the owner's resource module, found the same way as the
// message texts.
int ShowBox(HWND owner, const std::u16string& text, UINT type) {
  HMODULE resources = MessageResources(owner);
  return MessageBoxW(owner, text.c_str(), Text(resources, IDS_CAPTION).c_str(), type);
}

// The lines of a conflict: the listed items, each once, with stored values.
struct ConflictLines {
  // Kept by reference: the settings must outlive the lines.
  const MessageSettings& s;
  // Passed on to ItemValueLine, so tray lines get their size-range suffix only when this is set.
  bool range;
  std::u16string text;
  // Items already given a line; callers seed it with the changed item so that item gets no line of
  // its own.
  std::vector<ITEMID> listed;
  // Answers true without a line for an item already listed, so duplicates and the seeded item are
  // skipped silently; false only when the stored value cannot be read, and then nothing is added.
  bool Add(ITEMID item) {
    for (ITEMID id : listed)
      if (id == item) return true;
    WORD type = 0;
    ITEMVALUE v{};
    if (!ReadStoredValue(s, item, &type, &v)) return false;
    listed.push_back(item);
    text += u"\n\t";
    ItemValueLine(range, s, &text, item, &v);
    return true;
  }
};

// Condition lines of the records of one list: for type 7 the items of the
// condition groups that hold (size-range entries left out), for type 8 the
// main-condition item. Records with flags exactly 4 are not shown.
bool AppendConflictLines(ConflictLines* lines, int type, const IDLIST<8>& records) {
  // Stops at the first unreadable record or failed line; lines written before that stay in the
  // text.
  for (WORD i = 0; i < records.count; ++i) {
    MODELREC* rec = nullptr;
    if (!ReadResultRecord(lines->s.model, type, records.ids[i], &rec)) return false;
    bool ok = true;
    if (rec->constraint.flags != 4) {
      if (type == 8) {
        ok = lines->Add(rec->constraint.main.item);
      } else {
        // Starts on a five-entry inline buffer; CollectHeldConditions may move ids to a heap
        // block, which is freed below only when ids no longer points at the inline buffer.
        IDLIST<5> held{};
        held.capacity = 5;
        held.ids = held.inline_ids;
        ok = CollectHeldConditions(lines->s.model, lines->s.pdm, lines->s.ppd, rec, &held) == CHECK_DONE;
        for (WORD h = 0; ok && h < held.count; ++h) ok = lines->Add(held.ids[h]);
        if (held.ids != held.inline_ids) GlobalFree(held.ids);
      }
    }
    // The record is freed before a failure is reported, so no path leaks it.
    FreeModelRecord(&rec, -1);
    if (!ok) return false;
  }
  return true;
}

// The items a custom-size flag byte names, in the order they are shown.
constexpr struct {
  // Bits 0x20 and 0x40 both name item 265; ConflictLines::Add skips the second, so the item gets
  // at most one line. Rows run in table order, so bit 0x10 is shown last.
  BYTE bit;
  ITEMID item;
} kSizeFitItems[] = {{0x01, 8}, {0x02, 261}, {0x04, 13}, {0x08, 264}, {0x20, 265}, {0x40, 265}, {0x10, 274}};

// The changed item is skipped here as well as by the seeded list, so it never gets a size-fit
// line.
bool AppendSizeFitLines(ConflictLines* lines, ITEMID changed, BYTE flags) {
  for (const auto& row : kSizeFitItems) {
    if ((flags & row.bit) == 0 || row.item == changed) continue;
    if (!lines->Add(row.item)) return false;
  }
  return true;
}

// One line per assignment of the result's records, with the assigned value.
bool AppendAssignmentLines(const MessageSettings& s, const CONSTRAINTRESULT* result, std::u16string* out) {
  // Each assignment adds a line with its assigned value (not the stored one) and no tray range;
  // answers false when a record cannot be read.
  return ForEachShownAssignment(s.model, result, [&](ITEMID item, ITEMVALUE assigned) {
    *out += u"\n\t";
    ItemValueLine(false, s, out, item, &assigned);
  });
}

// The resource module follows the owner window, as in MessageResources.
MessageSettings SettingsFor(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd) {
  return MessageSettings{MessageResources(owner), model, pdm, ppd};
}

}  // namespace

// The instance handle stored with the owner window wins; a null owner or a window without one
// falls back to ResourceLibrary().
HMODULE MessageResources(HWND owner) {
  if (owner != nullptr) {
    auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    if (module != nullptr) return module;
  }
  return ResourceLibrary();
}

bool LoadResourceText(HMODULE resources, UINT id, std::u16string* out) {
  out->clear();
  if (resources == nullptr) return false;
  LPCWSTR text = nullptr;
  // With a buffer size of 0, LoadStringW writes a read-only pointer to the resource text and
  // returns its length; that text is not null-terminated, hence the assign with n.
  int n = LoadStringW(resources, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (n <= 0 || text == nullptr) return false;
  out->assign(text, static_cast<std::size_t>(n));
  return true;
}

// Without a value the item's name is produced; with one, the value's text. The boolean tells
// whether model text (or a custom-size name, or a formatted number) was found; on false, out holds
// string 287 or 288.
bool ItemValueText(bool range, const MessageSettings& s, std::u16string* out, ITEMID item,
                   const ITEMVALUE* value) {
  out->clear();
  if (value == nullptr) {
    if (ModelText(s, item, nullptr, out)) return true;
    LoadResourceText(s.resources, IDS_NO_SETTING_TEXT, out);
    return false;
  }
  // Paper values 262 to 266 are the five custom sizes: value 264 gives k = 2, the name in item
  // 1045 and the sizes in items 1035 and 1040. An unreadable or empty name falls through to the
  // model text below.
  if ((item == 8 || item == 261) && value->s >= 262 && value->s <= 266) {
    const int k = value->s - 262;
    WORD type = 0;
    ITEMVALUE name{};
    if (ReadStoredValue(s, static_cast<ITEMID>(1043 + k), &type, &name) && type == ITEMTYPE_WTEXT &&
        name.psz != nullptr && name.psz[0] != u'\0') {
      *out = name.psz;
      CutAtLineFeed(out);
      // The result is not checked: the name stands alone when the sizes cannot be read.
      CustomSizeDimsText(s, k, out);
      return true;
    }
  } else if (IsNumberItem(item)) {
    // Items 269, 270 and 423 are kept in tenths and formatted with divisor 10; the others as whole
    // numbers. The value is read as a 16-bit number.
    const LONG divisor = item == 269 || item == 270 || item == 423 ? 10 : 1;
    return FormatValueText(false, out, divisor, ITEMTYPE_I16, value);
  }
  if (ModelText(s, item, value, out)) {
    // Only with range set: item 13, and item 264 unless its value is 258, get the tray's size
    // range appended when the tray's paper list covers the custom sizes.
    if (range && (item == 13 || (item == 264 && value->w != 258))) TrayRangeText(s, value->w, out);
    return true;
  }
  LoadResourceText(s.resources, IDS_NO_VALUE_TEXT, out);
  return false;
}

// The name is always written, even when only the fallback name exists; piece is reused because
// ItemValueText clears its output first.
void ItemValueLine(bool range, const MessageSettings& s, std::u16string* out, ITEMID item,
                   const ITEMVALUE* value) {
  std::u16string piece;
  ItemValueText(range, s, &piece, item, nullptr);
  *out += piece;
  if (value == nullptr) return;
  ItemValueText(range, s, &piece, item, value);
  *out += u" : " + piece;
}

// Both outputs are written even on failure and then hold the lines built up to that point.
bool CollectConflictItems(const MessageSettings& s, ITEMID changed, const CONSTRAINTRESULT* result,
                          std::u16string* text, std::vector<ITEMID>* items) {
  // The range flag and the size-fit lines both depend on conditionFlags being non-zero.
  ConflictLines lines{s, result->conditionFlags != 0, {}, {changed}};
  bool ok = AppendConflictLines(&lines, 7, result->records7) && AppendConflictLines(&lines, 8, result->records8);
  if (ok && result->conditionFlags != 0) ok = AppendSizeFitLines(&lines, changed, result->conditionFlags);
  if (text != nullptr) *text = lines.text;
  // Skips the seeded changed item at the front, so items holds only the conflicting ones in line
  // order.
  if (items != nullptr) items->assign(lines.listed.begin() + 1, lines.listed.end());
  return ok;
}

// ---- Range check -------------------------------------------------------------

bool IsRangeCheckedItem(ITEMID item) {
  // The numeric items of IsNumberItem plus 361 and 363 to 365, whose range is checked but whose
  // messages wait until their edit is left.
  return item == 12 || item == 269 || item == 270 || (item >= 281 && item <= 292) || item == 332 || item == 342 ||
         item == 343 || item == 361 || (item >= 363 && item <= 365) || (item >= 384 && item <= 395) ||
         item == 420 || item == 423;
}

namespace {


// The limits of an item the model does not describe (copies and zoom, for
// two, come from their providers): the minimum and maximum entries of its
// range list. A property sheet's own list when the owner is one of its
// windows; otherwise a list built for the check and freed again.
bool ReadListLimits(HWND owner, MODELDB* model, ITEMID item, SHORT* minimum, SHORT* maximum) {
  // Stays null when the sheet supplies the list; only a list built here is freed.
  HGLOBAL handle = nullptr;
  OPTIONLIST* list = SheetOptionList(PageContext(owner), item);
  if (list == nullptr) list = BuildItemOptionList(model, item, MessageResources(owner), &handle);
  // Entry 0 is read as the minimum and entry 1 as the maximum; any other list kind, fewer than two
  // entries or no entries fails the read.
  const bool ok = list != nullptr && list->kind == LISTKIND_RANGE && list->count >= 2 && list->entries != nullptr;
  if (ok) {
    *minimum = static_cast<SHORT>(ReadValueAsInt(list->entries[0].type, &list->entries[0].value));
    *maximum = static_cast<SHORT>(ReadValueAsInt(list->entries[1].type, &list->entries[1].value));
  }
  if (handle != nullptr) FreeBuiltOptionList(handle, list);
  return ok;
}

// The first two options of the item's feature: the minimum and the maximum.
bool ReadModelLimits(HWND owner, MODELDB* model, ITEMID item, SHORT* minimum, SHORT* maximum) {
  // Options 1 and 2 give the minimum and the maximum; only a missing option 1 sends the read to
  // the option list, while a missing option 2 is a failure.
  for (WORD n = 1; n <= 2; ++n) {
    MODELREC* rec = nullptr;
    int type = 0;
    const WORD status = ReadItemOptionRecord(TRUE, &model->named, &model->linked, item, n, &type, &rec);
    if (status == MODEL_NOT_FOUND && n == 1) return ReadListLimits(owner, model, item, minimum, maximum);
    // Only records of type 13 or 14 with value data count; the record is freed before the failure
    // is reported.
    if (status != MODEL_OK || rec == nullptr || (rec->type != 13 && rec->type != 14) ||
        rec->option.value.data == nullptr) {
      FreeModelRecord(&rec, -1);
      return false;
    }
    SHORT v = 0;
    // The first two bytes are copied rather than read in place, so the data needs no alignment.
    std::memcpy(&v, rec->option.value.data, 2);
    (n == 1 ? *minimum : *maximum) = v;
    FreeModelRecord(&rec, -1);
  }
  return true;
}

// Hundredths of an inch from tenths of a millimetre, as the edits show them.
LONG TenthsMmToInchHundredths(LONG tenths) {
  // Rounded to nearest: 2100 tenths (210 mm) gives 2100 * 100 * 0.003937008 = 826.77, plus 0.5
  // floors to 827 hundredths of an inch.
  return static_cast<LONG>(std::floor(static_cast<float>(tenths) * 100.0f * 0.003937008f + 0.5f));
}

// An item's range as its edit shows it: hundredths of an inch for a shift
// length shown in inches, and a zoom computed while the manual zoom is off
// from 0.
struct ShownRange {
  // Limits as read from the model, or in hundredths of an inch when inches is set.
  LONG minimum = 0, maximum = 0;
  bool inches = false;
};

bool ReadShownRange(HWND owner, MODELDB* model, const MessageSettings& s, ITEMID item, ShownRange* r) {
  SHORT min16 = 0, max16 = 0;
  if (!ReadModelLimits(owner, model, item, &min16, &max16)) return false;
  r->minimum = min16;
  r->maximum = max16;
  if (item == 269 || item == 270) {
    bool ok = true;
    // Items 269 and 270 are shown in inches only when item 382 holds 1; an unreadable item 382
    // fails the whole read.
    r->inches = StoredNumber(s, 382, &ok) == 1;
    if (!ok) return false;
    if (r->inches) {
      r->minimum = TenthsMmToInchHundredths(r->minimum);
      r->maximum = TenthsMmToInchHundredths(r->maximum);
    }
  }
  if (item == 332) {
    bool ok = true;
    LONG manual = StoredNumber(s, 262, &ok);
    if (!ok) return false;
    // For item 332 the minimum becomes 0 whenever item 262 holds 0; the maximum is kept.
    if (manual == 0) r->minimum = 0;
  }
  return true;
}

// The range message of the item, its limits in the unit its edit shows.
void ShowShownRange(HWND owner, const MessageSettings& s, ITEMID item, const ShownRange& r) {
  std::u16string name;
  // A model without a name for the item uses string 12800 instead.
  if (!ModelText(s, item, nullptr, &name)) LoadResourceText(s.resources, IDS_RANGE_NAME, &name);
  // The watermark's size is kept in tenths of a point and shown in points.
  const LONG shown = item == 361 ? 10 : 1;
  // The divisor sets the decimals of the message: hundredths for inch lengths (827 shows as 8.27
  // in), tenths for millimetre lengths and for items 423, 364 and 365.
  const LONG divisor = (item == 269 || item == 270)            ? (r.inches ? 100 : 10)
                       : item == 423 || item == 364 || item == 365 ? 10
                                                                 : 1;
  // Item 361 is divided by 10 in whole numbers before formatting, so a limit of 725 is shown as
  // 72.
  ITEMVALUE low = ItemLong(r.minimum / shown), high = ItemLong(r.maximum / shown);
  ShowRangeMessage(owner, divisor, name.c_str(), ITEMTYPE_I32, &low, &high);
}

}  // namespace

int RangeCheckItem(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item, WORD type,
                   const ITEMVALUE* value, IDLIST<5>* changed, CONSTRAINTRESULT* result) {
  // A null value counts as no change rather than a failure; this guard runs first, so all pointers
  // except value must be present.
  if (model == nullptr || pdm == nullptr || ppd == nullptr || result == nullptr || changed == nullptr)
    return APPLY_FAILED;
  if (value == nullptr) return APPLY_NOT_CHANGED;
  if (!IsRangeCheckedItem(item)) return APPLY_FAILED;
  MessageSettings s{MessageResources(owner), model, pdm, ppd};
  ShownRange r;
  if (!ReadShownRange(owner, model, s, item, &r)) return APPLY_FAILED;
  // A 32-bit value is read as such; every other type is read as a 16-bit number and widened.
  const LONG v = type == ITEMTYPE_I32 ? value->l : static_cast<LONG>(value->s);
  // Both limits are inclusive.
  if (r.minimum <= v && v <= r.maximum) {
    // The write size follows the type: 4 bytes for ITEMTYPE_I32, 2 otherwise.
    if (!SetItemValueChecked(item, pdm, ppd, type == ITEMTYPE_I32 ? 4 : 2, type, value)) return APPLY_FAILED;
    // A value written but not added to the changed list is reported as a memory failure.
    return AddIdToList(changed, item) == CHECK_DONE ? APPLY_CHANGED : APPLY_NO_MEMORY;
  }
  // The watermark's size, place and angle are refused without a word while
  // they are typed: their edits tell the range once the user leaves them.
  if (IsRangeToldOnLeaving(item)) return APPLY_NOT_CHANGED;
  // Out of range: the message is shown and the value is not written, so the stored value stays as
  // it was.
  ShowShownRange(owner, s, item, r);
  return APPLY_NOT_CHANGED;
}

// The same four items IsRangeCheckedItem adds beyond IsNumberItem.
bool IsRangeToldOnLeaving(ITEMID item) { return item == 361 || (item >= 363 && item <= 365); }

void ShowItemRangeMessage(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item) {
  if (model == nullptr || pdm == nullptr || ppd == nullptr) return;
  MessageSettings s{MessageResources(owner), model, pdm, ppd};
  ShownRange r;
  // Nothing is shown when the limits cannot be read.
  if (ReadShownRange(owner, model, s, item, &r)) ShowShownRange(owner, s, item, r);
}

void ShowRangeMessage(HWND owner, LONG divisor, LPCWSTR name, WORD type, const ITEMVALUE* minimum,
                      const ITEMVALUE* maximum) {
  HMODULE resources = MessageResources(owner);
  std::u16string low, high, format, caption, text;
  FormatValueText(false, &low, divisor, type, minimum);
  FormatValueText(false, &high, divisor, type, maximum);
  // The fallback (string 264) replaces the text when the format, the caption or the formatting
  // fails; the caption may then be empty.
  if (!LoadResourceText(resources, IDS_RANGE, &format) || !LoadResourceText(resources, IDS_CAPTION, &caption) ||
      !FormatMessageText(&text, format.c_str(), name, low.c_str(), high.c_str()))
    LoadResourceText(resources, IDS_RANGE_FALLBACK, &text);
  MessageBoxW(owner, text.c_str(), caption.c_str(), MB_ICONWARNING);
}

// ---- Boxes of the resolution modes ------------------------------------------

void ShowConflictWarning(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item, WORD,
                         const ITEMVALUE*, const CONSTRAINTRESULT* result) {
  // Only the records' lines are shown here, not the size-fit lines CollectConflictItems adds.
  MessageSettings s = SettingsFor(owner, model, pdm, ppd);
  ConflictLines lines{s, result->conditionFlags != 0, {}, {item}};
  std::u16string name, format, text;
  ItemValueText(false, s, &name, item, nullptr);
  bool ok = AppendConflictLines(&lines, 7, result->records7) && AppendConflictLines(&lines, 8, result->records8);
  // No conflict line (for example every record has flags 4) also brings the fallback text.
  if (!ok || lines.text.empty() || !LoadResourceText(s.resources, IDS_WARNING, &format) ||
      !FormatMessageText(&text, format.c_str(), name.c_str(), lines.text.c_str()))
    LoadResourceText(s.resources, IDS_WARNING_FALLBACK, &text);
  ShowBox(owner, text, MB_ICONWARNING);
}

bool BuildRefusalText(const MessageSettings& s, ITEMID item, const ITEMVALUE* value,
                      const CONSTRAINTRESULT* result, std::u16string* out) {
  std::u16string lines, name, shown, format;
  // The result is kept so a failed collection falls back to the short form below.
  bool listed = CollectConflictItems(s, item, result, &lines, nullptr);
  ItemValueText(false, s, &name, item, nullptr);
  // Without a value the item's stored value is shown; when that read fails, shown stays empty.
  if (value != nullptr) {
    ItemValueText(true, s, &shown, item, value);
  } else {
    WORD type = 0;
    ITEMVALUE stored{};
    if (ReadStoredValue(s, item, &type, &stored)) ItemValueText(true, s, &shown, item, &stored);
  }
  // Short form (string 5504): name and value only. Otherwise string 5503 is followed by string 279
  // and the conflict lines.
  if (!listed || lines.empty()) {
    return LoadResourceText(s.resources, IDS_REFUSAL, &format) &&
           FormatMessageText(out, format.c_str(), name.c_str(), shown.c_str());
  }
  if (!LoadResourceText(s.resources, IDS_REFUSAL_LINES, &format) ||
      !FormatMessageText(out, format.c_str(), name.c_str(), shown.c_str()))
    return false;
  *out += Text(s.resources, IDS_REFUSAL_JOIN) + lines;
  return true;
}

void ShowRefusalMessage(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item, WORD,
                        const ITEMVALUE* value, const CONSTRAINTRESULT* result) {
  MessageSettings s = SettingsFor(owner, model, pdm, ppd);
  std::u16string text;
  // Any failure while building the text shows string 278 instead.
  if (!BuildRefusalText(s, item, value, result, &text)) LoadResourceText(s.resources, IDS_REFUSAL_FALLBACK, &text);
  ShowBox(owner, text, MB_ICONWARNING);
}

namespace {

// The model text of item 268's stored value, when a record of the result
// tests item 268.
bool FindShiftText(const MessageSettings& s, const CONSTRAINTRESULT* result, std::u16string* out, bool* failed) {
  // Reassigned for each record; the callback answers !found, so the walk stops at the first record
  // whose test of item 268 yields text, and found stays true.
  bool found = false;
  *failed = !ForEachResultRecord(s.model, result, [&](int type, const MODELREC* rec) {
    // Type-8 records test only their main item; type-7 records test each of their conditions.
    bool tests = type == 8 && rec->constraint.main.item == 268;
    for (WORD n = 0; type == 7 && n < rec->constraint.conditions.count; ++n)
      tests = tests || rec->constraint.conditions.values[n].item == 268;
    WORD t = 0;
    ITEMVALUE v{};
    found = tests && ReadStoredValue(s, 268, &t, &v) && ModelText(s, 268, &v, out);
    return !found;
  });
  // failed is true only when a record could not be read; an early stop does not count as one.
  return found && !*failed;
}

}  // namespace

int AskResolutionQuestion(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item, WORD,
                          const ITEMVALUE* value, const CONSTRAINTRESULT* result) {
  MessageSettings s = SettingsFor(owner, model, pdm, ppd);
  std::u16string name, shown, shift, lines, format, text;
  ItemValueText(false, s, &name, item, nullptr);
  if (value != nullptr) ItemValueText(true, s, &shown, item, value);
  bool failed = false;
  // No record testing item 268, or no text for its stored value, brings the fallback question.
  bool found = FindShiftText(s, result, &shift, &failed);
  if (found && !AppendAssignmentLines(s, result, &lines)) failed = true;
  if (!found || failed || !LoadResourceText(s.resources, IDS_QUESTION, &format) ||
      !FormatMessageText(&text, format.c_str(), name.c_str(), shown.c_str(), shift.c_str(), lines.c_str()))
    LoadResourceText(s.resources, IDS_QUESTION_FALLBACK, &text);
  // OK gives 0; Cancel or closing the box gives 1.
  return ShowBox(owner, text, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK ? 0 : 1;
}

// ---- Poster notice, options-pass text, item-list question ----------------------

int ShowPosterMessage(DWORD flags, HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item,
                      WORD, const ITEMVALUE* value, const WORD* items) {
  // Missing settings give 1 with no box.
  if (model == nullptr || pdm == nullptr || ppd == nullptr) return 1;
  MessageSettings s = SettingsFor(owner, model, pdm, ppd);
  std::u16string name, shown, format, text;
  ItemValueText(false, s, &name, item, nullptr);
  WORD type = 0;
  ITEMVALUE stored{};
  if (value == nullptr) {
    // With no value given, the stored value is shown; when it cannot be read, no box is shown and
    // 1 is returned.
    if (!ReadStoredValue(s, item, &type, &stored)) return 1;
    value = &stored;
  }
  ItemValueText(false, s, &shown, item, value);
  if (!LoadResourceText(s.resources, IDS_POSTER, &format) ||
      !FormatMessageText(&text, format.c_str(), name.c_str(), shown.c_str()))
    return 1;
  text += Text(s.resources, IDS_POSTER_SENTENCE);
  text += Text(s.resources, (flags & POSTER_TOO_SMALL) ? IDS_POSTER_SMALL : IDS_POSTER_LARGE);
  // items is a zero-terminated list and may be null; any unreadable item ends the notice with 1
  // and no box.
  for (const WORD* p = items; p != nullptr && *p != 0; ++p) {
    ITEMVALUE v{};
    if (!ReadStoredValue(s, *p, &type, &v)) return 1;
    text += u"\n\t";
    ItemValueLine(false, s, &text, *p, &v);
  }
  UINT box = (flags & POSTER_OK_ONLY) ? MB_ICONINFORMATION : MB_ICONINFORMATION | MB_OKCANCEL;
  return ShowBox(owner, text, box) == IDOK ? 0 : 1;
}

LPWSTR BuildChangedItemsText(HMODULE resources, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd,
                             const WORD* items, WORD count) {
  // A null list or a count of 0 gives null.
  if (items == nullptr || count == 0) return nullptr;
  MessageSettings s{resources, model, pdm, ppd};
  std::u16string text = Text(resources, IDS_CHANGED_HEAD);
  bool any = false;
  for (WORD i = 0; i < count; ++i) {
    WORD type = 0;
    ITEMVALUE v{};
    // Unreadable items are skipped, unlike AskItemListQuestion, which stops at the first one.
    if (!ReadStoredValue(s, items[i], &type, &v)) continue;
    text += u"\n\t";
    ItemValueLine(false, s, &text, items[i], &v);
    any = true;
  }
  if (!any) return nullptr;
  // GMEM_FIXED makes the handle the pointer itself, so the caller can free it with GlobalFree;
  // size and copy both include the terminator.
  auto* block = static_cast<LPWSTR>(GlobalAlloc(GMEM_FIXED, (text.size() + 1) * sizeof(WCHAR)));
  if (block == nullptr) return nullptr;
  std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return block;
}

int AskItemListQuestion(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, const WORD* items,
                        WORD count) {
  MessageSettings s = SettingsFor(owner, model, pdm, ppd);
  std::u16string text = Text(s.resources, IDS_LIST_QUESTION);
  bool any = false;
  for (WORD i = 0; items != nullptr && i < count; ++i) {
    WORD type = 0;
    ITEMVALUE v{};
    // The list ends at the first unreadable item; the lines written before it are kept.
    if (!ReadStoredValue(s, items[i], &type, &v)) break;
    text += u"\n\t";
    ItemValueLine(false, s, &text, items[i], &v);
    any = true;
  }
  // LoadResourceText clears the text first, so the fallback replaces the heading rather than
  // following it.
  if (!any) LoadResourceText(s.resources, IDS_LIST_QUESTION_FALLBACK, &text);
  // OK gives 0 and any other answer gives 8.
  return ShowBox(owner, text, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK ? 0 : 8;
}

// ---- Help file -------------------------------------------------------------

void GetHelpFilePath(const DRVDEVMODE* pdm, WCHAR out[260]) {
  constexpr std::size_t kPath = 260;
  // Emptied first, so every early return leaves an empty path.
  out[0] = u'\0';
  if (pdm == nullptr) return;
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE model{};
  if (GetItemValue(258, pdm, nullptr, &type, &size, &model) != ITEM_OK || type != ITEMTYPE_WTEXT ||
      model.psz == nullptr || model.psz[0] == u'\0')
    return;
  // The model name becomes one key name: a separator or a control character
  // in it would reach another key.
  for (const WCHAR* p = model.psz; *p != u'\0'; ++p)
    if (*p == u'\\' || *p < 0x20) return;
  std::u16string key = u"System\\CurrentControlSet\\Control\\Print\\Environments\\windows NT x86\\Drivers\\Version-3\\";
  key += model.psz;
  HKEY hkey = nullptr;
  // The key is opened read-only and closed once the value has been read.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS) return;
  DWORD valueType = 0, bytes = 0;
  std::u16string help;
  if (RegQueryValueExW(hkey, u"Help File", nullptr, &valueType, nullptr, &bytes) == ERROR_SUCCESS &&
      valueType == REG_SZ && bytes >= sizeof(WCHAR) && bytes <= kPath * sizeof(WCHAR)) {
    // One extra zeroed character keeps the text terminated even when the stored value has no
    // terminator.
    std::vector<WCHAR> data(bytes / sizeof(WCHAR) + 1, u'\0');
    DWORD got = bytes;
    // got is checked again because the value can grow between the two queries.
    if (RegQueryValueExW(hkey, u"Help File", nullptr, &valueType, reinterpret_cast<LPBYTE>(data.data()), &got) ==
            ERROR_SUCCESS &&
        got <= bytes)
      help.assign(data.data());
  }
  RegCloseKey(hkey);
  if (help.empty()) return;
  WCHAR windows[kPath] = {};
  UINT n = GetWindowsDirectoryW(windows, kPath);
  // A result of kPath or more means the Windows folder did not fit the buffer.
  if (n == 0 || n >= kPath) return;
  std::u16string path = std::u16string(windows) + u"\\system32\\spool\\drivers\\w32x86\\3\\" + help;
  // Rejects paths that leave no room for the terminator in out's 260 characters.
  if (path.size() >= kPath) return;
  std::memcpy(out, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
}
