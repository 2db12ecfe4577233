// Every page and dialog of the sheets as a person reads it: no control lies
// over another (a group box may hold controls, and then leaves their pixels
// alone; the layout dialog's groups are shown one at a time and share one
// place), every label stands beside its control, no text is cut and nothing
// reaches past its page. Each template is checked as the resource library
// makes it, and as running sheets on the sample and the rules model show it:
// every page in the states its rules give it, and every dialog and nested
// sheet its buttons open.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "commctrl/prsht.h"
#include "controls/controls.h"
#include "kinds_fixture.h"
#include "sheet_walker.h"
#include "gdi/dc.h"
#include "gdi/dc_text.h"
#include "model/printer_record.h"
#include "sheets/sheet_session.h"
#include "testing/docmon_install.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "ui/pxlui.h"
#include "ui_fixture.h"
#include "user/resources.h"
#include "user/test_driver.h"
#include "user/window_picture.h"

namespace pagelayout {
namespace {

using sheetwalk::kDialogOfTemplate;
using sheetwalk::kLayoutTemplate;
using sheetwalk::TableOf;

constexpr char16_t kSample[] = u"Layout Sample";
constexpr char16_t kRules[] = u"Layout Rules";
// How far a label may stand from its control, in pixels.
constexpr LONG kLabelGap = 10;
// What the controls' own painting keeps for itself: the box of a check box
// or radio button and the gap after it, the arrow of a combo box, a
// scroll bar.
constexpr LONG kBoxRoom = 13 + 4, kArrowRoom = 17, kBarRoom = 17;

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

bool Meet(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

struct Shown {
  HWND window;
  int id;
  RECT rect;  // in the dialog's client coordinates
  std::u16string cls;
  DWORD style;
  bool GroupBox() const { return cls == WC_BUTTON && (style & BS_TYPEMASK) == BS_GROUPBOX; }
  // A change marker: the owner-drawn frame, without an id, a page puts
  // around a control whose settings differ from the model's defaults.
  bool Marker() const {
    std::u16string lower = cls;
    for (char16_t& ch : lower) ch = (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch - u'A' + u'a') : ch;
    return id == 0 && lower == u"static" && (style & SS_TYPEMASK) == SS_OWNERDRAW;
  }
};

// The controls the dialog shows.
std::vector<Shown> ShownControls(HWND dialog) {
  std::vector<Shown> out;
  for (HWND child : pxl::user::Children(dialog)) {
    const DWORD style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
    if ((style & WS_VISIBLE) == 0) continue;
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    out.push_back({child, GetDlgCtrlID(child), r, pxl::user::ClassName(child), style});
  }
  return out;
}

// The layout dialog's groups, by the layout each belongs to (its rows'
// hooks): as the template stands every group is there, one over the other.
std::map<int, DWORD> SharedPlaces(int templateId) {
  std::map<int, DWORD> place;
  if (templateId != kLayoutTemplate) return place;
  const DIALOGDESC* table = TableOf(templateId);
  for (int i = 0; table != nullptr && i < table->count; ++i) {
    const CONTROLENTRY& e = table->table[i];
    if (e.hook == nullptr || e.hook->hook == nullptr) continue;
    place[e.id] = e.hook->hook->userData;
    if (e.labelId != -1) place[e.labelId] = e.hook->hook->userData;
  }
  return place;
}

// The text a control paints and the room its painting gives the text.
struct TextRoom {
  std::u16string text;
  RECT room;
  UINT format;
};

// What a layout check measures beyond the template's own texts.
struct Measured {
  bool asMade = false;      // the template as made: the layout dialog's groups all there
  bool modelLines = false;  // the lines of lists and combo boxes (the model's texts)
};

std::vector<TextRoom> PaintedTexts(const Shown& c, bool modelLines) {
  const LONG w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
  std::vector<TextRoom> texts;
  const std::u16string text = pxl::user::WindowText(c.window);
  if (c.cls == WC_STATIC) {
    const DWORD kind = c.style & SS_TYPEMASK;
    if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT && kind != SS_SIMPLE && kind != SS_LEFTNOWORDWRAP)
      return texts;
    const UINT wrap = kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK;
    const UINT prefix = (c.style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0;
    texts.push_back({text, {0, 0, w, h}, wrap | prefix | DT_EXPANDTABS});
  } else if (c.cls == WC_BUTTON) {
    const DWORD kind = c.style & BS_TYPEMASK;
    const UINT lines = (c.style & BS_MULTILINE) != 0 ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
    if (kind == BS_GROUPBOX) {
      texts.push_back({text, {8, 0, w - 8, h}, DT_SINGLELINE});
    } else if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
               kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
      texts.push_back({text, {kBoxRoom, 0, w, h}, lines});
    } else if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
      const LONG edge = kind == BS_DEFPUSHBUTTON ? 3 : 2;
      texts.push_back({text, {edge, edge, w - edge, h - edge}, lines | DT_CENTER});
    }
  } else if (!modelLines) {
    return texts;
  } else if (c.cls == WC_COMBOBOX && (c.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) == 0) {
    // Every line, as it shows when it is chosen.
    for (const std::u16string& line : pxl::user::ItemTexts(c.window))
      texts.push_back({line, {4, 2, w - 2 - kArrowRoom, h - 2}, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX});
  } else if (c.cls == WC_LISTBOX && (c.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) == 0) {
    const LONG bar = (c.style & WS_VSCROLL) != 0 ? kBarRoom : 0;
    for (const std::u16string& line : pxl::user::ItemTexts(c.window)) {
      // Lines in columns start at the list's tab stops, which are the
      // list's own: only lines of one column are measured.
      if (line.find(u'\t') == std::u16string::npos)
        texts.push_back({line, {2, 0, w - 2 - bar, h}, DT_SINGLELINE | DT_NOPREFIX});
    }
  }
  return texts;
}

// Whether the text needs more room than its control gives it, measured with
// the control's font as its painting measures it.
// `needs` is the size the text takes.
bool Cut(const Shown& c, const TextRoom& t, SIZE* needs) {
  *needs = {};
  if (t.text.empty()) return false;
  HDC dc = GetDC(c.window);
  const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(c.window, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
  RECT needed = t.room;
  DrawTextW(dc, t.text.c_str(), static_cast<int>(t.text.size()), &needed, t.format | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(c.window, dc);
  *needs = {needed.right - needed.left, needed.bottom - needed.top};
  return needed.right - needed.left > t.room.right - t.room.left || needed.bottom - needed.top > t.room.bottom - t.room.top;
}

// A label stands at its control's left on the same line, or right above it.
// On the line, what stands between them belongs to the control (the ends
// of a scroll bar's range: rows that show the control's setting), each
// close to the next.
bool Beside(const RECT& label, const RECT& control, const std::vector<RECT>& between) {
  const LONG middle = (label.top + label.bottom) / 2;
  const bool above = label.bottom <= control.top + 1 && control.top - label.bottom <= kLabelGap &&
                     label.left < control.right && control.left < label.right;
  if (above) return true;
  if (label.right > control.left + 1 || middle < control.top || middle > control.bottom) return false;
  LONG reached = label.right;
  for (const RECT& r : between) {
    if (r.left - reached > kLabelGap) return false;
    reached = std::max(reached, r.right);
  }
  return control.left - reached <= kLabelGap;
}

bool BindsTheSame(const CONTROLENTRY& a, const CONTROLENTRY& b) {
  for (int i = 0; i < a.bindingCount; ++i)
    for (int j = 0; j < b.bindingCount; ++j)
      if (a.bindings[i].item == b.bindings[j].item) return true;
  return false;
}

// The dialog's picture, with the pixels of its client area at `origin`.
struct Picture {
  pxl::user::WindowPicture pixels;
  POINT origin{};
  bool Same(const Picture& other, const RECT& r) const {
    for (LONG y = std::max<LONG>(r.top, 0); y < r.bottom; ++y) {
      for (LONG x = std::max<LONG>(r.left, 0); x < r.right; ++x) {
        const LONG px = x + origin.x, py = y + origin.y;
        if (px >= pixels.width || py >= pixels.height) continue;
        const size_t i = (static_cast<size_t>(py) * static_cast<size_t>(pixels.width) + static_cast<size_t>(px)) * 3;
        if (std::equal(&pixels.rgb[i], &pixels.rgb[i] + 3, &other.pixels.rgb[i]) == false) return false;
      }
    }
    return true;
  }
};

Picture Draw(HWND dialog) {
  Picture p;
  std::string error;
  EXPECT_TRUE(pxl::user::DrawWindow(dialog, &p.pixels, &error)) << error;
  // The frame around the client area: as wide on each side and below, the
  // caption above.
  RECT client{};
  GetClientRect(dialog, &client);
  const LONG border = (p.pixels.width - client.right) / 2;
  p.origin = {border, p.pixels.height - client.bottom - border};
  return p;
}

// Checks the dialog as it is shown now; `where` says which one and in which
// state.
void CheckLayout(HWND dialog, int templateId, const std::string& where, Measured measured) {
  SCOPED_TRACE(where + " (template " + std::to_string(templateId) + ")");
  RECT client{};
  GetClientRect(dialog, &client);
  const std::vector<Shown> controls = ShownControls(dialog);
  const std::map<int, DWORD> place = measured.asMade ? SharedPlaces(templateId) : std::map<int, DWORD>{};
  auto sharePlace = [&](int a, int b) {
    const auto pa = place.find(a), pb = place.find(b);
    return pa != place.end() && pb != place.end() && pa->second != pb->second;
  };
  std::map<int, const Shown*> byId;
  for (const Shown& c : controls) byId[c.id] = &c;

  for (size_t i = 0; i < controls.size(); ++i) {
    const Shown& a = controls[i];
    EXPECT_TRUE(Inside(a.rect, client)) << "control " << a.id << " reaches past its page";
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const Shown& b = controls[j];
      if (!Meet(a.rect, b.rect) || sharePlace(a.id, b.id)) continue;
      // A group box holds its controls, a marker frames the control it marks.
      const bool held = ((a.GroupBox() || a.Marker()) && Inside(b.rect, a.rect)) ||
                        ((b.GroupBox() || b.Marker()) && Inside(a.rect, b.rect));
      EXPECT_TRUE(held) << "controls " << a.id << " and " << b.id << " lie over each other";
    }
  }

  // A group box paints nothing where the controls it holds stand, under
  // them or over them: its frame and caption pass them by. The controls it
  // holds are taken away, then the box too: where they stood, nothing of
  // the picture changes.
  for (const Shown& box : controls) {
    if (!box.GroupBox()) continue;
    std::vector<const Shown*> held;
    for (const Shown& c : controls)
      if (&c != &box && Inside(c.rect, box.rect) && !sharePlace(c.id, box.id)) held.push_back(&c);
    if (held.empty()) continue;
    for (const Shown* c : held) ShowWindow(c->window, SW_HIDE);
    const Picture withBox = Draw(dialog);
    ShowWindow(box.window, SW_HIDE);
    const Picture without = Draw(dialog);
    ShowWindow(box.window, SW_SHOW);
    for (const Shown* c : held) ShowWindow(c->window, SW_SHOW);
    for (const Shown* c : held)
      EXPECT_TRUE(withBox.Same(without, c->rect)) << "group box " << box.id << " paints where control " << c->id << " stands";
  }

  if (const DIALOGDESC* table = TableOf(templateId)) {
    for (int i = 0; i < table->count; ++i) {
      const CONTROLENTRY& e = table->table[i];
      if (e.id == -1 || e.labelId == -1 || e.labelId == e.id) continue;
      const auto control = byId.find(e.id), label = byId.find(e.labelId);
      if (control == byId.end() || label == byId.end() || sharePlace(e.id, e.labelId)) continue;
      const RECT& l = label->second->rect;
      const RECT& r = control->second->rect;
      // The rows of the control's setting on the line between them.
      std::vector<RECT> between;
      for (int k = 0; k < table->count; ++k) {
        const CONTROLENTRY& other = table->table[k];
        const auto shown = byId.find(other.id);
        if (other.id == e.id || shown == byId.end() || !BindsTheSame(other, e)) continue;
        const RECT& o = shown->second->rect;
        if (o.left >= l.right && o.right <= r.left && o.top < r.bottom && r.top < o.bottom) between.push_back(o);
      }
      std::sort(between.begin(), between.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
      EXPECT_TRUE(Beside(l, r, between)) << "label " << e.labelId << " stands away from its control " << e.id;
    }
  }

  for (const Shown& c : controls) {
    for (const TextRoom& t : PaintedTexts(c, measured.modelLines)) {
      SIZE needs{};
      EXPECT_FALSE(Cut(c, t, &needs)) << "the text \"" << Narrow(t.text) << "\" of " << c.id << " is cut: it needs "
                                      << needs.cx << "x" << needs.cy << " pixels, it has "
                                      << t.room.right - t.room.left << "x" << t.room.bottom - t.room.top;
    }
  }
}

INT_PTR TemplateProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// ---- Running sheets ---------------------------------------------------------------

// The sample printer, and the rules printer with its stapler, as its model
// describes it, and with the document monitor its model asks for.
class PageLayoutTest : public kindstest::KindsTest {
 protected:
  void SetUp() override {
    KindsTest::SetUp();
    InitCommonControls();
    sample_ = AddPrinter(kSample, pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    rules_ = AddPrinter(kRules, std::string(UI_TEST_MODELS) + "/RULES.DDD");
    PRINTERDATA data{};
    ASSERT_TRUE(LoadPrinterData(rules_, &data, nullptr));
    data.dwOptions |= 1u;
    ASSERT_TRUE(SavePrinterData(rules_, &data) && pxltest::docmon::InstallInto(state_.path()));
  }
  void TearDown() override {
    pxl::commctrl::ClearPropertySheetScripts();
    KindsTest::TearDown();
  }

  HANDLE sample_ = nullptr;
  HANDLE rules_ = nullptr;
};

// Every template of the resource library as it is made from its script.
TEST_F(PageLayoutTest, EveryTemplateCanBeReadAsItIsMade) {
  HMODULE library = LoadLibraryW(uitest::Wide(PXLRES_LIBRARY).c_str());
  ASSERT_NE(library, nullptr);
  int templates = 0;
  for (const PxlResourceEntry* e = pxl::user::ResourceDirectory(library); e != nullptr && e->data != nullptr; ++e) {
    if (e->type_name != nullptr || e->type != 5) continue;
    const int id = static_cast<int>(e->name);
    HWND parent = CreateWindowExW(0, WC_STATIC, u"", WS_VISIBLE, 0, 0, 800, 800, nullptr, nullptr, nullptr, nullptr);
    HWND dialog = CreateDialogParamW(library, MAKEINTRESOURCEW(static_cast<WORD>(id)), parent, TemplateProc, 0);
    EXPECT_NE(dialog, nullptr) << "template " << id;
    if (dialog != nullptr) {
      ShowWindow(dialog, SW_SHOW);
      CheckLayout(dialog, id, "as made", Measured{true, false});
      ++templates;
    }
    DestroyWindow(parent);
  }
  EXPECT_GT(templates, 20);
  FreeLibrary(library);
}

// Every page and dialog as the running sheets show them, on both models.
TEST_F(PageLayoutTest, EveryPageAndDialogCanBeReadInARunningSheet) {
  std::set<int> met;
  struct Printer {
    const char* model;
    HANDLE printer;
    const char16_t* name;
    bool measureLines;
  } printers[] = {{"sample model", sample_, kSample, true}, {"rules model", rules_, kRules, false}};
  for (const Printer& p : printers) {
    // The lines of lists and combo boxes are measured on a printer's own
    // texts: a test model's may be made long on purpose.
    const Measured measured{false, p.measureLines};
    sheetwalk::Walker walker(p.model, [&](HWND window, int templateId, const std::string& where, HWND frame) {
      if (frame != nullptr) {
        RECT pageRect{}, frameRect{};
        GetWindowRect(window, &pageRect);
        GetWindowRect(frame, &frameRect);
        EXPECT_TRUE(Inside(pageRect, frameRect)) << where << ": the sheet cuts its page off";
      }
      CheckLayout(window, templateId, where, measured);
    });
    sheetwalk::WalkBothSheets(walker, p.printer, p.name, [](HWND frame, HWND page) {
      // No button opens the blank sides dialog: the paper page's rules do,
      // as this does.
      static const SUBDIALOGDESC kBlankSides{1802, BlankSideDlgProc, 19, -1};
      static const BUTTONPARAMS kOpen{BUTTON_SUBDIALOG, &kBlankSides, 1};
      ASSERT_TRUE(pxl::commctrl::SelectPage(frame, 0));
      PAGECALL call;
      ASSERT_TRUE(InitPageCall(&call, page, 0));
      OpenDialogFor(&call, &kOpen);
    });
    met.insert(walker.met().begin(), walker.met().end());
  }
  // Each page and dialog of the tables was met (only index 5 has none).
  for (const auto& [templateId, dialog] : kDialogOfTemplate) {
    if (DialogTable(dialog)->count > 0) {
      EXPECT_EQ(met.count(templateId), 1u) << "template " << templateId << " was not met";
    }
  }
  for (int nested : {512, 507}) EXPECT_EQ(met.count(nested), 1u) << "template " << nested << " was not met";
}

}  // namespace
}  // namespace pagelayout
