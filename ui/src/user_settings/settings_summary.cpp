// What the saved-settings page shows of a set: whether it holds the working
// settings, and the summary tree of its important settings with their values
// and a "*" before each value that differs from the model's default.

#include <string>
#include <vector>

#include "constraints/message_format.h"
#include "controls/controls.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "user/resources.h"
#include "user_settings/user_settings.h"

namespace {

// ---- Matching -------------------------------------------------------------------

struct ITEMRANGE {
  // Both ends are included: SettingsMatch walks every id from low through high, so {7, 10}
  // compares items 7, 8, 9 and 10.
  ITEMID low;
  ITEMID high;
};
// The settings a set must hold as the working settings do to be theirs.
constexpr ITEMRANGE kCompared[] = {
    {7, 10},    {12, 13},   {15, 17},   {259, 261}, {263, 271}, {273, 277}, {281, 292}, {294, 315},
    {318, 318}, {321, 322}, {324, 324}, {329, 329}, {332, 335}, {337, 337}, {341, 345}, {352, 353},
    {358, 365}, {369, 369}, {371, 371}, {384, 396}, {400, 400}, {406, 423}, {426, 426}, {432, 432},
    {512, 544},
};
// Compared on its own, after the ranges and only when the monitor page is shown; no range in
// kCompared covers it.
constexpr ITEMID kMonitorItem = 331;

// Values of one item in two records: texts as texts, numbers as numbers.
// An item neither record can give counts as the same.
bool SameItem(ITEMID item, const DRVDEVMODE* a, const DRVDEVMODE* b, const PRINTERDATA* ppd) {
  // One size serves both reads, and each record's type is kept apart, so a number stored under two
  // different types can still count as the same.
  WORD typeA = 0, typeB = 0;
  LONG size = 0;
  ITEMVALUE va{}, vb{};
  const bool readA = GetItemValue(item, a, ppd, &typeA, &size, &va) == ITEM_OK;
  const bool readB = GetItemValue(item, b, ppd, &typeB, &size, &vb) == ITEM_OK;
  // One record giving the item and the other not makes a difference; neither giving it makes a
  // match.
  if (!readA || !readB) return readA == readB;
  // A text never equals a number: if either side is a text, both must be texts and compare equal.
  if (typeA == ITEMTYPE_WTEXT || typeB == ITEMTYPE_WTEXT)
    return typeA == typeB && CompareItemValues(ITEMTYPE_WTEXT, &va, &vb) == COMPARE_EQUAL;
  return ReadValueAsInt(typeA, &va) == ReadValueAsInt(typeB, &vb);
}

// ---- The summary's rows -------------------------------------------------------------

struct SUMMARYROW {
  // Depth runs from 0 to 3, because BuildSummaryLines keeps one parent per depth in an array of
  // four.
  int depth;
  // A label may appear more than once (1530 with 275, 12780 with 428), so a label alone does not
  // pick out a row.
  UINT label;   // the label string, and the row's name
  ITEMID item;  // 0: a group
};

// Depth first: a row's parent is the nearest row above it that is one level
// less deep.
constexpr SUMMARYROW kRows[] = {
    {0, 1500, 0},
    {1, 1530, 275}, {1, 12200, 413},
    {1, 12777, 0}, {2, 12780, 428}, {2, 12781, 429},
    {1, 12778, 0}, {2, 12780, 428}, {2, 12781, 429},
    {1, 12779, 0}, {2, 12782, 435}, {2, 12781, 429},
    {1, 1505, 12}, {1, 1506, 8}, {1, 1507, 261}, {1, 1508, 262}, {1, 1510, 7},
    {1, 12435, 0}, {2, 1525, 335}, {2, 1524, 260},
    {1, 1687, 259}, {1, 1509, 263}, {1, 1512, 16}, {1, 1513, 265}, {1, 1516, 264}, {1, 1517, 267},
    {1, 1560, 0}, {2, 1561, 341},
    {2, 12350, 0}, {3, 1566, 416}, {3, 1567, 417},
    {2, 12351, 0}, {3, 1568, 418}, {3, 1569, 419}, {3, 1689, 420}, {3, 1690, 421}, {3, 1691, 422}, {3, 1692, 423},
    {1, 12431, 0}, {2, 12432, 432},
    {0, 12230, 0},
    {1, 12235, 408}, {1, 12236, 409}, {1, 12225, 273}, {1, 12237, 274}, {1, 12231, 406}, {1, 1515, 334},
    {1, 12232, 407},
    {1, 1519, 0}, {2, 1520, 268}, {2, 1521, 271}, {2, 1522, 269}, {2, 1523, 270},
    {0, 1501, 0},
    {1, 1530, 275}, {1, 1841, 516}, {1, 12750, 276}, {1, 12751, 333}, {1, 1533, 277}, {1, 1836, 322},
    {1, 1591, 0}, {2, 1592, 295},
    {2, 1678, 0}, {3, 1593, 284}, {3, 1594, 288}, {3, 1595, 292},
    {2, 1679, 0}, {3, 1666, 281}, {3, 1667, 285}, {3, 1668, 289},
    {2, 1680, 0}, {3, 1660, 282}, {3, 1661, 286}, {3, 1662, 290},
    {2, 1681, 0}, {3, 1672, 283}, {3, 1673, 287}, {3, 1674, 291},
    {1, 12759, 0}, {2, 12760, 295},
    {2, 12761, 0}, {3, 12765, 305}, {3, 12766, 306}, {3, 12767, 307},
    {2, 12762, 0}, {3, 12768, 296}, {3, 12769, 297}, {3, 12770, 298},
    {2, 12763, 0}, {3, 12771, 299}, {3, 12772, 300}, {3, 12773, 301},
    {2, 12764, 0}, {3, 12774, 302}, {3, 12775, 303}, {3, 12776, 304},
    {1, 1589, 0}, {2, 1590, 308},
    {1, 1599, 0}, {2, 12752, 318}, {2, 12753, 321}, {2, 12754, 433}, {2, 12755, 434}, {2, 1541, 544},
    {2, 12756, 323}, {2, 12757, 437}, {2, 12269, 427}, {2, 12758, 327}, {2, 1534, 14},
    {0, 1587, 0},
    {1, 1576, 358}, {1, 1578, 359}, {1, 1685, 367}, {1, 1686, 355}, {1, 1579, 360}, {1, 1580, 361},
    {1, 1581, 362}, {1, 1582, 400}, {1, 1583, 371}, {1, 1693, 404}, {1, 1584, 364}, {1, 1585, 365},
    {1, 1586, 363},
    {0, 1502, 0},
    {1, 1543, 329}, {1, 1573, 337},
    {0, 1816, 0},
    {1, 1817, 331},
};
// The depth-0 row with this label, and every row under it, is left out unless the monitor page is
// shown.
constexpr UINT kMonitorGroup = 1816;

// Rows whose choices are the row's own texts: strings of the resource
// library (all of them, else the English ones).
struct FIXEDCHOICES {
  // Matched against the row's label, and the first match wins; the row's value is an index into
  // these choices.
  UINT row;
  UINT strings[9];
  // The list ends at the first null English entry, up to nine; strings[i] and english[i] are the
  // same choice.
  const char16_t* english[9];
};
const FIXEDCHOICES kFixedChoices[] = {
    {1525, {3057, 3058, 3059}, {u"Auto", u"Portrait Setting", u"Landscape Setting"}},
    {1543, {3060, 3061}, {u"Always Use TrueType Fonts.", u"Replace TrueType Fonts with Printer Fonts."}},
    {1568, {3081, 3082}, {u"Left/Up", u"Right/Down"}},
    {1590, {79, 3065, 3066}, {u"No Profile", u"Color Temperature/Gamma Correction", u"ICC Profile"}},
    {1592, {3067, 3068}, {u"Apply to Whole Document", u"Apply to Selected Element"}},
    {1686, {3076, 3077, 3078}, {u"Off", u"Circle", u"Square"}},
    {12200,
     {12201, 12202, 12300, 12301, 12302},
     {u"Print.", u"Fax.", u"Secure Print.", u"Sample Print.", u"Delay Print."}},
    {12231, {12239, 12240, 12241}, {u"None.", u"Offset Per Job.", u"Offset Per Set."}},
    {12232,
     {12242, 12243, 12244, 12245, 12246, 12247, 12248, 12249, 12250},
     {u"None.", u"Top Left Corner.", u"Top Double.", u"Top Right Corner.", u"Left Double.", u"Right Double.",
      u"Bottom Left Corner.", u"Bottom Double.", u"Bottom Right Corner."}},
    {12235, {12258, 12259, 12260}, {u"None.", u"On(Print Covers).", u"On(Do not Print Covers)."}},
    {12432, {12433, 12434}, {u"Standard", u"Extension"}},
};
// A fixed-choice line that would not fit shrinks to its mark alone; any other line is cut to 255
// characters.
constexpr size_t kLineChars = 256;  // the line buffer, its terminator included
constexpr UINT IDS_ON = 3053, IDS_OFF = 3054;

// Built once for each BuildSummaryLines call: the settings being shown, together with the model's
// defaults that every Mark compares against.
struct SUMMARY {
  MODELDB* model;
  HMODULE resources;
  const DRVDEVMODE* shown;
  const PRINTERDATA* ppd;
  DRVDEVMODE defaults;
  PRINTERDATA defaultsData;
};

std::u16string String(const SUMMARY& s, UINT id) {
  std::u16string text;
  LPCWSTR p = nullptr;
  // A buffer size of 0 makes LoadStringW return a read-only pointer to the resource text itself;
  // that text may have no terminator, so exactly n characters are copied.
  const int n = s.resources != nullptr ? LoadStringW(s.resources, id, reinterpret_cast<LPWSTR>(&p), 0) : 0;
  if (n > 0 && p != nullptr) text.assign(p, static_cast<size_t>(n));
  return text;
}

std::u16string ModelText(const SUMMARY& s, ITEMID item, const ITEMVALUE* value) {
  WCHAR* text = nullptr;
  std::u16string out;
  if (s.model != nullptr && GetModelString(&s.model->named, &s.model->linked, item, value, &text) == MODEL_OK &&
      text != nullptr)
    out = text;
  FreeModelMemory(text);
  // Keeps the text before the first newline, or all of it when there is none: "A\nB" gives "A".
  return out.substr(0, out.find(u'\n'));
}

ITEMID ShownItem(const SUMMARYROW& row) {
  switch (row.label) {
    case 1508: return 332;
    case 1592: return 330;
    case 1534: return 20;
    default: return row.item;
  }
}

const FIXEDCHOICES* FixedChoicesOf(UINT row) {
  for (const FIXEDCHOICES& f : kFixedChoices)
    if (f.row == row) return &f;
  return nullptr;
}

std::u16string Number(LONG n) {
  std::u16string s;
  const ITEMVALUE v = ItemLong(n);
  FormatValueText(false, &s, 1, ITEMTYPE_I32, &v);
  return s;
}

// Tenths as "whole.tenth", the sign kept below 1.
std::u16string Tenths(LONG n) {
  std::u16string s;
  const ITEMVALUE v = ItemLong(n);
  FormatValueText(false, &s, 10, ITEMTYPE_I32, &v);
  return s;
}

// Falls back to English only when the resource string is missing or empty.
std::u16string OnOff(const SUMMARY& s, bool on) {
  std::u16string text = String(s, on ? IDS_ON : IDS_OFF);
  return text.empty() ? (on ? u"On" : u"Off") : text;
}

// The value's text when the model has none, by what the row shows.
std::u16string FallbackText(const SUMMARY& s, const SUMMARYROW& row, WORD type, const ITEMVALUE& value) {
  const LONG n = ReadValueAsInt(type, &value);
  // A bool shows as On or Off whatever row it is on.
  if (type == ITEMTYPE_BOOL) return OnOff(s, n != 0);
  switch (row.label) {
    // Keeps the low 16 bits: 0x00030002 gives 2.
    case 1505: case 1508: case 1689: return Number(static_cast<LONG>(static_cast<DWORD>(n) & 0xFFFFu));
    // Integer division truncates toward zero: 125 gives 12, and -15 gives -1.
    case 1580: return Number(n / 10);
    case 1522: case 1523: case 1692: case 1584: case 1585: return Tenths(n);
    case 12780: case 1576: case 1579: return type == ITEMTYPE_WTEXT && value.psz != nullptr ? value.psz : u"";
    case 1586: return Number(n);
    default:
      if ((row.label >= 1593 && row.label <= 1595) || (row.label >= 1660 && row.label <= 1674)) return Number(n);
      // An empty value still leaves its line standing, since LeafLine puts the label and " : " in
      // front of it.
      return u"";
  }
}

// "*" when the shown settings differ from the defaults on the row's item
// (the watermark's colour choice compares the colour itself).
std::u16string Mark(const SUMMARY& s, const SUMMARYROW& row) {
  // The mark is one character either way (" " or "*"), so the labels stay in line.
  const ITEMID compared = row.label == 1582 ? 369 : ShownItem(row);
  return SameItem(compared, s.shown, &s.defaults, s.ppd) ? u" " : u"*";
}

std::u16string LeafLine(const SUMMARY& s, const SUMMARYROW& row) {
  const ITEMID shown = ShownItem(row);
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  const bool read = GetItemValue(shown, s.shown, s.ppd, &type, &size, &value) == ITEM_OK;
  const LONG n = read ? ReadValueAsInt(type, &value) : 0;
  // This row has no mark. The minute gets a leading zero only from 0 to 9: hour 9 and minute 5
  // give "9:05", while a negative minute gets none.
  if (row.label == 12782) {  // the delayed job's time: the hour, and the minute in two digits
    const LONG minute = ReadNumber(436, s.shown, s.ppd);
    return String(s, row.label) + u" : " + Number(ReadNumber(435, s.shown, s.ppd)) + u":" +
           (minute >= 0 && minute < 10 ? u"0" : u"") + Number(minute);
  }
  const std::u16string mark = Mark(s, row);
  // If any of the resource strings is empty, every choice is shown in English, so one line never
  // mixes the two.
  if (const FIXEDCHOICES* f = FixedChoicesOf(row.label)) {
    std::vector<std::u16string> choices;
    for (int i = 0; i < 9 && f->english[i] != nullptr; ++i) choices.push_back(String(s, f->strings[i]));
    for (const std::u16string& c : choices)
      if (c.empty()) {
        choices.clear();
        for (int i = 0; i < 9 && f->english[i] != nullptr; ++i) choices.emplace_back(f->english[i]);
        break;
      }
    const LONG at = n;
    // An unread value or an index outside the choices leaves only the mark: the line is not empty,
    // so the row is kept.
    if (!read || at < 0 || at >= static_cast<LONG>(choices.size())) return mark;
    std::u16string line;
    FormatMessageText(&line, u"%s : %s", String(s, row.label).c_str(), choices[static_cast<size_t>(at)].c_str());
    return line.size() < kLineChars ? mark + line : mark;
  }
  // Row 1517 never takes the model's label. A label empty in both places becomes a space, so the
  // line never opens with " : ".
  std::u16string label = row.label == 1517 ? u"" : ModelText(s, row.item, nullptr);
  if (label.empty()) label = String(s, row.label);
  if (label.empty()) label = u" ";
  std::u16string text;
  if (!read) {
    text = u"";
  } else if (row.label == 1534) {
    text = Number(n);
  } else if (row.label >= 12765 && row.label <= 12776) {
    // Shows the position that IndexOfFlagBit gives for the value, not the value itself.
    text = Number(IndexOfFlagBit(n));
  } else if (row.label == 1841) {
    text = OnOff(s, n != 0);
  } else {
    // The model's text for the value wins; FallbackText is used only when the model gives none.
    text = ModelText(s, shown, &value);
    if (text.empty()) text = FallbackText(s, row, type, value);
  }
  std::u16string line = mark + label + u" : " + text;
  if (line.size() >= kLineChars) line.resize(kLineChars - 1);
  return line;
}

}  // namespace

