// The five custom sizes as spooler forms under the model's prefix, seen by a
// second process, and the paper items kept in step with the forms.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "model/custom_forms.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "model/modeldb.h"
#include "modeldb_fixture.h"
#include "printer_fixture.h"

namespace {

// Environment variable the parent sets before re-running this program. Tests that must run in a
// child skip themselves when it is absent, so in an ordinary run they pass without doing anything.
constexpr char kChildFlag[] = "PXL_FORMS_CHILD";

// Gives each test the sample model in model_, opened before the test and closed after it. It also
// offers two ways to look for a form: the spooler's raw lookup, which sees stored names, and the
// driver's enumeration, which sees the names shown to the user.
class FormsTest : public printertest::PrinterTest {
 protected:
  // The model has to be open before any driver form call, since each of them takes &model_ to work
  // out the prefix and the custom-size names.
  void SetUp() override {
    PrinterTest::SetUp();
    std::u16string path = printertest::SampleModelPath();
    ASSERT_EQ(OpenModelFile(path.c_str(), &model_.named, &model_.linked), MODEL_OK);
  }
  // Closes the model before the base teardown, the reverse of the order in SetUp.
  void TearDown() override {
    CloseModelFiles(&model_.named, &model_.linked);
    PrinterTest::TearDown();
  }
  // Names as the spooler keeps them, without the driver's rewriting.
  bool SpoolerHas(const std::u16string& name) {
    // GetFormW takes a non-const name, so the lookup works on a copy.
    std::u16string n = name;
    DWORD needed = 0;
    // With no buffer and a size of zero, the call only reports the bytes it would need. A non-zero
    // count means the spooler holds a form of exactly this name, prefix included: "KV-C4520-Custom
    // Size 3" is found, but not "Custom Size 3".
    GetFormW(printer_, n.data(), 1, nullptr, 0, &needed);
    return needed > 0;
  }
  // Looks the name up in the driver's enumeration and, if asked, reports its width from Size.cx,
  // in thousandths of a millimetre.
  bool EnumeratedHas(const std::u16string& name, LONG* width = nullptr) {
    FORM_INFO_1W* forms = nullptr;
    DWORD size = 0;
    DWORD count = 0;
    // A failed enumeration reads as "not listed", the same answer as a missing form.
    if (!EnumFormsAlloc(printer_, &forms, &size, &count, &model_)) return false;
    bool found = false;
    // Stops at the first form of that name, so the width reported is the first match's.
    for (DWORD i = 0; i < count && !found; ++i) {
      if (forms[i].pName != nullptr && name == forms[i].pName) {
        found = true;
        if (width != nullptr) *width = forms[i].Size.cx;
      }
    }
    // The enumeration's buffer is released with the driver's own free call once the search is
    // over.
    FreeDriverForms(forms);
    return found;
  }
  // Builds a level-1 form whose imageable area is the whole sheet. The form only points at name,
  // so the string must outlive every use of the form.
  static FORM_INFO_1W Form(const char16_t* name, LONG cx, LONG cy) {
    FORM_INFO_1W form{};
    form.pName = const_cast<LPWSTR>(name);
    form.Size = {cx, cy};
    form.ImageableArea = {0, 0, cx, cy};
    return form;
  }
  // Value-initialised so both model handles start at zero before OpenModelFile fills them.
  MODELDB model_{};
};

TEST_F(FormsTest, CustomSizesAreStoredUnderThePrefixAndShownWithout) {
  // The prefix under which the sample model's forms are stored.
  const std::u16string prefix = u"KV-C4520-";
  WCHAR made[FORM_PREFIX_CHARS] = {};
  // MakeFormPrefix fills a buffer of FORM_PREFIX_CHARS characters, zeroed first.
  ASSERT_TRUE(MakeFormPrefix(&model_, made));
  EXPECT_EQ(std::u16string(made), prefix);

  FORM_INFO_1W size3 = Form(u"Custom Size 3", 100000, 150000);
  // Adding through the driver stores the form under the prefix. The spooler then knows only the
  // prefixed name, while the driver's enumeration shows the bare one. Adding the same size a
  // second time is refused.
  ASSERT_TRUE(AddDriverForm(printer_, 1, &size3, &model_));
  EXPECT_TRUE(SpoolerHas(prefix + u"Custom Size 3"));
  EXPECT_FALSE(SpoolerHas(u"Custom Size 3"));
  EXPECT_TRUE(EnumeratedHas(u"Custom Size 3"));
  EXPECT_FALSE(AddDriverForm(printer_, 1, &size3, &model_)) << "already exists";

  // A name outside the five is neither prefixed nor hidden; a foreign form
  // named like a custom size is hidden behind its first character.
  FORM_INFO_1W seven = Form(u"Custom Size 7", 100000, 100000);
  // "Custom Size 7" is not one of the five, so it is stored and shown under its own name.
  ASSERT_TRUE(AddDriverForm(printer_, 1, &seven, &model_));
  EXPECT_TRUE(SpoolerHas(u"Custom Size 7"));
  EXPECT_TRUE(EnumeratedHas(u"Custom Size 7"));
  FORM_INFO_1W foreign = Form(u"Custom Size 2", 90000, 90000);
  // AddFormW goes to the spooler directly, so this form is stored without the prefix. The
  // enumeration then lists it with U+0081 in place of its first letter, which keeps it apart from
  // the driver's own custom size 2.
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<BYTE*>(&foreign)));
  EXPECT_FALSE(EnumeratedHas(u"Custom Size 2"));
  EXPECT_TRUE(EnumeratedHas(u"\x0081ustom Size 2"));

  // Changed through its shown name: the stored, prefixed form takes the new width, 120000 where it
  // was 100000.
  FORM_INFO_1W changed = Form(u"Custom Size 3", 120000, 150000);
  ASSERT_TRUE(SetDriverForm(printer_, u"Custom Size 3", 1, &changed, &model_));
  LONG width = 0;
  ASSERT_TRUE(EnumeratedHas(u"Custom Size 3", &width));
  EXPECT_EQ(width, 120000);

  // 512 bytes hold the level-1 form and its name. The driver hands back the name without the
  // prefix.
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
    // On Linux, /proc/self/exe is this program's own executable.
    execl("/proc/self/exe", "forms-child", "--gtest_filter=FormsChild.SeesCustomSize3", nullptr);
    // Reached only if execl fails. _exit leaves without running the parent's gtest and atexit
    // cleanup in the child.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that ended by a signal, or whose test failed, fails this check.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Deleting by the shown name removes the prefixed form, so a second delete finds nothing.
  ASSERT_TRUE(DeleteDriverForm(printer_, u"Custom Size 3", &model_));
  EXPECT_FALSE(SpoolerHas(prefix + u"Custom Size 3"));
  EXPECT_FALSE(DeleteDriverForm(printer_, u"Custom Size 3", &model_)) << "not found";
}

