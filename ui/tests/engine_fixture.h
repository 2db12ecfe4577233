// The constraint engine's fixture: the rules model (ui/tests/models/
// rules.model) with default settings, and an owner window whose resource
// library is pxlres, so that the boxes carry their real texts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "constraints/conflict_messages.h"
#include "constraints/constraint_engine.h"
#include "kernel/module.h"
#include "kernel/global_memory.h"
#include "kernel/os_version.h"
#include "model/defaults.h"
#include "model/modeldb.h"
#include "model/option_lists.h"
#include "testing/state_dir.h"
#include "user/test_driver.h"

namespace enginetest {

// Gives constraint-engine tests a fixture that opens the rules model, builds default settings into
// a devmode and printer data, creates a conflict result, and makes an owner window whose module is
// the resource library. TearDown frees all of these. Tests read and write items through Stored and
// Store. They check or apply job-type changes through CheckJobType and ApplyJobType, which turn
// the engine's zero-terminated id lists into vectors and then free them. Message-box texts are
// compared with resource strings through LastBoxText and Resource.
inline std::vector<WORD> Ids(const WORD* list) {
  std::vector<WORD> v;
  for (const WORD* p = list; p != nullptr && *p != 0; ++p) v.push_back(*p);
  return v;
}

class EngineTest : public ::testing::Test {
 protected:
  // The model must be open before default settings can be built from it, and the box log is
  // cleared so that a test sees only its own boxes.
  void SetUp() override {
    std::string path = std::string(UI_TEST_MODELS) + "/RULES.DDD";
    std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(OpenModelFile(wide.c_str(), &model_.named, &model_.linked), MODEL_OK);
    ASSERT_TRUE(BuildDefaultSettings(&model_, &dm_, &pd_, u"Rules"));
    result_ = CreateConstraintResult();
    ASSERT_NE(result_, nullptr);
    pxl::user::ClearMessageBoxes();
    // The boxes take their texts from the owner window's resource library.
    std::string library = PXLRES_LIBRARY;
    resources_ = LoadLibraryW(std::u16string(library.begin(), library.end()).c_str());
    ASSERT_NE(resources_, nullptr);
    owner_ = CreateWindowExW(0, WC_STATIC, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, resources_, nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  // Frees in reverse of SetUp: the window before the library its instance names, and the result
  // before the model; dialog scripts and boxes are cleared so they do not reach the next test.
  void TearDown() override {
    pxl::user::ClearDialogScripts();
    DestroyWindow(owner_);
    FreeLibrary(resources_);
    FreeConstraintResult(result_);
    CloseModelFiles(&model_.named, &model_.linked);
    pxl::user::ClearMessageBoxes();
  }
  // A failed read adds a test failure but does not stop the test; the value is still converted by
  // whatever type was reported.
  LONG Stored(ITEMID id) {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE v{};
    EXPECT_EQ(GetItemValue(id, &dm_, &pd_, &type, &size, &v), ITEM_OK) << id;
    return ReadValueAsInt(type, &v);
  }
  void Store(ITEMID id, LONG value) {
    const ITEMDEF* def = LookupItem(id);
    ASSERT_NE(def, nullptr);
    // Sixteen-bit types take the value narrowed to a WORD, so 70000 keeps only its low 16 bits,
    // 4464; any other type takes the LONG whole.
    ITEMVALUE v = def->type == ITEMTYPE_I16 || def->type == ITEMTYPE_U16
                      ? ItemWord(static_cast<WORD>(value)) : ItemLong(value);
    ASSERT_TRUE(SetItemValueChecked(id, &dm_, &pd_, -1, def->type, &v));
  }
  // Checks job type `value` and answers the status and the conflict list.
  int CheckJobType(WORD value, std::vector<WORD>* conflicts = nullptr, int mode = PHASE_INTERACTIVE) {
    ITEMVALUE v = ItemWord(value);
    WORD* list = nullptr;
    // A list is requested only when the caller wants conflicts; otherwise list stays null.
    int status = CheckItemChange(mode, &model_, &dm_, &pd_, nullptr, 413, ITEMTYPE_U16, &v, result_,
                                 conflicts != nullptr ? &list : nullptr);
    if (conflicts != nullptr) *conflicts = Ids(list);
    FreeItemIdList(list);
    return status;
  }
  // Applies job type `value` after checking it; answers the result and the
  // changed list.
  int ApplyJobType(WORD value, std::vector<WORD>* changed = nullptr, HWND owner = nullptr) {
    // Apply runs only after the check returns CHECK_DONE; any other status answers -1 without
    // calling ApplyItemChange.
    if (CheckJobType(value) != CHECK_DONE) return -1;
    ITEMVALUE v = ItemWord(value);
    WORD* list = nullptr;
    // A null owner falls back to the fixture's window, whose module supplies the box texts.
    int r = ApplyItemChange(owner != nullptr ? owner : owner_, &model_, &dm_, &pd_, 413, ITEMTYPE_U16, &v, &list,
                            result_);
    if (changed != nullptr) *changed = Ids(list);
    FreeItemIdList(list);
    return r;
  }
  std::u16string LastBoxText() {
    auto log = pxl::user::MessageBoxLog();
    // Answers empty text when no box was shown, else the text of the most recent box.
    return log.empty() ? u"" : log.back().text;
  }
  std::u16string Resource(UINT id) {
    std::u16string s;
    // The loader's return is not checked, so the answer is whatever it leaves in s.
    LoadResourceText(resources_, id, &s);
    return s;
  }
  // Declared first, so it is built before and destroyed after every other member.
  pxltest::ScopedStateDir state_;
  HMODULE resources_ = nullptr;
  HWND owner_ = nullptr;
  MODELDB model_{};
  DRVDEVMODE dm_{};
  PRINTERDATA pd_{};
  CONSTRAINTRESULT* result_ = nullptr;
};

}  // namespace enginetest
