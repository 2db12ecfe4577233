/*
 * Tests the spooler's form list through the Win32 form calls. It checks where each built-in form
 * sits, and adding, changing and deleting user forms. It also checks the error each refused call
 * sets, the access a change needs, and that a second process sees the changes. Form builds a user
 * form whose printable area is the whole sheet, and Enumerate reads the list back as comparable
 * FormEntry values. Sizes are in thousandths of a millimetre, so A4 is 210000 by 297000.
 */
#include <string>

#include "child_process.h"
#include "spooler_fixture.h"

namespace {

using spltest::SpoolerTest;

// The form carries FORM_USER and an imageable area from the origin to (cx, cy). Only the name
// pointer is stored, so the string must outlive the struct.
FORM_INFO_1W Form(const char16_t* name, LONG cx, LONG cy) {
  return FORM_INFO_1W{FORM_USER, const_cast<LPWSTR>(name), SIZEL{cx, cy}, RECTL{0, 0, cx, cy}};
}

// A copy of one enumerated form, taken out of the call's buffer. The defaulted == compares name,
// both sizes and flags, so a test can check a whole entry at once.
struct FormEntry {
  std::u16string name;
  LONG cx, cy;
  DWORD flags;
  bool operator==(const FormEntry&) const = default;
};

// The count written inside the lambda is thrown away, so EnumFormsW runs once more on the filled
// buffer to learn how many FORM_INFO_1W records it holds. Each record, name included, is then
// copied out before the buffer goes.
std::vector<FormEntry> Enumerate(HANDLE h) {
  auto buf = spltest::TwoCall([&](LPBYTE out, DWORD size, LPDWORD needed) {
    DWORD count = 0;
    return EnumFormsW(h, 1, out, size, needed, &count);
  });
  DWORD needed = 0, count = 0;
  EXPECT_TRUE(EnumFormsW(h, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed, &count));
  std::vector<FormEntry> out;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) out.push_back({forms[i].pName, forms[i].Size.cx, forms[i].Size.cy, forms[i].Flags});
  return out;
}

TEST_F(SpoolerTest, TheBuiltInFormsStandAtTheirPaperCodes) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  auto forms = Enumerate(h);
  // The list here holds the 118 built-in forms and nothing else.
  ASSERT_EQ(forms.size(), 118u);
  struct Code {
    std::size_t code;
    FormEntry form;
  };
  const Code codes[] = {
      {1, {u"Letter", 215900, 279400, FORM_BUILTIN}},  {5, {u"Legal", 215900, 355600, FORM_BUILTIN}},
      {7, {u"Executive", 184150, 266700, FORM_BUILTIN}}, {8, {u"A3", 297000, 420000, FORM_BUILTIN}},
      {9, {u"A4", 210000, 297000, FORM_BUILTIN}},      {11, {u"A5", 148000, 210000, FORM_BUILTIN}},
      {13, {u"B5 (JIS)", 182000, 257000, FORM_BUILTIN}}, {20, {u"Envelope #10", 104775, 241300, FORM_BUILTIN}},
      {27, {u"Envelope DL", 110000, 220000, FORM_BUILTIN}}, {70, {u"A6", 105000, 148000, FORM_BUILTIN}},
      {118, {u"PRC Envelope #10 Rotated", 458000, 324000, FORM_BUILTIN}},
  };
  // The list is ordered by paper code, with code n at index n - 1, so A4 (code 9) must be
  // forms[8].
  for (const Code& c : codes) EXPECT_EQ(forms[c.code - 1], c.form) << "paper code " << c.code;
  ClosePrinter(h);
}

