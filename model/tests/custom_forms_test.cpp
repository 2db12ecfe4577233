// The five custom sizes as spooler forms under the model's prefix, seen by a
// second process, and the paper items kept in step with the forms.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "model/custom_forms.h"
#include "model/defaults.h"
#include "model/modeldb.h"
#include "printer_fixture.h"

namespace {

constexpr char kChildFlag[] = "PXL_FORMS_CHILD";

class FormsTest : public printertest::PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    std::u16string path = printertest::SampleModelPath();
    ASSERT_EQ(OpenModelFile(path.c_str(), &model_.named, &model_.linked), MODEL_OK);
  }
  void TearDown() override {
    CloseModelFiles(&model_.named, &model_.linked);
    PrinterTest::TearDown();
  }
  // Names as the spooler keeps them, without the driver's rewriting.
  bool SpoolerHas(const std::u16string& name) {
    std::u16string n = name;
    DWORD needed = 0;
    GetFormW(printer_, n.data(), 1, nullptr, 0, &needed);
    return needed > 0;
  }
  bool EnumeratedHas(const std::u16string& name, LONG* width = nullptr) {
    FORM_INFO_1W* forms = nullptr;
    DWORD size = 0;
    DWORD count = 0;
    if (!EnumFormsAlloc(printer_, &forms, &size, &count, &model_)) return false;
    bool found = false;
    for (DWORD i = 0; i < count && !found; ++i) {
      if (forms[i].pName != nullptr && name == forms[i].pName) {
        found = true;
        if (width != nullptr) *width = forms[i].Size.cx;
      }
    }
    FreeDriverForms(forms);
    return found;
  }
  static FORM_INFO_1W Form(const char16_t* name, LONG cx, LONG cy) {
    FORM_INFO_1W form{};
    form.pName = const_cast<LPWSTR>(name);
    form.Size = {cx, cy};
    form.ImageableArea = {0, 0, cx, cy};
    return form;
  }
  MODELDB model_{};
};

TEST_F(FormsTest, CustomSizesAreStoredUnderThePrefixAndShownWithout) {
  const std::u16string prefix = u"KV-C4520-";
  WCHAR made[FORM_PREFIX_CHARS] = {};
  ASSERT_TRUE(MakeFormPrefix(&model_, made));
  EXPECT_EQ(std::u16string(made), prefix);

  FORM_INFO_1W size3 = Form(u"Custom Size 3", 100000, 150000);
  ASSERT_TRUE(AddDriverForm(printer_, 1, &size3, &model_));
  EXPECT_TRUE(SpoolerHas(prefix + u"Custom Size 3"));
  EXPECT_FALSE(SpoolerHas(u"Custom Size 3"));
  EXPECT_TRUE(EnumeratedHas(u"Custom Size 3"));
  EXPECT_FALSE(AddDriverForm(printer_, 1, &size3, &model_)) << "already exists";

  // A name outside the five is neither prefixed nor hidden; a foreign form
  // named like a custom size is hidden behind its first character.
  FORM_INFO_1W seven = Form(u"Custom Size 7", 100000, 100000);
  ASSERT_TRUE(AddDriverForm(printer_, 1, &seven, &model_));
  EXPECT_TRUE(SpoolerHas(u"Custom Size 7"));
  EXPECT_TRUE(EnumeratedHas(u"Custom Size 7"));
  FORM_INFO_1W foreign = Form(u"Custom Size 2", 90000, 90000);
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<BYTE*>(&foreign)));
  EXPECT_FALSE(EnumeratedHas(u"Custom Size 2"));
  EXPECT_TRUE(EnumeratedHas(u"\x0081ustom Size 2"));

  FORM_INFO_1W changed = Form(u"Custom Size 3", 120000, 150000);
  ASSERT_TRUE(SetDriverForm(printer_, u"Custom Size 3", 1, &changed, &model_));
  LONG width = 0;
  ASSERT_TRUE(EnumeratedHas(u"Custom Size 3", &width));
  EXPECT_EQ(width, 120000);

  BYTE buffer[512];
  DWORD needed = 0;
  ASSERT_TRUE(GetDriverForm(printer_, u"Custom Size 3", 1, buffer, sizeof(buffer), &needed,
                            &model_));
  EXPECT_EQ(std::u16string(reinterpret_cast<FORM_INFO_1W*>(buffer)->pName), u"Custom Size 3");

  // Seen from another process through the same state folder.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv(kChildFlag, "1", 1);
    setenv("PXL_STATE_DIR", state_.path().c_str(), 1);
    execl("/proc/self/exe", "forms-child", "--gtest_filter=FormsChild.SeesCustomSize3", nullptr);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ASSERT_TRUE(DeleteDriverForm(printer_, u"Custom Size 3", &model_));
  EXPECT_FALSE(SpoolerHas(prefix + u"Custom Size 3"));
  EXPECT_FALSE(DeleteDriverForm(printer_, u"Custom Size 3", &model_)) << "not found";
}

