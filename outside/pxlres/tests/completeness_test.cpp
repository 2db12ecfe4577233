// Every resource the user interface asks pxlres for exists with the kind it
// is asked as, and every dialog template decodes into windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "commctrl/commctrl.h"
#include "controls/controls.h"
#include "kernel/module.h"
#include "model/items.h"
#include "user/resources.h"
#include "user/test_driver.h"

namespace {

class PxlresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();  // templates name list views and up-down controls
    std::string path = PXLRES_LIBRARY;
    module_ = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { FreeLibrary(module_); }
  HMODULE module_ = nullptr;
};

struct Named {
  const char* what;
  LPCWSTR type;
  std::vector<int> ids;
};

TEST_F(PxlresTest, EveryNamedResourceExistsWithItsKind) {
  const Named named[] = {
      // Unit text of the custom paper names; the sheets' captions, lists and messages.
      {"string", RT_STRING, {12801, 265, 12804, 391, 76, 3003, 3004, 3008, 1839, 422, 423, 468, 10000}},
      // The spooler registration's warnings; the unresolved conflict of
      // restoring defaults.
      {"warning string", RT_STRING, {397, 398, 399, 400, 5505, 12803}},
      {"icon", RT_ICON, {64082, 252, 253}},
      {"bitmap", RT_BITMAP, {224, 223, 222}},
      {"cursor", RT_CURSOR, {11920, 11921}},
      {"page template", RT_DIALOG, {101, 12010, 505, 33, 502, 501, 503, 515, 520, 12709}},
      // Range and conflict messages, the conflict dialog.
      {"message string", RT_STRING, {264, 5500, 5501, 276, 5502, 277, 5503, 5504, 279, 278, 280, 285, 286, 287,
                                     288, 282, 283, 284, 5010, 12800, 1819, 1820, 1821, 1822, 1823, 5055, 5042,
                                     5043, 5044}},
      {"conflict dialog", RT_DIALOG, {532}},
      // The colour sheet's matching and balance pages, the device page's
      // font substitution and custom size dialogs, and their messages.
      {"colour and device dialog", RT_DIALOG, {507, 512, 513, 514}},
      {"colour and device dialog string", RT_STRING, {79, 80, 81, 261, 262, 263, 281, 372, 373, 374, 375, 376, 377,
                                                      379, 380, 381, 382, 386, 388, 12802}},
      // The names the change tips give the colour profiles.
      {"change tip string", RT_STRING, {383, 384}},
      // What the printer sheet, the watermark page and the saved settings
      // page say when a save fails.
      {"save warning string", RT_STRING, {378, 11919, 3079}},
      {"caption font", u"UILOGFONT", {5000}},
      {"list entry height", u"UIASCENTPARAM", {5001}},
  };
  for (const auto& n : named) {
    for (int id : n.ids) {
      EXPECT_NE(FindResourceW(module_, MAKEINTRESOURCEW(static_cast<WORD>(id)), n.type), nullptr)
          << n.what << " " << id;
    }
  }
  WCHAR text[64];
  EXPECT_GT(LoadStringW(module_, 12801, text, 64), 0);
}

TEST_F(PxlresTest, CustomResourcesHaveTheirFormats) {
  HRSRC font = FindResourceW(module_, MAKEINTRESOURCEW(5000), u"UILOGFONT");
  ASSERT_NE(font, nullptr);
  const DWORD size = SizeofResource(module_, font);
  ASSERT_GT(size, 13u * 2u + 2u);
  const auto* words = static_cast<const WCHAR*>(LockResource(LoadResource(module_, font)));
  std::u16string face(words + 13, (size - 26) / 2);
  ASSERT_EQ(face.back(), u'\0');
  face.pop_back();
  EXPECT_LE(face.size(), 31u) << "the face must fit LOGFONT's face field";

  HRSRC ascent = FindResourceW(module_, MAKEINTRESOURCEW(5001), u"UIASCENTPARAM");
  ASSERT_NE(ascent, nullptr);
  ASSERT_EQ(SizeofResource(module_, ascent), 4u);
  const auto* pair = static_cast<const WORD*>(LockResource(LoadResource(module_, ascent)));
  EXPECT_NE(pair[1], 0) << "denominator";
}

INT_PTR PageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// The template of each dialog index.
constexpr int kTemplates[DIALOG_COUNT] = {101,  505,  12010, 33,    502,   0,     501,   503,  515,
                                          520,  521,  522,   510,   511,   509,   506,   504,  508,
                                          408,  1802, 12360, 12380, 12400, 12420, 519,   12709};

// Whether a control's window class and style suit the kind of its row.
bool Fits(HWND control, int kind) {
  const std::u16string cls = pxl::user::ClassName(control);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
  const DWORD button = style & BS_TYPEMASK;
  switch (kind) {
    case CTL_COMBO: return cls == WC_COMBOBOX;
    case CTL_LIST: return cls == WC_LISTBOX;
    case CTL_EDIT: return cls == WC_EDIT;
    case CTL_RADIO: return cls == WC_BUTTON && (button == BS_RADIOBUTTON || button == BS_AUTORADIOBUTTON);
    case CTL_CHECK: return cls == WC_BUTTON && (button == BS_CHECKBOX || button == BS_AUTOCHECKBOX ||
                                                button == BS_3STATE || button == BS_AUTO3STATE);
    case CTL_BUTTON: return cls == WC_BUTTON && (button == BS_PUSHBUTTON || button == BS_DEFPUSHBUTTON ||
                                                 button == BS_OWNERDRAW);
    case CTL_SCROLL: return cls == WC_SCROLLBAR;
    case CTL_SPIN: return cls == UPDOWN_CLASSW;
    case CTL_LABEL: return cls == WC_STATIC || cls == WC_BUTTON;
    case CTL_DESCRIPTION: return cls == WC_STATIC || cls == WC_EDIT;
    default: return true;  // pictures and rows of their own: any window
  }
}

