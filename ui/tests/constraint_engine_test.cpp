// The constraint engine on the rules model: the fixed rules, the condition
// grammar, record types, mode merging, phases, the resolution outcomes with
// answers scripted through the window system, and the lists.

#include "engine_fixture.h"

namespace {

using enginetest::EngineTest;
using enginetest::Ids;

// Checks the engine's verdicts through the fixture's check helpers, reading the merged mode,
// record lists, conflict and related item lists off result_, then applies changes with box answers
// and dialog clicks scripted beforehand. The same result_ is reused across calls, each check
// replacing the previous verdict, and most apply tests run a check with the same value first.
// Alongside the engine runs are direct tests of MergeResolutionMode's precedence, the growth of ID
// lists, and CompareValues over types and operators.
TEST_F(EngineTest, AlternativesPassOverTheRestOfTheRun) {
  // A (or) B (or) C (and) D (ends): A holds, so B and C are never evaluated
  // (C would be a type error) and the group is A and D.
  std::vector<WORD> conflicts;
  ASSERT_EQ(CheckJobType(1, &conflicts), CHECK_DONE);
  EXPECT_EQ(result_->mode, RESOLVE_ASK);
  // Conflicts list the items of the holding group and then the job type being changed.
  EXPECT_EQ(conflicts, (std::vector<WORD>{16, 12, 413}));
  EXPECT_EQ(result_->records7.count, 1);
  std::vector<WORD> related(result_->related.ids, result_->related.ids + result_->related.count);
  EXPECT_EQ(related, (std::vector<WORD>{16, 7, 12})) << "every tested item, applied or not";
}

TEST_F(EngineTest, CustomSizeChecksRelateToWhatTheyMeasure) {
  // A size-range condition's verdict follows the output paper and the
  // custom dimensions: a change of any of them must re-check it.
  ASSERT_EQ(CheckJobType(8), CHECK_DONE);
  // The related list is copied out by count, since its storage may be inline or on the heap.
  std::vector<WORD> related(result_->related.ids, result_->related.ids + result_->related.count);
  for (WORD id : {16, 8, 261, 1033, 1042})
    EXPECT_NE(std::find(related.begin(), related.end(), id), related.end()) << id;
}

TEST_F(EngineTest, FailedGroupLeavesNothingToTheNextGroup) {
  std::vector<WORD> conflicts;
  ASSERT_EQ(CheckJobType(2, &conflicts), CHECK_DONE);
  EXPECT_EQ(result_->mode, RESOLVE_REFUSE);
  // Only the group that holds contributes its items; the failed group adds nothing.
  EXPECT_EQ(conflicts, (std::vector<WORD>{12, 413}));
}

TEST_F(EngineTest, MainConditionRecordAppliesWhenItsConditionFails) {
  std::vector<WORD> conflicts;
  ASSERT_EQ(CheckJobType(3, &conflicts), CHECK_DONE);  // stored job type 0: 413 = 3 fails
  EXPECT_EQ(result_->mode, RESOLVE_ASSIGN);
  EXPECT_EQ(result_->records8.count, 1);
  Store(413, 3);
  ASSERT_EQ(CheckJobType(3), CHECK_DONE);  // holds now: the record does not apply
  EXPECT_EQ(result_->mode, RESOLVE_SILENT);
  EXPECT_EQ(result_->records8.count, 0);
}

TEST_F(EngineTest, ModesMergeByPrecedence) {
  ASSERT_EQ(CheckJobType(4), CHECK_DONE);  // records with modes 5 and 2
  EXPECT_EQ(result_->mode, RESOLVE_REFUSE);
  ASSERT_EQ(CheckJobType(5), CHECK_DONE);  // modes 3 and 4
  EXPECT_EQ(result_->mode, RESOLVE_DIALOG);
  // From the table the precedence is 1 over 2 over 5 over 3 over 4 over 0, checked in both orders
  // for several pairs.
  struct Case {
    WORD current, next, merged;
  } cases[] = {
      {0, 4, 4}, {4, 3, 3}, {3, 5, 5}, {5, 2, 2}, {2, 1, 1}, {1, 2, 1},
      {2, 5, 2}, {5, 3, 5}, {3, 4, 3}, {4, 0, 4}, {0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MergeResolutionMode(c.current, c.next), c.merged) << c.current << " + " << c.next;
}

TEST_F(EngineTest, ValidationSkipsRecordsMarkedForIt) {
  // The same job type warns interactively but is silent in validation, since its record is skipped
  // there.
  ASSERT_EQ(CheckJobType(6, nullptr, PHASE_INTERACTIVE), CHECK_DONE);
  EXPECT_EQ(result_->mode, RESOLVE_WARN);
  ASSERT_EQ(CheckJobType(6, nullptr, PHASE_VALIDATION), CHECK_DONE);
  EXPECT_EQ(result_->mode, RESOLVE_SILENT);
}

TEST_F(EngineTest, RecordListMovesToTheHeapAndCopiesKeepIt) {
  ASSERT_EQ(CheckJobType(7), CHECK_DONE);  // nine records apply
  ASSERT_EQ(result_->records7.count, 9);
  // Nine records outgrow the inline storage, so the ids move to a heap buffer of capacity 13.
  EXPECT_NE(result_->records7.ids, result_->records7.inline_ids);
  EXPECT_EQ(result_->records7.capacity, 13);
  CONSTRAINTRESULT* copy = CreateConstraintResult();
  ASSERT_EQ(CopyConstraintResult(copy, result_), CHECK_DONE);
  ASSERT_EQ(copy->records7.count, 9);
  // The copy gets its own buffer with the same capacity; four more ids fill it to exactly 13, the
  // last at index 12.
  EXPECT_NE(copy->records7.ids, result_->records7.ids);
  EXPECT_EQ(copy->records7.capacity, 13) << "the copy keeps its capacity";
  for (WORD id = 100; id < 104; ++id) ASSERT_EQ(AddIdToList(&copy->records7, id), CHECK_DONE);
  EXPECT_EQ(copy->records7.count, 13);
  EXPECT_EQ(copy->records7.ids[12], 103);
  FreeConstraintResult(copy);
}

TEST_F(EngineTest, ListsGrowInStepsOfFiveAndIgnoreRepeats) {
  IDLIST<5> list{};
  list.capacity = 5;
  list.ids = list.inline_ids;
  for (WORD id = 1; id <= 5; ++id) ASSERT_EQ(AddIdToList(&list, id), CHECK_DONE);
  EXPECT_EQ(list.ids, list.inline_ids);
  // A repeat of 3 is ignored, so the count stays 5.
  ASSERT_EQ(AddIdToList(&list, 3), CHECK_DONE);
  EXPECT_EQ(list.count, 5);
  pxl::FailNextGlobalAlloc();
  // A failed allocation leaves count, storage and capacity as they were.
  EXPECT_EQ(AddIdToList(&list, 6), CHECK_NO_MEMORY);
  pxl::ClearGlobalAllocFailure();
  EXPECT_EQ(list.count, 5);
  EXPECT_EQ(list.ids, list.inline_ids) << "the list stays as it was";
  ASSERT_EQ(AddIdToList(&list, 6), CHECK_DONE);
  // The list grows by five, from 5 to 10, and now lives on the heap, so the test frees it with
  // GlobalFree.
  EXPECT_EQ(list.capacity, 10);
  GlobalFree(list.ids);
}

TEST_F(EngineTest, FixedRules) {
  struct Case {
    const char* name;
    ITEMID item;
    std::vector<std::pair<ITEMID, LONG>> settings;
    WORD mode;
    std::vector<WORD> conflicts;
  } cases[] = {
      {"adjustment under correction 4", 281, {{333, 4}}, RESOLVE_WARN, {333, 281}},
      {"adjustment without correction", 281, {{333, 0}}, RESOLVE_SILENT, {}},
      {"hue in monochrome", 285, {{275, 1}}, RESOLVE_WARN, {275, 285}},
      {"watermark text without a stamp", 358, {{366, 0}}, RESOLVE_WARN, {366, 358}},
      {"watermark text with a stamp", 358, {{366, 1}}, RESOLVE_SILENT, {}},
      {"colour balance in monochrome", 390, {{275, 1}}, RESOLVE_WARN, {275, 390}},
  };
  for (const Case& c : cases) {
    for (auto [id, value] : c.settings) Store(id, value);
    // The check runs with no value and type 0; conflicts name the setting first, then the item.
    // Stored settings are not put back between cases.
    WORD* list = nullptr;
    ASSERT_EQ(CheckItemChange(PHASE_INTERACTIVE, &model_, &dm_, &pd_, nullptr, c.item, 0, nullptr,
                              result_, &list),
              CHECK_DONE) << c.name;
    EXPECT_EQ(result_->mode, c.mode) << c.name;
    EXPECT_EQ(Ids(list), c.conflicts) << c.name;
    FreeItemIdList(list);
  }
}

TEST_F(EngineTest, ResolutionOutcomes) {
  struct Case {
    const char* name;
    WORD jobType;
    std::vector<int> answers;
    int result;
    LONG jobTypeAfter, duplexAfter, orientationAfter;
    size_t boxes;
  } cases[] = {
      {"question answered OK: value and assignment", 1, {IDOK}, APPLY_CHANGED, 1, 2, 1, 1},
      {"question cancelled: nothing written", 1, {IDCANCEL}, APPLY_NOT_CHANGED, 0, 1, 1, 1},
      {"refusal", 4, {}, APPLY_NOT_CHANGED, 0, 1, 1, 1},
      {"dialog accepted applies the assignments", 5, {}, APPLY_CHANGED, 5, 1, 2, 0},
      {"dialog cancelled: nothing written", 5, {}, APPLY_NOT_CHANGED, 0, 1, 1, 0},
      {"warning", 6, {}, APPLY_WARNED, 0, 1, 1, 1},
      {"silent", 7, {}, APPLY_CHANGED, 7, 1, 1, 0},
  };
  for (const Case& c : cases) {
    DRVDEVMODE savedDm = dm_;
    PRINTERDATA savedPd = pd_;
    pxl::user::ClearMessageBoxes();
    pxl::user::ScriptMessageBoxAnswers(c.answers);
    // The dialog is scripted for every case, but clicked OK only in the case whose name says
    // "accepted".
    const bool accept = std::string(c.name).find("accepted") != std::string::npos;
    pxl::user::ScriptDialog(532, [accept](HWND dialog) { pxl::user::Click(dialog, accept ? IDOK : IDCANCEL); });
    ASSERT_EQ(CheckJobType(c.jobType), CHECK_DONE) << c.name;
    ITEMVALUE v = ItemWord(c.jobType);
    WORD* changed = nullptr;
    EXPECT_EQ(ApplyItemChange(owner_, &model_, &dm_, &pd_, 413, ITEMTYPE_U16, &v, &changed, result_),
              c.result) << c.name;
    EXPECT_EQ(Stored(413), c.jobTypeAfter) << c.name;
    EXPECT_EQ(Stored(16), c.duplexAfter) << c.name;
    EXPECT_EQ(Stored(7), c.orientationAfter) << c.name;
    EXPECT_EQ(pxl::user::MessageBoxLog().size(), c.boxes) << c.name;
    if (c.result == APPLY_CHANGED) {
      // On a change the job type heads the changed list.
      EXPECT_EQ(Ids(changed)[0], 413) << c.name;
    } else {
      EXPECT_EQ(changed, nullptr) << c.name;
    }
    FreeItemIdList(changed);
    // Scripts the case did not use are cleared so they cannot answer the next case's dialog.
    pxl::user::ClearDialogScripts();
    dm_ = savedDm;
    pd_ = savedPd;
  }
}

TEST_F(EngineTest, ValueEqualToTheStoredOneWritesNothing) {
  ASSERT_EQ(CheckJobType(0), CHECK_DONE);
  ITEMVALUE v = ItemWord(0);
  WORD* changed = nullptr;
  // A value equal to the stored one is no change, and no list is handed out.
  EXPECT_EQ(ApplyItemChange(nullptr, &model_, &dm_, &pd_, 413, ITEMTYPE_U16, &v, &changed, result_),
            APPLY_NOT_CHANGED);
  EXPECT_EQ(changed, nullptr);
}

TEST_F(EngineTest, RefusedCopiesChangePutsTheSavedValueBack) {
  ITEMVALUE five = ItemShort(5);
  WORD* changed = nullptr;
  // No check runs first; the refusal puts the stored copies value 1 back.
  EXPECT_EQ(ApplyItemChange(nullptr, &model_, &dm_, &pd_, 12, ITEMTYPE_I16, &five, &changed, result_),
            APPLY_NOT_CHANGED);
  EXPECT_EQ(Stored(12), 1) << "the refused value does not stay";
  EXPECT_EQ(changed, nullptr);
}

TEST_F(EngineTest, MissingArgumentsFail) {
  ITEMVALUE v = ItemWord(1);
  EXPECT_EQ(CheckItemChange(0, nullptr, &dm_, &pd_, nullptr, 413, ITEMTYPE_U16, &v, result_, nullptr),
            CHECK_FAILED);
  EXPECT_EQ(CheckItemChange(0, &model_, &dm_, &pd_, nullptr, 413, ITEMTYPE_U16, &v, nullptr, nullptr),
            CHECK_FAILED);
  WORD* changed = nullptr;
  EXPECT_EQ(ApplyItemChange(nullptr, &model_, nullptr, &pd_, 413, ITEMTYPE_U16, &v, &changed, result_),
            APPLY_FAILED);
  // Freeing a null verdict returns 0.
  EXPECT_EQ(FreeConstraintResult(nullptr), 0);
}

TEST_F(EngineTest, IncrementalCheckKeepsTheVerdictOfUnrelatedChanges) {
  ASSERT_EQ(CheckJobType(1), CHECK_DONE);
  ASSERT_EQ(result_->mode, RESOLVE_ASK);
  Store(12, 2);  // D no longer holds, so a full check clears the verdict
  ITEMVALUE v = ItemWord(1);
  // The changed-item list is zero-terminated; 14 is not among the items the verdict relates to, so
  // the verdict is kept.
  const WORD unrelated[] = {14, 0};
  ASSERT_EQ(CheckItemChange(0, &model_, &dm_, &pd_, unrelated, 413, ITEMTYPE_U16, &v, result_, nullptr),
            CHECK_DONE);
  EXPECT_EQ(result_->mode, RESOLVE_ASK) << "no related item changed: the verdict stays";
  const WORD related[] = {12, 0};
  // 12 is related, so the check runs again and finds D no longer holding.
  ASSERT_EQ(CheckItemChange(0, &model_, &dm_, &pd_, related, 413, ITEMTYPE_U16, &v, result_, nullptr),
            CHECK_DONE);
  EXPECT_EQ(result_->mode, RESOLVE_SILENT);
}

TEST(ConditionValues, CompareTable) {
  struct Case {
    BYTE op;
    WORD type;
    DWORD constant;
    DWORD item;
    int expected;
  } cases[] = {
      {1, ITEMTYPE_I16, 5, 5, COMPARE_TRUE},   {2, ITEMTYPE_I16, 5, 5, COMPARE_FALSE},
      {3, ITEMTYPE_I16, 5, 4, COMPARE_TRUE},   {3, ITEMTYPE_I16, 5, 0xFFFF, COMPARE_TRUE},
      {3, ITEMTYPE_U16, 5, 0xFFFF, COMPARE_FALSE}, {4, ITEMTYPE_I32, 5, 5, COMPARE_TRUE},
      {5, ITEMTYPE_U32, 5, 6, COMPARE_TRUE},   {6, ITEMTYPE_U32, 5, 4, COMPARE_FALSE},
      {3, ITEMTYPE_BOOL, 1, 0, COMPARE_BAD_OPERATOR}, {12, ITEMTYPE_I16, 1, 1, COMPARE_BAD_OPERATOR},
      {1, ITEMTYPE_FLOAT, 1, 1, COMPARE_BAD_TYPE},
  };
  // The constant is copied as four raw bytes in native order; the item value is set through its
  // 32-bit field.
  for (const Case& c : cases) {
    BYTE constant[4];
    std::memcpy(constant, &c.constant, 4);
    ITEMVALUE item{};
    item.dw = c.item;
    // 0xFFFF reads as -1 under ITEMTYPE_I16 but as 65535 under ITEMTYPE_U16, so the same operator
    // against 5 gives opposite verdicts.
    EXPECT_EQ(CompareValues(c.op, c.type, constant, c.type, &item), c.expected)
        << int(c.op) << " type " << c.type << " " << c.constant << " vs " << c.item;
  }
  BYTE one[4] = {1, 0, 0, 0};
  ITEMVALUE v = ItemDword(1);
  // Differing constant and item types are reported before any comparison, and a null constant is
  // reported as missing.
  EXPECT_EQ(CompareValues(1, ITEMTYPE_I16, one, ITEMTYPE_U16, &v), COMPARE_TYPES_DIFFER);
  EXPECT_EQ(CompareValues(1, ITEMTYPE_I16, nullptr, ITEMTYPE_I16, &v), COMPARE_MISSING);
}

TEST_F(EngineTest, OptionListStatesCarryTheVerdicts) {
  RegisterConstraintEngine();
  OPTIONLIST* list = GetItemOptionList(&model_, 413, nullptr);
  ASSERT_NE(list, nullptr);
  // The constraint states are attached to job type 413's option list; the entry at index 3 must
  // still read as the word value 3.
  ASSERT_TRUE(AttachConstraintStates(413));
  WORD type = 0;
  const void* value = nullptr;
  ASSERT_TRUE(GetOptionValueAt(list, 3, &type, &value));
  EXPECT_EQ(type, ITEMTYPE_U16);
  EXPECT_EQ(*static_cast<const WORD*>(value), 3);
  // Option lists are freed and the hooks reset, so the engine's registration does not reach later
  // tests.
  EXPECT_TRUE(FreeAllOptionLists());
  SetConstraintHooks(nullptr);
}

}  // namespace