// An item LookupItem does not know is skipped rather than compared. The first difference ends the
// walk with false.
bool SettingsMatch(const DRVDEVMODE* set, const DRVDEVMODE* working, const PRINTERDATA* ppd, bool monitorPage) {
  for (const ITEMRANGE& r : kCompared)
    for (ITEMID item = r.low; item <= r.high; ++item)
      if (LookupItem(item) != nullptr && !SameItem(item, set, working, ppd)) return false;
  return !monitorPage || SameItem(kMonitorItem, set, working, ppd);
}

bool BuildSummaryLines(MODELDB* model, HMODULE resources, const DRVDEVMODE* shown, const PRINTERDATA* ppd,
                       bool monitorPage, std::vector<SUMMARYLINE>* lines) {
  lines->clear();
  SUMMARY s{model, resources, shown, ppd, {}, {}};
  // Both the defaults and the marks rest on the device name of the shown record; if they cannot be
  // built, the call answers false with no lines.
  const bool built = BuildDefaultSettings(model, &s.defaults, &s.defaultsData, shown->dm.dmDeviceName) != FALSE;
  if (built) {
    // The line of each depth above the row, -1 for one left out.
    int parents[4] = {-1, -1, -1, -1};
    int skipBelow = -1;  // rows deeper than this lie under a row left out
    for (const SUMMARYROW& row : kRows) {
      // Rows under a row that was left out are skipped until a row at that depth or shallower
      // comes along, and that row resets the skip.
      if (skipBelow >= 0 && row.depth > skipBelow) continue;
      skipBelow = -1;
      if (row.depth == 0 && row.label == kMonitorGroup && !monitorPage) {
        skipBelow = 0;
        continue;
      }
      // A group's text is its resource label alone, so without resources every group, and
      // everything under it, drops out.
      const std::u16string text = row.item == 0 ? String(s, row.label) : LeafLine(s, row);
      if (text.empty()) {
        // For example, if group 12777 at depth 1 comes out empty, rows 12780 and 12781 at depth 2
        // are skipped, and 12778 starts afresh.
        skipBelow = row.depth;
        continue;
      }
      // A kept row's parent entry is always a kept line, because rows under a dropped row never
      // get this far.
      lines->push_back(SUMMARYLINE{text, row.depth > 0 ? parents[row.depth - 1] : -1});
      // Later rows one level deeper take this line as their parent, until another row at this
      // depth replaces it.
      parents[row.depth] = static_cast<int>(lines->size()) - 1;
    }
  }
  return built;
}
