// The options pass on a printer of the spooler: the paper size taken from
// the spooler form its value counts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constraints/constraint_engine.h"
#include "kernel/global_memory.h"
#include "model/defaults.h"
#include "ui_fixture.h"
#include "ui_internal.h"

namespace {

class OptionsPassTest : public uitest::UiTest {
 protected:
  // The 1-based position of the spooler form of that name, or 0.
  DWORD FormIndex(HANDLE printer, std::u16string_view name) {
    DWORD needed = 0, count = 0;
    EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) return 0;
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
      if (name == forms[i].pName) return i + 1;
    return 0;
  }
  SHORT Paper(const DRVDEVMODE& dm, const PRINTERDATA& pd) {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE v{};
    EXPECT_EQ(GetItemValue(8, &dm, &pd, &type, &size, &v), ITEM_OK);
    return v.s;
  }
};

TEST_F(OptionsPassTest, FormIndexBecomesThePaperOfThatName) {
  Initialize(uitest::kSample);
  HANDLE printer = Open(uitest::kSample);
  ModelForPrinter model(printer);
  ASSERT_TRUE(model);
  DRVDEVMODE dm{};
  PRINTERDATA pd{};
  ASSERT_TRUE(BuildDefaultSettings(model.get(), &dm, &pd, uitest::kSample));
  const DWORD a3 = FormIndex(printer, u"A3");  // never the default paper
  ASSERT_NE(a3, 0u);
  ITEMVALUE index = ItemShort(static_cast<SHORT>(a3));
  ASSERT_TRUE(SetItemValueChecked(8, &dm, &pd, -1, ITEMTYPE_I16, &index));
  LPWSTR text = nullptr;
  const int r = ConformSettingsToModel(TRUE, nullptr, printer, model.get(), &dm, &pd, &text);
  EXPECT_TRUE(r == APPLY_CHANGED || r == APPLY_NOT_CHANGED) << r;
  EXPECT_EQ(Paper(dm, pd), 8) << "the model's A3";
  if (text != nullptr) {
    EXPECT_EQ(std::u16string(text).find(u"Paper"), std::u16string::npos) << "not listed";
  }
  GlobalFree(text);

  // A count past the last form is no form: the pass fails and says so.
  index = ItemShort(static_cast<SHORT>(10000));
  ASSERT_TRUE(SetItemValueChecked(8, &dm, &pd, -1, ITEMTYPE_I16, &index));
  EXPECT_EQ(ConformSettingsToModel(TRUE, nullptr, printer, model.get(), &dm, &pd, &text), APPLY_FAILED);
  EXPECT_EQ(text, nullptr);
}

}  // namespace