TEST(FormsChild, SeesCustomSize3) {
  if (std::getenv(kChildFlag) == nullptr) GTEST_SKIP() << "runs as the child of another test";
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printertest::kPrinter), &h, &defaults));
  MODELDB model{};
  std::u16string path = printertest::SampleModelPath();
  ASSERT_EQ(OpenModelFile(path.c_str(), &model.named, &model.linked), MODEL_OK);
  BYTE buffer[512];
  DWORD needed = 0;
  ASSERT_TRUE(GetDriverForm(h, u"Custom Size 3", 1, buffer, sizeof(buffer), &needed, &model));
  EXPECT_EQ(reinterpret_cast<FORM_INFO_1W*>(buffer)->Size.cx, 120000);
  CloseModelFiles(&model.named, &model.linked);
  ClosePrinter(h);
}

TEST_F(FormsTest, PaperItemsFollowTheForms) {
  DRVDEVMODE dm;
  PRINTERDATA pd;
  ASSERT_TRUE(BuildDefaultSettings(&model_, &dm, &pd, u"Office Laser"));
  struct Case {
    const char* what;
    DWORD fields;
    SHORT paper, width, length;
    const char16_t* name;
    SHORT want_paper, want_width, want_length;
    std::u16string want_name;
  } cases[] = {
      {"by code", DM_PAPERSIZE, 9, 0, 0, u"", 9, 2100, 2970, u"A4"},
      {"by name", DM_FORMNAME, 0, 0, 0, u"Legal", 5, 2159, 3556, u"Legal"},
      {"by size, the model's paper wins", DM_PAPERLENGTH | DM_PAPERWIDTH, 0, 2100, 2970, u"",
       9, 2100, 2970, u"A4"},
      {"size without a form keeps its size", DM_PAPERLENGTH | DM_PAPERWIDTH, 0, 1234, 2345,
       u"", 0, 1234, 2345, u""},
      {"code past the forms takes the defaults", DM_PAPERSIZE, 30000, 0, 0, u"", 1, 2159, 2794,
       u"Letter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DRVDEVMODE d = dm;
    d.dm.dmPaperSize = c.paper;
    d.dm.dmPaperWidth = c.width;
    d.dm.dmPaperLength = c.length;
    ITEMVALUE name = ItemText(c.name);
    ASSERT_TRUE(SetItemValueChecked(19, &d, nullptr, -1, ITEMTYPE_WTEXT, &name));
    ASSERT_TRUE(UpdatePaperItems(&model_, &d, &pd, printer_, c.fields));
    EXPECT_EQ(d.dm.dmPaperSize, c.want_paper);
    EXPECT_EQ(d.dm.dmPaperWidth, c.want_width);
    EXPECT_EQ(d.dm.dmPaperLength, c.want_length);
    EXPECT_EQ(std::u16string(d.dm.dmFormName), c.want_name);
  }
  // A failed enumeration leaves the paper items as they are.
  DRVDEVMODE d = dm;
  d.dm.dmPaperSize = 9;
  pxl::FailCall(pxl::PlatformCall::kEnumForms, ERROR_ACCESS_DENIED, 0, 0);
  EXPECT_FALSE(UpdatePaperItems(&model_, &d, &pd, printer_, DM_PAPERSIZE));
  EXPECT_EQ(d.dm.dmPaperSize, 9);
  EXPECT_EQ(std::u16string(d.dm.dmFormName), u"Letter");
}

}  // namespace