// Runs only as the child started above. With its own printer handle and model, it must read the
// 120000 width the parent set, which shows the change is held in the shared state folder and not
// in the parent's memory.
TEST(FormsChild, SeesCustomSize3) {
  if (std::getenv(kChildFlag) == nullptr) GTEST_SKIP() << "runs as the child of another test";
  // Opened with use access only; reading a form needs no more.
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

// Each case sets the paper code, size and item 19 text, then uses fields to tell UpdatePaperItems
// which of them to go by; the rest follow. Sizes are in 0.1 mm. Code 9 gives A4 at 2100 by 2970. A
// 2100 by 2970 size finds A4 and code 9. A 1234 by 2345 size matches no form, so it keeps its size
// and takes code 0 with no name. Code 30000 lies past the forms and falls back to Letter, code 1.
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
    // Each case starts from a copy of the defaults, so one case's result does not carry into the
    // next.
    DRVDEVMODE d = dm;
    d.dm.dmPaperSize = c.paper;
    d.dm.dmPaperWidth = c.width;
    d.dm.dmPaperLength = c.length;
    ITEMVALUE name = ItemText(c.name);
    // Item 19 is the text the checks below read back as dmFormName.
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
  // Makes the next EnumForms call fail with ERROR_ACCESS_DENIED.
  pxl::FailCall(pxl::PlatformCall::kEnumForms, ERROR_ACCESS_DENIED, 0, 0);
  EXPECT_FALSE(UpdatePaperItems(&model_, &d, &pd, printer_, DM_PAPERSIZE));
  EXPECT_EQ(d.dm.dmPaperSize, 9);
  EXPECT_EQ(std::u16string(d.dm.dmFormName), u"Letter");
}

}  // namespace

