// Every resource the user interface asks pxlres for exists with the kind it
// is asked as, and every dialog template decodes into windows.
#include <gtest/gtest.h>

#include <string>

#include "commctrl/commctrl.h"
#include "kernel/module.h"
#include "user/resources.h"
#include "user/test_driver.h"

namespace {

class PxlresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pages use the common controls (up-down buttons), as the sheets
    // that show them have registered.
    InitCommonControls();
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
      {"string", RT_STRING, {12801, 265, 12804, 391, 76, 3003, 3004, 3008, 1839, 422, 423, 468}},
      {"icon", RT_ICON, {64082, 252, 253}},
      {"bitmap", RT_BITMAP, {224, 223}},
      {"cursor", RT_CURSOR, {11920, 11921}},
      {"page template", RT_DIALOG, {101, 12010, 505, 33, 502, 501, 503, 515, 520, 12709}},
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