TEST_F(SpoolerTest, FormsAreAddedChangedAndDeletedInTheirOrder) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  for (const char16_t* name : {u"PCustom Size 1", u"PCustom Size 2", u"PCustom Size 3"}) {
    FORM_INFO_1W form = Form(name, 210000, 297000);
    ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
  }
  // Names are matched without regard to case, so this name, which differs from "PCustom Size 2"
  // only in case, is refused as a duplicate.
  FORM_INFO_1W again = Form(u"pcustom size 2", 100000, 100000);
  EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&again)));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

  FORM_INFO_1W changed = Form(u"PCustom Size 2", 320000, 450000);
  // SetFormW replaces the sizes but keeps the form's place in the list.
  ASSERT_TRUE(SetFormW(h, const_cast<LPWSTR>(u"PCustom Size 2"), 1, reinterpret_cast<LPBYTE>(&changed)));
  ASSERT_TRUE(DeleteFormW(h, const_cast<LPWSTR>(u"PCustom Size 1")));
  auto forms = Enumerate(h);
  // The list holds 118 + 3 - 1 = 120 forms. Deleting Size 1 closes its gap, so Size 2 moves to
  // index 118 and Size 3 to index 119.
  ASSERT_EQ(forms.size(), 120u);
  EXPECT_EQ(forms[118], (FormEntry{u"PCustom Size 2", 320000, 450000, FORM_USER}));
  EXPECT_EQ(forms[119], (FormEntry{u"PCustom Size 3", 210000, 297000, FORM_USER}));

  // The lookup ignores case too, yet the form comes back under the name it was added with.
  auto buf = spltest::TwoCall([&](LPBYTE out, DWORD size, LPDWORD needed) {
    return GetFormW(h, const_cast<LPWSTR>(u"PCUSTOM SIZE 3"), 1, out, size, needed);
  });
  const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
  EXPECT_EQ(std::u16string(form->pName), u"PCustom Size 3");
  EXPECT_EQ(form->ImageableArea.bottom, 297000);

  struct Refusal {
    const char* what;
    BOOL (*call)(HANDLE);
    DWORD error;
  };
  const Refusal refusals[] = {
      {"get a missing form", [](HANDLE p) {
         DWORD needed = 0;
         return GetFormW(p, const_cast<LPWSTR>(u"PCustom Size 1"), 1, nullptr, 0, &needed);
       }, ERROR_INVALID_FORM_NAME},
      {"delete a missing form", [](HANDLE p) { return DeleteFormW(p, const_cast<LPWSTR>(u"Nope")); },
       ERROR_INVALID_FORM_NAME},
      {"change a missing form", [](HANDLE p) {
         FORM_INFO_1W f = Form(u"Nope", 1000, 1000);
         return SetFormW(p, const_cast<LPWSTR>(u"Nope"), 1, reinterpret_cast<LPBYTE>(&f));
       }, ERROR_INVALID_FORM_NAME},
      {"delete a built-in form", [](HANDLE p) { return DeleteFormW(p, const_cast<LPWSTR>(u"A4")); },
       ERROR_INVALID_PARAMETER},
      {"add a form of no size", [](HANDLE p) {
         FORM_INFO_1W f = Form(u"Flat", 0, 1000);
         return AddFormW(p, 1, reinterpret_cast<LPBYTE>(&f));
       }, ERROR_INVALID_FORM_SIZE},
      {"add an area outside the sheet", [](HANDLE p) {
         FORM_INFO_1W f = Form(u"Wide", 1000, 1000);
         f.ImageableArea.right = 2000;
         return AddFormW(p, 1, reinterpret_cast<LPBYTE>(&f));
       }, ERROR_INVALID_FORM_SIZE},
      {"add a form without a name", [](HANDLE p) {
         FORM_INFO_1W f = Form(u"", 1000, 1000);
         return AddFormW(p, 1, reinterpret_cast<LPBYTE>(&f));
       }, ERROR_INVALID_FORM_NAME},
      {"add at level 2", [](HANDLE p) {
         FORM_INFO_1W f = Form(u"Level", 1000, 1000);
         return AddFormW(p, 2, reinterpret_cast<LPBYTE>(&f));
       }, ERROR_INVALID_LEVEL},
  };
  for (const Refusal& r : refusals) {
    // Clearing the error first keeps an error left by an earlier call from passing for the
    // expected one.
    SetLastError(0);
    EXPECT_FALSE(r.call(h)) << r.what;
    EXPECT_EQ(GetLastError(), r.error) << r.what;
  }
  // No refusal changed the list.
  EXPECT_EQ(Enumerate(h).size(), 120u) << "no refused call changed the forms";
  ClosePrinter(h);
}

TEST_F(SpoolerTest, ChangingFormsNeedsAnAdministeringHandle) {
  HANDLE use = Open(PRINTER_ACCESS_USE);
  FORM_INFO_1W form = Form(u"Mine", 1000, 1000);
  // A handle opened only for use is refused an add.
  EXPECT_FALSE(AddFormW(use, 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ClosePrinter(use);
  // The print server's own handle, opened for administration.
  HANDLE server = nullptr;
  // A null printer name with SERVER_ACCESS_ADMINISTER opens the print server itself, and adding
  // through that handle succeeds.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, &defaults));
  EXPECT_TRUE(AddFormW(server, 1, reinterpret_cast<LPBYTE>(&form)));
  ClosePrinter(server);

  // With no count given, the very next EnumForms call fails with this error.
  pxl::FailCall(pxl::PlatformCall::kEnumForms, ERROR_NOT_ENOUGH_MEMORY);
  HANDLE h = Open(PRINTER_ACCESS_USE);
  // count starts at 7 so the check below shows that the failing call resets it to 0 rather than
  // leaving it untouched.
  DWORD needed = 0, count = 7;
  EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(count, 0u);
  ClosePrinter(h);
}

// Runs in a child process. It prints each form past the 118 built-ins as name=cxXcy; and returns 1
// if the printer won't open. The list is read again on each pass, and the loop ends at the list's
// end or at index 200.
PXL_CHILD_STEP(PrintLastForms) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(spltest::kPrinter), &h, nullptr)) return 1;
  for (std::size_t i = 118; i < 200; ++i) {
    auto forms = Enumerate(h);
    if (i >= forms.size()) break;
    std::printf("%s=%dx%d;", std::string(forms[i].name.begin(), forms[i].name.end()).c_str(), forms[i].cx,
                forms[i].cy);
  }
  ClosePrinter(h);
  return 0;
}

TEST_F(SpoolerTest, ASecondProcessSeesTheFormsChanged) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  FORM_INFO_1W a = Form(u"PCustom Size 1", 100000, 150000);
  FORM_INFO_1W b = Form(u"PCustom Size 2", 200000, 250000);
  ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&a)));
  ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&b)));
  // The child is a separate process, so its seeing both forms shows the additions reached state
  // that other processes read.
  EXPECT_EQ(pxltest::RunChild("PrintLastForms").output, "PCustom Size 1=100000x150000;PCustom Size 2=200000x250000;");
  a.Size = SIZEL{120000, 160000};
  a.ImageableArea = RECTL{0, 0, 120000, 160000};
  // Size and area change together, so the area stays inside the new sheet.
  ASSERT_TRUE(SetFormW(h, a.pName, 1, reinterpret_cast<LPBYTE>(&a)));
  ASSERT_TRUE(DeleteFormW(h, b.pName));
  // After the change and the delete, the child sees only the resized form.
  EXPECT_EQ(pxltest::RunChild("PrintLastForms").output, "PCustom Size 1=120000x160000;");
  ClosePrinter(h);
}

}  // namespace