namespace {

// Runs one test of this program in a child process: the custom-size names
// are process-wide, and a model that renames them must not rename them for
// the tests after it.
void RunChild(const char* filter) {
  // Unlike the fork in the first test, this one sets no PXL_STATE_DIR, so the child runs with the
  // parent's environment as it stands.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv(kChildFlag, "1", 1);
    std::string arg = std::string("--gtest_filter=") + filter;
    // The filter must be a single argument, so it is built in a string that stays alive for the
    // call.
    execl("/proc/self/exe", "forms-child", arg.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The filter goes into the failure message so a failing child can be told apart.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << filter;
}

// A test model of one paper-size feature: each paper gives an option (its
// text, referring to the paper record) and the paper record (its own text
// and size in 0.1 mm).
struct TestPaper {
  const char* option_text;
  int id;
  const char* paper_text;
  int width, length;
};
// Writes model text: a [model] section with the given name and form prefix, feature 8 "Paper Size"
// with default 1, and one option and one paper record per entry. Each paper's size is also used as
// its imageable area. For example, {"A4", 9, "A4", 2100, 2970} given first yields "[option 81]"
// with "refers = 10 9" and "value = i16 9", then "[paper 9]" with "size = 2100 2970".
std::string PaperModel(const std::string& name, const std::string& prefix,
                       std::initializer_list<TestPaper> papers) {
  std::string options, records;
  // Option numbers count up from 81, in the order the papers are given.
  int option = 81;
  for (const TestPaper& p : papers) {
    const std::string id = std::to_string(p.id);
    const std::string size = std::to_string(p.width) + " " + std::to_string(p.length);
    // Each number goes in with a leading space, so "options =" + options reads "options = 81 82
    // 83".
    options += ' ';
    options += std::to_string(option);
    records += "[option " + std::to_string(option++) + "]\ntext = " + p.option_text +
               "\nrefers = 10 " + id + "\nvalue = i16 " + id + "\n[paper " + id + "]\ntext = " +
               p.paper_text + "\nsize = " + size + "\nimageable = " + size + "\n";
  }
  return "[model]\ntitle = " + name + "\nversion = TEST:1.0.0\nname = " + name +
         "\nmax-copies = 9\nform-prefix = " + prefix +
         "\n[feature 8]\ntext = Paper Size\ndefault = 1\noptions =" + options + "\n" + records;
}

// A model whose paper options name custom sizes 1 and 3 (papers 262, 264).
const std::string kNamingModel = PaperModel("Naming", "NM-",
                                            {{"A4", 9, "A4", 2100, 2970},
                                             {"Long Banner", 264, "Banner", 2100, 9000},
                                             {"Wide Sheet", 262, "Wide", 4000, 3000}});

// The naming model changes process-wide names, so its test runs in a child process of its own.
TEST(CustomSizeNames, ComeFromThePaperOptionsOfTheModel) { RunChild("CustomNamesChild.*"); }

// Papers 262 and 264 give custom sizes 1 and 3, the paper id being 261 plus the size's number. So
// sizes 1 and 3 take the option texts, while 2 and 5 keep their default names; there is no size 6.
TEST(CustomNamesChild, TakesOptionTexts) {
  if (std::getenv(kChildFlag) == nullptr) GTEST_SKIP() << "runs as the child of another test";
  modeltest::WrittenModel written(kNamingModel);
  std::u16string path = modeltest::Wide(written.path);
  MODELDB* model = OpenModelData(path.c_str());
  ASSERT_NE(model, nullptr);
  struct Case {
    int n;
    std::u16string name;
  } cases[] = {{1, u"Wide Sheet"}, {2, u"Custom Size 2"}, {3, u"Long Banner"},
               {5, u"Custom Size 5"}};
  for (const Case& c : cases) EXPECT_EQ(std::u16string(GetCustomSizeName(model, c.n)), c.name);
  EXPECT_EQ(GetCustomSizeName(model, 6), nullptr);
  // The defaults of the name items take them.
  DRVDEVMODE dm;
  PRINTERDATA pd;
  // aszCustomName counts from zero: [2] is custom size 3 and [1] is custom size 2.
  ASSERT_TRUE(BuildDefaultSettings(model, &dm, &pd, u"Naming"));
  EXPECT_EQ(std::u16string(pd.aszCustomName[2]), u"Long Banner");
  EXPECT_EQ(std::u16string(pd.aszCustomName[1]), u"Custom Size 2");
  // The base name of custom-size names is now custom size 1's.
  EXPECT_TRUE(IsCustomSizeName(model, u"Wide Shee4"));
  EXPECT_FALSE(IsCustomSizeName(model, u"Custom Size 4"));
  // Pairs with the OpenModelData call above.
  ClosePrinterModelData(model);
}

// A model whose paper "Twin B" shares its size with other forms.
const std::string kTwinModel = PaperModel("Twins", "TW-", {{"Twin B", 9, "Twin B", 1500, 2500}});

// Runs TwinFormsChild in a fresh process, for the reason RunChild gives.
TEST_F(FormsTest, SharedSizesPreferNameCodeModelPaperThenCustomSize) { RunChild("TwinFormsChild.*"); }

// Child-only fixture that opens the Twins model. In the parent, SetUp skips before the base SetUp,
// and TearDown skips the base teardown to match, so the parent never tears down a printer it did
// not set up.
class TwinFormsChild : public printertest::PrinterTest {
 protected:
  void SetUp() override {
    if (std::getenv(kChildFlag) == nullptr) GTEST_SKIP() << "runs as the child of another test";
    PrinterTest::SetUp();
    std::u16string path = modeltest::Wide(written_.path);
    model_ = OpenModelData(path.c_str());
    ASSERT_NE(model_, nullptr);
  }
  void TearDown() override {
    ClosePrinterModelData(model_);
    if (std::getenv(kChildFlag) != nullptr) PrinterTest::TearDown();
  }
  // The 1-based position of a form as the driver enumerates it, or 0.
  SHORT Position(const std::u16string& name) {
    FORM_INFO_1W* forms = nullptr;
    DWORD size = 0;
    DWORD count = 0;
    SHORT position = 0;
    // An enumeration failure also gives 0, the same as a missing name.
    if (!EnumFormsAlloc(printer_, &forms, &size, &count, model_)) return 0;
    for (DWORD i = 0; i < count && position == 0; ++i) {
      // Cast to SHORT, the type of the paper codes it is compared with.
      if (forms[i].pName != nullptr && name == forms[i].pName) position = static_cast<SHORT>(i + 1);
    }
    FreeDriverForms(forms);
    return position;
  }
  modeltest::WrittenModel written_{kTwinModel};
  MODELDB* model_ = nullptr;
};

// The forms come in three sizes. At 150000 by 250000 thousandths of a mm (1500 by 2500 in 0.1 mm)
// are "Twin A", "Custom Size 1" and the model's "Twin B". At 1600 by 2600 are "Other" and "Custom
// Size 2". At 1700 by 2700 are "First" and "Second". The cases walk the order of preference: the
// key's name, the key's code, the model's paper, a custom size, then the first enumerated. So
// "Twin B" wins over "Twin A" and "First" over "Second".
TEST_F(TwinFormsChild, PicksAmongFormsOfOneSize) {
  struct Add {
    const char16_t* name;
    LONG cx, cy;
  } adds[] = {
      {u"Twin A", 150000, 250000},      {u"Custom Size 1", 150000, 250000},
      {u"Twin B", 150000, 250000},      {u"Other", 160000, 260000},
      {u"Custom Size 2", 160000, 260000}, {u"First", 170000, 270000},
      {u"Second", 170000, 270000},
  };
  for (const Add& a : adds) {
    FORM_INFO_1W form{};
    form.pName = const_cast<LPWSTR>(a.name);
    form.Size = {a.cx, a.cy};
    form.ImageableArea = {0, 0, a.cx, a.cy};
    // The first six characters of the name, narrowed, identify the failing add.
    ASSERT_TRUE(AddDriverForm(printer_, 1, &form, model_)) << std::string(a.name, a.name + 6);
  }
  PRINTERDATA pd{};  // no custom names stored: the display names count
  struct Case {
    const char* what;
    const char16_t* name;
    SHORT paper, width, length;
    const char16_t* want;  // null: no form
  } cases[] = {
      {"the key's name", u"Custom Size 1", 0, 1500, 2500, u"Custom Size 1"},
      {"the key's code", u"", Position(u"Custom Size 1"), 1500, 2500, u"Custom Size 1"},
      {"the model's paper of that size", u"", 0, 1500, 2500, u"Twin B"},
      {"a custom size", u"", 0, 1600, 2600, u"Custom Size 2"},
      {"else the first", u"", 0, 1700, 2700, u"First"},
      {"no form of that size", u"First", 0, 1800, 2800, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PAPERMATCH key{c.paper, c.width, c.length, const_cast<WCHAR*>(c.name)};
    PAPERMATCH match{};
    // Matched by size: a 1800 by 2800 key finds nothing even though it names "First", whose size
    // differs.
    BOOL found = FindFormForPaper(model_, nullptr, &pd, printer_, FORM_BY_SIZE, &key, &match);
    ASSERT_EQ(found != FALSE, c.want != nullptr);
    if (c.want == nullptr) continue;
    EXPECT_EQ(std::u16string(match.name), c.want);
    // match.paper is the chosen form's 1-based enumerated position, the same numbering that
    // Position gives.
    EXPECT_EQ(match.paper, Position(c.want));
    EXPECT_EQ(match.width, c.width);
    EXPECT_EQ(match.length, c.length);
    // Releases what the match holds before the next case fills it again.
    FreePaperMatch(&match);
  }
}

// Adds custom size 4 so the last enumerated form is a driver custom size. GetFormNameByIndex takes
// a 1-based position: on success it returns that position with the shown name, and for 0 or
// anything past count it returns 0 with a null name.
TEST_F(FormsTest, FormNamesByPositionShowCustomSizesWithoutPrefix) {
  FORM_INFO_1W size4 = Form(u"Custom Size 4", 100000, 100000);
  ASSERT_TRUE(AddDriverForm(printer_, 1, &size4, &model_));
  FORM_INFO_1W* forms = nullptr;
  DWORD size = 0;
  DWORD count = 0;
  // Enumerated only for the count; the list itself is released at once.
  ASSERT_TRUE(EnumFormsAlloc(printer_, &forms, &size, &count, &model_));
  FreeDriverForms(forms);
  // More than nine forms are needed, so that position 9 (A4) and the last position are different
  // forms.
  ASSERT_GT(count, 9u);
  struct Case {
    DWORD n;
    DWORD result;
    const char16_t* name;
  } cases[] = {{1, 1, u"Letter"}, {9, 9, u"A4"}, {count, count, u"Custom Size 4"},
               {count + 1, 0, nullptr}, {0, 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    WCHAR* name = nullptr;
    EXPECT_EQ(GetFormNameByIndex(printer_, c.n, &name, &model_), c.result);
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr);
    } else {
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(std::u16string(name), c.name);
    }
    // Called on every case, including those that leave the name null.
    FreeFormName(name);
  }
}

// Item 19 follows item 8 (a model paper or a custom size), and the paper
// items then follow the form of that name: a custom size's form, whatever
// label the user gave the size.
TEST_F(FormsTest, ResolvedPaperTakesTheNameOfItsCode) {
  // Form of custom size 2: 100000 by 200000 thousandths of a mm, that is, 1000 by 2000 in 0.1 mm.
  FORM_INFO_1W size2 = Form(u"Custom Size 2", 100000, 200000);
  ASSERT_TRUE(AddDriverForm(printer_, 1, &size2, &model_));
  DRVDEVMODE dm;
  PRINTERDATA pd;
  ASSERT_TRUE(BuildDefaultSettings(&model_, &dm, &pd, u"Office Laser"));
  // Index 1 of the custom width and length arrays is custom size 2, in 0.1 mm, matching the form
  // above.
  pd.awCustomWidth[1] = 1000;
  pd.awCustomLength[1] = 2000;
  WCHAR* last = nullptr;
  FORM_INFO_1W* forms = nullptr;
  DWORD size = 0;
  DWORD count = 0;
  ASSERT_TRUE(EnumFormsAlloc(printer_, &forms, &size, &count, &model_));
  FreeDriverForms(forms);
  // The last enumerated form is custom size 2, so its position, count, is the code a resolved
  // custom size 2 gets.
  ASSERT_EQ(GetFormNameByIndex(printer_, count, &last, &model_), count);
  ASSERT_EQ(std::u16string(last), u"Custom Size 2");
  FreeFormName(last);
  struct Case {
    const char* what;
    SHORT paper;
    const char16_t* name_before;
    const char16_t* label;  // of custom size 2
    SHORT want_paper, want_width, want_length;
    std::u16string want_name;
  } cases[] = {
      {"a model paper", 9, u"Letter", u"Custom Size 2", 9, 2100, 2970, u"A4"},
      {"a code the model lacks keeps the name", 3, u"Legal", u"Custom Size 2", 5, 2159, 3556, u"Legal"},
      {"a custom size", 263, u"Letter", u"Custom Size 2", static_cast<SHORT>(count), 1000, 2000, u"Custom Size 2"},
      {"a custom size with a label", 263, u"Letter", u"Half", static_cast<SHORT>(count), 1000, 2000,
       u"Custom Size 2"},
  };
  // Code 9 is a model paper and becomes A4. Code 3 is one the model lacks, so the earlier name
  // "Legal" decides and gives code 5. Code 263 is custom size 2 and becomes position count, with
  // the 1000 by 2000 size and the form's name, even when the size is labelled "Half".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ITEMVALUE label = ItemText(c.label);
    // The label is a printer-data item, so only pd is passed. It is set anew in each case, so each
    // case sees its own label.
    ASSERT_TRUE(SetItemValueChecked(1044, nullptr, &pd, -1, ITEMTYPE_WTEXT, &label));
    DRVDEVMODE d = dm;
    d.dm.dmPaperSize = c.paper;
    ITEMVALUE name = ItemText(c.name_before);
    ASSERT_TRUE(SetItemValueChecked(19, &d, nullptr, -1, ITEMTYPE_WTEXT, &name));
    // ResolvePaperSize works from the code and the item 19 text set just above.
    ASSERT_TRUE(ResolvePaperSize(&model_, &d, &pd, printer_));
    EXPECT_EQ(d.dm.dmPaperSize, c.want_paper);
    EXPECT_EQ(d.dm.dmPaperWidth, c.want_width);
    EXPECT_EQ(d.dm.dmPaperLength, c.want_length);
    EXPECT_EQ(std::u16string(d.dm.dmFormName), c.want_name);
  }
}

// Every forms call the spooler refuses is passed on as a failure.
TEST_F(FormsTest, RefusedFormsCallsFail) {
  FORM_INFO_1W size5 = Form(u"Custom Size 5", 100000, 100000);
  ASSERT_TRUE(AddDriverForm(printer_, 1, &size5, &model_));
  BYTE buffer[512];
  DWORD needed = 0;
  WCHAR* name = nullptr;
  FORM_INFO_1W* forms = nullptr;
  DWORD size = 0;
  DWORD count = 0;
  struct Case {
    const char* what;
    pxl::PlatformCall call;
    // The calls capture the locals by reference, so their outputs land in forms, name and buffer.
    std::function<BOOL()> run;
  } cases[] = {
      {"add", pxl::PlatformCall::kAddForm,
       [&] { FORM_INFO_1W f = Form(u"Custom Size 1", 1000, 1000); return AddDriverForm(printer_, 1, &f, &model_); }},
      {"set", pxl::PlatformCall::kSetForm,
       [&] { return SetDriverForm(printer_, u"Custom Size 5", 1, &size5, &model_); }},
      {"get", pxl::PlatformCall::kGetForm,
       [&] { return GetDriverForm(printer_, u"Custom Size 5", 1, buffer, sizeof(buffer), &needed, &model_); }},
      {"delete", pxl::PlatformCall::kDeleteForm,
       [&] { return DeleteDriverForm(printer_, u"Custom Size 5", &model_); }},
      {"enumerate", pxl::PlatformCall::kEnumForms,
       [&] { return EnumFormsAlloc(printer_, &forms, &size, &count, &model_); }},
      {"name by position", pxl::PlatformCall::kEnumForms,
       [&] { return static_cast<BOOL>(GetFormNameByIndex(printer_, 1, &name, &model_)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pxl::FailCall(c.call, ERROR_ACCESS_DENIED, 0, 0);
    EXPECT_FALSE(c.run());
    pxl::ClearFailures();
    EXPECT_TRUE(c.run()) << "and works again once the spooler does";
    // Put back what the working call changed.
    if (c.call == pxl::PlatformCall::kAddForm) {
      ASSERT_TRUE(DeleteDriverForm(printer_, u"Custom Size 1", &model_));
    }
    if (c.call == pxl::PlatformCall::kDeleteForm) {
      // Custom size 5 goes back so the cases after "delete" still find it.
      ASSERT_TRUE(AddDriverForm(printer_, 1, &size5, &model_));
    }
    // Outputs are released and reset to null after every case, so a case that filled nothing frees
    // nothing new.
    FreeDriverForms(forms);
    forms = nullptr;
    FreeFormName(name);
    name = nullptr;
  }
}

// On a model whose form prefix is empty, the driver's own custom
// sizes are stored under their display names and listed as they are, not
// with their first letter replaced; with a prefix, a foreign form of that
// name is still hidden.
TEST_F(FormsTest, CustomSizesOfAModelWithoutPrefixAreListedByName) {
  struct Case {
    const char* what;
    const char* prefix_line;
    bool own;  // added by the driver, else a foreign form of the same name
    bool listed;
  } cases[] = {
      {"no prefix, the driver's own size", "", true, true},
      {"prefix, the driver's own size", "form-prefix = PX-\n", true, true},
      {"prefix, a foreign form of that name", "form-prefix = PX-\n", false, false},
  };
  // Each case writes the small model with or without a form-prefix line, then adds the custom size
  // 4 form either through the driver or straight to the spooler. It checks whether the enumeration
  // lists the form by its display name, then deletes it under the name it was stored by, so the
  // next case starts without it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = modeltest::SmallModel();
    const std::string anchor = "max-copies = 99\n";
    // Inserts the prefix line just after "max-copies = 99" in the model's text.
    text.insert(text.find(anchor) + anchor.size(), c.prefix_line);
    modeltest::WrittenModel written(text);
    modeltest::OpenModel open(written.path);
    ASSERT_EQ(open.status, MODEL_OK);
    // db wraps the handles held by open, for the driver calls.
    MODELDB db{open.named, open.linked};
    // Copied into a string because Form keeps only a pointer to the name.
    std::u16string name = GetCustomSizeName(&db, 4);
    FORM_INFO_1W form = Form(name.c_str(), 120000, 180000);
    if (c.own) {
      ASSERT_TRUE(AddDriverForm(printer_, 1, &form, &db));
    } else {
      ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<BYTE*>(&form)));
    }
    FORM_INFO_1W* forms = nullptr;
    DWORD size = 0, count = 0;
    ASSERT_TRUE(EnumFormsAlloc(printer_, &forms, &size, &count, &db));
    bool listed = false;
    for (DWORD i = 0; i < count; ++i) listed = listed || (forms[i].pName != nullptr && name == forms[i].pName);
    FreeDriverForms(forms);
    EXPECT_EQ(listed, c.listed);
    WCHAR prefix[FORM_PREFIX_CHARS] = {};
    MakeFormPrefix(&db, prefix);
    // The driver stores its own form under the prefix; a foreign form has only the bare name.
    std::u16string stored = std::u16string(c.own ? prefix : u"") + name;
    DeleteFormW(printer_, stored.data());
    std::memset(&db, 0, sizeof db);
  }
}

}  // namespace