// Each page of the sheets carries its own title.
TEST_F(PxlresTest, EveryPageHasItsOwnTitle) {
  const struct {
    int id;
    const char16_t* title;
  } pages[] = {{101, u"Paper"},           {12010, u"Finishing"},      {505, u"Image"},
               {33, u"Watermarks"},       {502, u"Fonts"},            {501, u"Device Settings"},
               {503, u"Options"},         {515, u"Document Monitor"}, {520, u"Saved Settings"},
               {12709, u"About"}};
  for (const auto& p : pages) {
    HWND parent = CreateWindowExW(0, WC_STATIC, u"", WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
    HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(static_cast<WORD>(p.id)), parent, PageProc, 0);
    ASSERT_NE(page, nullptr) << p.id;
    EXPECT_EQ(pxl::user::WindowText(page), p.title) << "template " << p.id;
    DestroyWindow(parent);
  }
}

// The rows of each dialog index's table. Index 5 is opened by nothing and
// has no template: it keeps its place, so that the indexes after it keep
// theirs, and its help pairs, but no rows (nothing would dispatch to them).
constexpr int kRowCounts[DIALOG_COUNT] = {32, 13, 15, 40, 3, 0,  12, 10, 2, 6,  1, 2, 5,
                                          5,  5,  28, 13, 15, 36, 4,  5, 4, 7, 4, 6, 4};
// The binding of a row that shows nothing (it is in no dictionary).
constexpr ITEMID kEmptyBinding = 32779;
// The buttons every dialog may have that no row of its own table names: OK,
// Cancel, Defaults and Help (the framework's common rows).
constexpr int kCommonButtonIds[] = {1092, 1091, 1090, 1341};

bool IsPushButton(HWND control) {
  const DWORD button = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)) & BS_TYPEMASK;
  return pxl::user::ClassName(control) == WC_BUTTON && (button == BS_PUSHBUTTON || button == BS_DEFPUSHBUTTON);
}

// Every dialog index has its table with the rows it is to have; every item a
// row binds is one of the settings; every control a row names is in the
// dialog's template, of a class that suits the row's kind, and so is every
// label the rows write and each of the common buttons the dialog's help
// names.
TEST_F(PxlresTest, EveryTableControlIsInItsTemplate) {
  for (int dialog = 0; dialog < DIALOG_COUNT; ++dialog) {
    SCOPED_TRACE("dialog " + std::to_string(dialog) + ", template " + std::to_string(kTemplates[dialog]));
    const DIALOGDESC* desc = DialogTable(dialog);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->count, kRowCounts[dialog]) << "rows";
    for (int i = 0; i < desc->count; ++i) {
      const CONTROLENTRY& row = desc->table[i];
      for (int b = 0; b < row.bindingCount; ++b) {
        const ITEMID item = row.bindings[b].item;
        EXPECT_TRUE(item == kEmptyBinding || LookupItem(item) != nullptr)
            << "control " << row.id << " binds item " << item << ", which is no setting";
      }
    }
    if (kTemplates[dialog] == 0) {
      EXPECT_EQ(desc->count, 0) << "a table without a template";
      continue;
    }
    HWND parent = CreateWindowExW(0, WC_STATIC, u"", WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
    HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(static_cast<WORD>(kTemplates[dialog])), parent,
                                   PageProc, 0);
    if (page == nullptr) {
      ADD_FAILURE() << "no template";
      DestroyWindow(parent);
      continue;
    }
    for (int i = 0; i < desc->count; ++i) {
      const CONTROLENTRY& row = desc->table[i];
      if (row.id == -1) continue;
      HWND control = GetDlgItem(page, row.id);
      EXPECT_NE(control, nullptr) << "control " << row.id;
      if (control != nullptr) {
        EXPECT_TRUE(Fits(control, row.kind)) << "control " << row.id << " kind " << row.kind;
      }
      if (row.labelId != -1) {
        EXPECT_NE(GetDlgItem(page, row.labelId), nullptr) << "label " << row.labelId;
      }
    }
    for (const DWORD* pair = desc->helpPairs; pair != nullptr && pair[0] != 0; pair += 2) {
      const int id = static_cast<int>(pair[0]);
      if (std::find(std::begin(kCommonButtonIds), std::end(kCommonButtonIds), id) == std::end(kCommonButtonIds))
        continue;
      HWND button = GetDlgItem(page, id);
      EXPECT_TRUE(button != nullptr && IsPushButton(button)) << "the help names button " << id;
    }
    DestroyWindow(parent);
  }
}

TEST_F(PxlresTest, EveryTemplateMakesItsWindows) {
  const std::size_t before = pxl::user::LiveWindowCount();
  for (const PxlResourceEntry* e = pxl::user::ResourceDirectory(module_); e && e->data; ++e) {
    if (e->type_name || e->type != 5) continue;
    HWND parent = CreateWindowExW(0, WC_STATIC, u"", WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
    HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(static_cast<WORD>(e->name)), parent, PageProc, 0);
    EXPECT_NE(page, nullptr) << "template " << e->name;
    EXPECT_FALSE(pxl::user::Children(page).empty()) << "template " << e->name;
    DestroyWindow(parent);
  }
  EXPECT_EQ(pxl::user::LiveWindowCount(), before);
}

}  // namespace
