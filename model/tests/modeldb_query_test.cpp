// The model queries answer what the sample model's description says.
#include <cstring>
#include <functional>

#include "kernel/global_memory.h"
#include "kernel/locale.h"
#include "model/conversions.h"
#include "model/model_query.h"
#include "modeldb_fixture.h"

using modeltest::Narrow;
using modeltest::SmallModel;
using modeltest::WrittenModel;

namespace {

// Opens a model for one test, with the locale's country set; the country is
// read again for each test.
class Queries : public ::testing::Test {
 protected:
  // Member initializers run before SetUp. So blocks_ is counted and the locale is set to country 1
  // before the sample model is opened.
  void SetUp() override { Open(modeltest::SampleModelPath()); }
  // The model is closed before the block count is checked, so its own blocks are not taken for a
  // leak. The saved locale is restored and the country reloaded so the next test does not inherit
  // this test's country.
  void TearDown() override {
    ClosePrinterModelData(db);
    pxl::SetLocale(saved_);
    ReloadModelCountryCode();
    EXPECT_EQ(LiveBlockCount(), blocks_) << "a query left memory behind";
  }
  // An ASSERT failure here returns only from this helper, but as a fatal failure during SetUp it
  // stops the test body from running.
  void Open(const std::string& path) {
    std::u16string w = modeltest::Wide(path);
    db = OpenModelData(w.c_str());
    ASSERT_NE(db, nullptr);
  }
  // The language stays 0x0409 and only the country changes. ReloadModelCountryCode makes the
  // queries see the new country.
  void SetCountry(int country) {
    pxl::SetLocale({0x0409, country});
    ReloadModelCountryCode();
  }
  MODELDB* db = nullptr;
  // Declared before saved_, so it is initialized first, before the locale change.
  long blocks_ = LiveBlockCount();
  // SetLocale returns the previous setting, which TearDown puts back.
  pxl::LocaleSetting saved_ = pxl::SetLocale({0x0409, 1});
};

// Copies the text into a narrow string and frees the original. A null result becomes "(null)", so
// a failed query shows up as a mismatch rather than a crash.
std::string Take(LPWSTR text) {
  std::string s = text ? Narrow(text) : "(null)";
  FreeModelMemory(text);
  return s;
}

// Formats a default as "type T value" or "error N". The type picks the union member: text reads
// psz, I16 reads s, U16 reads w, and every other type, such as bool or 32-bit values, reads dw.
std::string Default(MODELDB* db, WORD item) {
  ITEMVALUE v{};
  WORD type = 0;
  int error = -1;
  if (!GetItemModelDefault(db, item, &v, &type, &error)) return "error " + std::to_string(error);
  std::string s = "type " + std::to_string(type) + " ";
  if (type == MODELVAL_TEXT) s += Narrow(v.psz);
  else if (type == MODELVAL_I16) s += std::to_string(v.s);
  else if (type == MODELVAL_U16) s += std::to_string(v.w);
  else s += std::to_string(v.dw);
  // The value is freed by its type only after formatting, since a text default owns its string.
  FreeItemModelDefault(v, type);
  return s;
}

// Reads the n-th option of an item and formats it as "text = value". The value is printed by type
// in the same way as in Default.
std::string Option(MODELDB* db, WORD item, WORD n) {
  LPWSTR text = nullptr;
  ITEMVALUE v{};
  WORD type = 0;
  int error = -1;
  if (!ReadFeatureOptionValue(db, item, n, &text, &v, &type, &error)) return "error " + std::to_string(error);
  std::string s = Narrow(text) + " = " +
                  (type == MODELVAL_TEXT ? Narrow(v.psz)
                   : type == MODELVAL_I16 ? std::to_string(v.s)
                   : type == MODELVAL_U16 ? std::to_string(v.w) : std::to_string(v.dw));
  // Releases both the option's text and its value together.
  FreeOptionPair(text, v, type);
  return s;
}

// Formats outer and imageable sizes as "WxL IWxIL", e.g. "2100x2970 2016x2886" for A4 (code 9).
// For a custom-size option the two pairs are the smallest and largest sizes allowed.
std::string Paper(MODELDB* db, WORD item, SHORT code) {
  LONG w = 0, l = 0, iw = 0, il = 0;
  int error = -1;
  ITEMVALUE v = ItemShort(code);
  if (!GetPaperDimensions(db, item, &v, &w, &l, &iw, &il, &error)) return "error " + std::to_string(error);
  return std::to_string(w) + "x" + std::to_string(l) + " " + std::to_string(iw) + "x" + std::to_string(il);
}

// Always searches the options of item 8. The mode decides which key field is matched: the id, the
// width and length, or the name.
std::string Find(MODELDB* db, int mode, PAPERKEY key) {
  PAPEROPTION found{};
  int error = -1;
  if (!FindPaperOption(db, 8, mode, &key, &found, &error)) return "error " + std::to_string(error);
  std::string s = Narrow(found.name) + " " + std::to_string(found.id) + " " +
                  std::to_string(found.width) + "x" + std::to_string(found.length);
  FreePaperOptionName(&found);
  return s;
}

// The returned text is never freed on its own; it is read before FreeFeatureRecord releases the
// record.
std::string Feature(MODELDB* db, WORD item) {
  BYTE kind = 0;
  WORD count = 0;
  const WCHAR* text = nullptr;
  MODELREC* rec = nullptr;
  if (!ReadFeatureRecord(db, item, &kind, &count, &text, &rec)) return "false";
  std::string s = Narrow(text) + " kind " + std::to_string(kind) + " options " + std::to_string(count);
  FreeFeatureRecord(&rec);
  return s;
}

// A nonzero status means the lookup failed and is printed instead of text, e.g. "status 2" for a
// string the model lacks.
std::string StringById(MODELDB* db, WORD id) {
  WCHAR* text = nullptr;
  WORD s = GetModelStringById(&db->named, &db->linked, id, &text);
  return s ? "status " + std::to_string(s) : Take(text);
}

std::string ItemString(MODELDB* db, WORD item, const ITEMVALUE* value) {
  WCHAR* text = nullptr;
  WORD s = GetModelString(&db->named, &db->linked, item, value, &text);
  return s ? "status " + std::to_string(s) : Take(text);
}

// Reads the tray or bin record that the code selects, then formats its text, the low and high size
// pairs and its range value. The pointers from GetRecordRangeLow/High are used only before the
// record is freed.
std::string Range(MODELDB* db, WORD key, WORD code) {
  ITEMVALUE v = ItemWord(code);
  MODELREC* rec = nullptr;
  WORD s = ReadModelRecordForItem(FALSE, &db->named, &db->linked, key, &v, nullptr, &rec);
  if (s) return "status " + std::to_string(s);
  const MODELPAIR* lo = GetRecordRangeLow(rec);
  const MODELPAIR* hi = GetRecordRangeHigh(rec);
  std::string out = Narrow(GetModelRecordText(rec)) + " " + std::to_string(lo->a) + "x" + std::to_string(lo->b) +
                    ".." + std::to_string(hi->a) + "x" + std::to_string(hi->b) + " value " + std::to_string(rec->range.value);
  FreeModelRecord(&rec, -1);
  return out;
}
}  // namespace

// Each row's lambda runs only inside the loop, after SetUp has opened the model, so all rows share
// the same open model and country 1.
TEST_F(Queries, AnswerWhatTheSampleDescriptionSays) {
  struct Row {
    const char* query;
    std::function<std::string()> ask;
    const char* answer;
  };
  // Values passed by pointer into some rows; they must outlive the loop, so they are declared
  // outside the table.
  const ITEMVALUE a4 = ItemShort(9), tray5 = ItemWord(9), finisher = ItemWord(27);
  const ITEMVALUE times = ItemText(u"Times New Roman"), timesLower = ItemText(u"times new roman");
  const Row rows[] = {
      {"model name", [&] { int e; return Take(GetModelName(db, &e)); }, "Korvane ChromaPage C4520"},
      {"item 258 string", [&] { return ItemString(db, 258, nullptr); }, "Korvane ChromaPage C4520"},
      {"header word (max copies)", [&] { return std::to_string(ReadModelHeaderWordOf(db)); }, "999"},
      {"colour kind", [&] { return std::to_string(GetHeaderByteKind(db)); }, "2"},
      {"extended fields", [&] { return std::to_string(GetHeaderByte7(db)); }, "1"},
      {"default orientation", [&] { return Default(db, 7); }, "type 5 1"},
      {"default paper, country 1", [&] { return Default(db, 8); }, "type 5 1"},
      {"default source", [&] { return Default(db, 13); }, "type 5 7"},
      {"default resolution", [&] { return Default(db, 14); }, "type 11 39322200"},
      {"default duplex", [&] { return Default(db, 16); }, "type 5 1"},
      {"default collate (bool)", [&] { return Default(db, 18); }, "type 1 1"},
      {"default tray", [&] { return Default(db, 264); }, "type 6 7"},
      {"default output bin", [&] { return Default(db, 265); }, "type 6 15"},
      {"default colour mode", [&] { return Default(db, 333); }, "type 6 1"},
      {"default stamp value", [&] { return Default(db, 400); }, "type 11 4294967295"},
      {"default stamp font (text)", [&] { return Default(db, 360); }, "type 20 Arial"},
      {"default job type", [&] { return Default(db, 413); }, "type 6 0"},
      {"default authentication", [&] { return Default(db, 1051); }, "type 6 0"},
      {"default output handling (linked file)", [&] { return Default(db, 1070); }, "type 6 0"},
      {"default duplex unit (bit feature)", [&] { return Default(db, 775); }, "type 1 1"},
      {"default stapler", [&] { return Default(db, 773); }, "type 1 0"},
      {"item the model does not describe", [&] { return Default(db, 1068); }, "error 1"},
      {"default rendering intent", [&] { return Default(db, 23); }, "type 11 2"},
      {"value feature absent from the model", [&] { return Default(db, 259); }, "error 2"},
      {"resolution option 2", [&] { return Option(db, 14, 2); }, "1200 dpi = 78644400"},
      {"paper option 3", [&] { return Option(db, 8, 3); }, "Executive = 7"},
      {"custom size option", [&] { return Option(db, 8, 11); }, "Custom Size 1 = 262"},
      {"paper option past the end", [&] { return Option(db, 8, 16); }, "error 2"},
      {"stamp font option 2 (text)", [&] { return Option(db, 360, 2); }, "Times New Roman = Times New Roman"},
      {"output handling option 2 (linked file)", [&] { return Option(db, 1070, 2); }, "No Reordering = 2"},
      {"tray record 5 (by position)", [&] { return Option(db, MODELKEY_TRAY, 5); }, "Tray 5 (High-Capacity Feeder) = 9"},
      {"bin record 2", [&] { return Option(db, MODELKEY_BIN, 2); }, "Finisher Bin = 27"},
      {"paper record 1", [&] { return Option(db, MODELKEY_PAPER, 1); }, "Letter = 1"},
      {"feature of item 8", [&] { return Feature(db, 8); }, "Paper Size kind 1 options 15"},
      {"feature of item 282 (group of 284)", [&] { return Feature(db, 282); }, "Brightness kind 4 options 4"},
      {"feature of a bit item", [&] { return Feature(db, 776); }, "Punch Unit kind 2 options 2"},
      {"has Executive", [&] { ITEMVALUE v = ItemShort(7); return std::to_string(HasOptionForValue(db, 8, &v)); }, "1"},
      {"has paper 2", [&] { ITEMVALUE v = ItemShort(2); return std::to_string(HasOptionForValue(db, 8, &v)); }, "0"},
      {"has finisher bin", [&] { return std::to_string(HasOptionForValue(db, 265, &finisher)); }, "1"},
      {"has the exact font text", [&] { return std::to_string(HasOptionForValue(db, 360, &times)); }, "1"},
      {"font text differs in case", [&] { return std::to_string(HasOptionForValue(db, 360, &timesLower)); }, "0"},
      {"A4 dimensions", [&] { return Paper(db, 8, 9); }, "2100x2970 2016x2886"},
      {"Letter dimensions", [&] { return Paper(db, 8, 1); }, "2159x2794 2075x2710"},
      {"Executive dimensions (linked file)", [&] { return Paper(db, 8, 7); }, "1842x2667 1758x2583"},
      {"envelope DL dimensions", [&] { return Paper(db, 8, 27); }, "1100x2200 1016x2116"},
      {"custom size 5: the range", [&] { return Paper(db, 8, 266); }, "900x1480 2970x4318"},
      {"paper the model lacks", [&] { return Paper(db, 8, 2); }, "error 2"},
      {"find by size, smallest custom size", [&] { return Find(db, PAPERFIND_BY_SIZE, {0, 900, 1480, nullptr}); }, "Custom Size 1 262 900x1480"},
      {"paper record by key", [&] { return Paper(db, MODELKEY_PAPER, 11); }, "1480x2100 1396x2016"},
      {"default paper name, country 1", [&] { int e; return Take(GetDefaultPaperName(db, 8, &e)); }, "Letter"},
      {"find by id", [&] { return Find(db, PAPERFIND_BY_ID, {13, 0, 0, nullptr}); }, "B5 (JIS) 13 1820x2570"},
      {"find by size", [&] { return Find(db, PAPERFIND_BY_SIZE, {0, 2970, 4200, nullptr}); }, "A3 8 2970x4200"},
      {"find by name", [&] { return Find(db, PAPERFIND_BY_NAME, {0, 0, 0, u"Envelope C5"}); }, "Envelope C5 28 1620x2290"},
      {"find by name, no match", [&] { return Find(db, PAPERFIND_BY_NAME, {0, 0, 0, u"envelope c5"}); }, "error 2"},
      {"find by size, no match", [&] { return Find(db, PAPERFIND_BY_SIZE, {0, 2100, 2971, nullptr}); }, "error 2"},
      {"string 3501", [&] { return StringById(db, 3501); }, "1"},
      {"string 4000", [&] { return StringById(db, 4000); }, "Guest"},
      {"string 4001", [&] { return StringById(db, 4001); }, "Korvane ChromaPage C4520"},
      {"string 3000", [&] { return StringById(db, 3000); }, "KVC4520.adj"},
      {"string the model lacks", [&] { return StringById(db, 3002); }, "status 2"},
      {"item string with a value", [&] { return ItemString(db, 8, &a4); }, "A4"},
      {"item string of a feature", [&] { return ItemString(db, 16, nullptr); }, "2-Sided Printing"},
      {"item string of a tray", [&] { return ItemString(db, MODELKEY_TRAY, &tray5); }, "Tray 5 (High-Capacity Feeder)"},
      {"tray 5 range", [&] { return Range(db, MODELKEY_TRAY, 9); }, "Tray 5 (High-Capacity Feeder) 2100x2794..2159x2970 value 9"},
      {"manual feed range", [&] { return Range(db, MODELKEY_TRAY, 4); }, "Manual Feed 900x1480..2970x4318 value 3"},
      {"finisher bin range", [&] { return Range(db, MODELKEY_BIN, 27); }, "Finisher Bin 1820x2570..2970x4200 value 3"},
      {"tray code 0 with a value", [&] { return Range(db, MODELKEY_TRAY, 0); }, "status 2"},
  };
  // The row's label is streamed with a failure, so one bad row does not hide the others.
  for (const Row& r : rows) {
    EXPECT_EQ(r.ask(), r.answer) << r.query;
  }
}

// With the sample model, countries 1, 2, 50–59 and 500–599 give Letter (value 1), while the
// bordering 49, 60, 499 and 600, plus 0 and 44, give A4 (value 9). For example, 59 gives 1 and 60
// gives 9.
TEST_F(Queries, DefaultPaperFollowsTheCountry) {
  struct Case {
    int country;
    const char* paper;
  } cases[] = {{1, "type 5 1"},   {2, "type 5 1"},   {50, "type 5 1"}, {59, "type 5 1"},
               {500, "type 5 1"}, {599, "type 5 1"}, {49, "type 5 9"}, {60, "type 5 9"},
               {499, "type 5 9"}, {600, "type 5 9"}, {0, "type 5 9"},  {44, "type 5 9"}};
  for (const Case& c : cases) {
    SetCountry(c.country);
    EXPECT_EQ(Default(db, 8), c.paper) << "country " << c.country;
  }
  // Country 49 picks A4, so the default dimensions are A4's: width 2100 and imageable length 2886,
  // the same numbers the A4 row of the first test shows.
  SetCountry(49);
  MODELPAPERSIZE size{};
  int error = -1;
  ASSERT_TRUE(GetDefaultPaperDimensions(db, 8, &size, &error));
  EXPECT_EQ(error, MODELERR_NONE);
  EXPECT_EQ(size.width, 2100);
  EXPECT_EQ(size.imageable_length, 2886);
  EXPECT_EQ(Take(GetDefaultPaperName(db, 8, &error)), "A4");
}

// Each case maps an item, with or without a value, to a section kind and id. Both 281 and 282 map
// to kind 4 id 284. Key 0x8001 with value 9 gives kind 10 id 9, and gives id 0 without a value.
// Keys 0x8004 and 0x800A map to themselves as kind 4, while 0x800B, 0 and 272 are not mapped.
TEST(ModelQueryMap, MapsItemsToSections) {
  struct Case {
    WORD item;
    bool with_value;
    WORD value;
    BOOL mapped;
    int kind;
    WORD id;
  } cases[] = {
      {282, false, 0, TRUE, 4, 284},  {281, false, 0, TRUE, 4, 284},  {395, false, 0, TRUE, 4, 395},
      {386, false, 0, TRUE, 4, 387},  {799, false, 0, FALSE, 0, 0},   {1027, false, 0, FALSE, 0, 0},
      {1, false, 0, TRUE, 1, 1},      {258, false, 0, TRUE, 1, 258},  {773, false, 0, TRUE, 3, 773},
      {800, false, 0, TRUE, 3, 800},  {801, false, 0, TRUE, 3, 801},  {8, false, 0, TRUE, 4, 8},
      {272, false, 0, FALSE, 0, 0},   {1120, false, 0, FALSE, 0, 0},  {0, false, 0, FALSE, 0, 0},
      {0x8001, true, 9, TRUE, 10, 9}, {0x8002, true, 7, TRUE, 5, 7},  {0x8003, true, 27, TRUE, 6, 27},
      {0x8001, false, 0, TRUE, 10, 0}, {0x8004, false, 0, TRUE, 4, 0x8004}, {0x800A, false, 0, TRUE, 4, 0x800A},
      {0x800B, false, 0, FALSE, 0, 0},
  };
  for (const Case& c : cases) {
    ITEMVALUE v = ItemWord(c.value);
    int kind = 0;
    WORD id = 0;
    EXPECT_EQ(MapItemToSection(c.item, c.with_value ? &v : nullptr, &kind, &id), c.mapped) << c.item;
    // Kind and id are checked only for mapped items; for unmapped ones the outputs are left
    // unchecked.
    if (c.mapped) {
      EXPECT_EQ(kind, c.kind) << c.item;
      EXPECT_EQ(id, c.id) << c.item;
    }
  }
  // Paper key with identifier 0: not found when a value was passed, a bad
  // argument when none was.
  modeltest::OpenModel db(modeltest::SampleModelPath());
  MODELREC* rec = nullptr;
  ITEMVALUE zero = ItemWord(0);
  // Identifier 0 for the paper key fails in both calls. In each case rec is left null, so nothing
  // has to be freed.
  EXPECT_EQ(ReadModelRecordForItem(FALSE, &db.named, &db.linked, 0x8001, &zero, nullptr, &rec), MODEL_NOT_FOUND);
  EXPECT_EQ(ReadModelRecordForItem(FALSE, &db.named, &db.linked, 0x8001, nullptr, nullptr, &rec), MODEL_BAD_ARGUMENT);
  EXPECT_EQ(rec, nullptr);
}

TEST_F(Queries, RecordLevelOptionsAndErrors) {
  MODELFILE* n = &db->named;
  MODELFILE* l = &db->linked;
  MODELREC* feature = nullptr;
  MODELREC* option = nullptr;
  int type = 0;
  // Feature 14, the resolution feature, is read by key from the named and linked files; it is the
  // parent for the option lookups below.
  ASSERT_EQ(ReadModelRecordByKey(FALSE, n, l, MODELREC_FEATURE, 14, 0, &feature), MODEL_OK);
  // Values compare by the option's type: 32 bits here.
  ITEMVALUE low16 = ItemDword(0x0258);
  // 0x0258 matches only the low 16 bits of 0x04B004B0. Because the option's value is compared as a
  // full 32-bit value, it is not found.
  EXPECT_EQ(FindOptionByValue(n, l, 14, feature, &low16, &type, &option), MODEL_NOT_FOUND);
  ITEMVALUE res = ItemDword(0x04B004B0);
  ASSERT_EQ(FindOptionByValue(n, l, 14, feature, &res, &type, &option), MODEL_OK);
  EXPECT_EQ(type, MODELREC_OPTION);
  EXPECT_EQ(option->id, 1402);
  // The option refers to no record: asking for it is not found.
  MODELREC* other = nullptr;
  // GetOptionRecord follows an option's reference. An option with no reference gives not found,
  // while passing a feature record instead of an option is a bad argument.
  EXPECT_EQ(GetOptionRecord(FALSE, n, l, option, &type, &other), MODEL_NOT_FOUND);
  EXPECT_EQ(GetOptionRecord(FALSE, n, l, feature, &type, &other), MODEL_BAD_ARGUMENT);
  EXPECT_EQ(GetModelRecordText(option) != nullptr, true);
  FreeModelRecord(&option, -1);
  // With the second flag FALSE, neither index 0 nor index 3 names an option of feature 14. With it
  // TRUE, index 0 gives option 1401, the one before 1402 found above.
  EXPECT_EQ(ReadFeatureOption(FALSE, FALSE, n, l, feature, 0, &type, &option), MODEL_NOT_FOUND);
  EXPECT_EQ(ReadFeatureOption(FALSE, FALSE, n, l, feature, 3, &type, &option), MODEL_NOT_FOUND);
  ASSERT_EQ(ReadFeatureOption(FALSE, TRUE, n, l, feature, 0, &type, &option), MODEL_OK);
  EXPECT_EQ(option->id, 1401);
  FreeModelRecord(&option, -1);
  // Item 258, the model name, is not an item with options, so it is a bad argument. The paper key
  // with index 10 gives paper record 28, which is read from the linked side because the first flag
  // is TRUE.
  EXPECT_EQ(ReadItemOptionRecord(FALSE, n, l, 14, 3, &type, &option), MODEL_NOT_FOUND);
  EXPECT_EQ(ReadItemOptionRecord(FALSE, n, l, 258, 1, &type, &option), MODEL_BAD_ARGUMENT);
  ASSERT_EQ(ReadItemOptionRecord(TRUE, n, l, MODELKEY_PAPER, 10, &type, &option), MODEL_OK);
  EXPECT_EQ(type, MODELREC_PAPER);
  EXPECT_EQ(option->id, 28);
  // Paper accessors answer only for papers.
  EXPECT_NE(GetPaperRecordMargins(option), nullptr);
  EXPECT_EQ(GetPaperRecordExtentB(option)->a, 6377);
  EXPECT_EQ(GetPaperRecordSize(feature), nullptr);
  EXPECT_EQ(GetRecordRangeLow(option), nullptr);
  FreeModelRecord(&option, -1);
  FreeModelRecord(&feature, -1);

  // Record names without decoding, options by the option flag.
  WCHAR* text = nullptr;
  // The flag TRUE asks for the name as an option. Feature 3602 answers with its text, while a bin
  // asked as an option is a bad argument, and string records never have a name here.
  ASSERT_EQ(GetModelRecordName(n, l, MODELREC_FEATURE, 3602, TRUE, &text), MODEL_OK);
  EXPECT_EQ(Take(text), "Times New Roman");
  ASSERT_EQ(GetModelRecordName(n, l, MODELREC_BIN, 15, FALSE, &text), MODEL_OK);
  EXPECT_EQ(Take(text), "Side Tray");
  EXPECT_EQ(GetModelRecordName(n, l, MODELREC_BIN, 15, TRUE, &text), MODEL_BAD_ARGUMENT);
  EXPECT_EQ(GetModelRecordName(n, l, MODELREC_STRING, 4000, FALSE, &text), MODEL_BAD_ARGUMENT);

  // String lists and pictures.
  MODELREC* list = nullptr;
  // String-list entries are numbered from 1: entry 4 is the last one, and both 5 and 0 are not
  // found.
  ASSERT_EQ(ReadModelRecordByKey(TRUE, n, l, MODELREC_STRINGLIST, 2, 0, &list), MODEL_OK);
  const WCHAR* entry = nullptr;
  ASSERT_EQ(GetStringListItem(list, 4, &entry), MODEL_OK);
  EXPECT_EQ(Narrow(entry), "Transparency");
  EXPECT_EQ(GetStringListItem(list, 5, &entry), MODEL_NOT_FOUND);
  EXPECT_EQ(GetStringListItem(list, 0, &entry), MODEL_NOT_FOUND);
  FreeModelRecord(&list, -1);
  MODELREC* ref = nullptr;
  ASSERT_EQ(ReadModelRecordByKey(TRUE, n, l, MODELREC_PICTUREREF, 1, 0, &ref), MODEL_OK);
  LONG x = 0, y = 0;
  BYTE* bits = nullptr;
  DWORD size = 0;
  // The picture reference gives the image's x and y and a byte block of 40 + 24 * 8 = 232 bytes.
  // The block is released with FreeModelMemory.
  ASSERT_EQ(ReadModelPicture(n, l, ref, &x, &y, &bits, &size), MODEL_OK);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(size, 40u + 24u * 8u);
  FreeModelMemory(bits);
  FreeModelRecord(&ref, -1);
}

// The colour byte in the header maps to a kind: 0 gives -1, 2 gives 2, and both 1 and 5 give 1.
// The extended byte is written as 0 and read back as 0.
TEST(ModelQueryHeader, ColourKindAndExtendedByte) {
  struct Case {
    int colour;
    int kind;
  } cases[] = {{0, -1}, {2, 2}, {5, 1}, {1, 1}};
  for (const Case& c : cases) {
    std::string text = SmallModel();
    // Inserted before max-copies so that both lines land inside the [model] section.
    text.insert(text.find("max-copies"), "colour = " + std::to_string(c.colour) + "\nextended = 0\n");
    WrittenModel m(text);
    std::u16string w = modeltest::Wide(m.path);
    MODELDB* db = OpenModelData(w.c_str());
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(GetHeaderByteKind(db), c.kind) << c.colour;
    EXPECT_EQ(GetHeaderByte7(db), 0);
    ClosePrinterModelData(db);
  }
  // A data file that is not a model gives no MODELDB; nor does a missing one.
  WrittenModel lower(SmallModel(), {}, "test.ddd");
  std::u16string w = modeltest::Wide(lower.path);
  EXPECT_EQ(OpenModelData(w.c_str()), nullptr);
  EXPECT_EQ(OpenModelData(u"/no/such/model.DDD"), nullptr);
  EXPECT_EQ(GetHeaderByteKind(nullptr), -1);
  EXPECT_EQ(GetHeaderByte7(nullptr), -1);
  EXPECT_FALSE(ClosePrinterModelData(nullptr));
}

// Each query is retried with the allocation after skip successful ones failing: skip 0 fails the
// first allocation, skip 1 the second, and so on. Once skip reaches the query's allocation count
// nothing fails and the loop stops. A query still failing after 500 tries ends the test.
TEST(ModelQueryMemory, EveryFailedAllocationIsUndoneAndReported) {
  // Each query runs with its n-th allocation failing, for every n until it
  // succeeds: it must report out of memory (or fail) and leave nothing behind.
  modeltest::OpenModel db(modeltest::SampleModelPath());
  ASSERT_EQ(db.status, MODEL_OK);
  // The MODELDB reuses the files that db opened and is never closed itself; the files are closed
  // once, by db's destructor.
  MODELDB model{db.named, db.linked};
  const ITEMVALUE executive = ItemShort(7);
  const std::function<bool()> queries[] = {
      [&] {
        ITEMVALUE v;
        WORD t;
        int e;
        const bool ok = GetItemModelDefault(&model, 360, &v, &t, &e);
        // The default is released only when the query succeeds; on failure there is nothing to
        // free.
        if (ok) FreeItemModelDefault(v, t);
        return ok;
      },
      [&] {
        LPWSTR t;
        ITEMVALUE v;
        WORD ty;
        int e;
        const bool ok = ReadFeatureOptionValue(&model, 360, 2, &t, &v, &ty, &e);
        if (ok) FreeOptionPair(t, v, ty);
        return ok;
      },
      [&] { PAPEROPTION p; int e; PAPERKEY k{0, 0, 0, u"Envelope DL"};
            bool ok = FindPaperOption(&model, 8, PAPERFIND_BY_NAME, &k, &p, &e); FreePaperOptionName(&p); return ok; },
      [&] { MODELREC* r; int e; bool ok = ReadPaperRecordForValue(&model, 8, &executive, &r, &e); FreePaperRecord(&r); return ok; },
      [&] { int e; LPWSTR n = GetDefaultPaperName(&model, 8, &e); FreeModelMemory(n); return n != nullptr; },
      [&] { MODELREC* r; WORD s = ReadModelRecordByKey(TRUE, &db.named, &db.linked, MODELREC_STRINGLIST, 1, 0, &r);
            FreeModelRecord(&r, -1); return s == MODEL_OK; },
      [&] { MODELREC* r; WORD s = ReadModelRecordByKey(TRUE, &db.named, &db.linked, MODELREC_CONSTRAINT, 1, 0, &r);
            FreeModelRecord(&r, -1); return s == MODEL_OK; },
      [&] { BYTE* b; DWORD n; WORD s = ReadModelBitmap(&db.named, &db.linked, &b, &n); FreeModelMemory(b); return s == MODEL_OK; },
      [&] { MODELDB* d = OpenModelData(modeltest::Wide(modeltest::SampleModelPath()).c_str());
            ClosePrinterModelData(d); return d != nullptr; },
  };
  int q = 0;
  for (const auto& query : queries) {
    ++q;
    for (unsigned skip = 0;; ++skip) {
      ASSERT_LT(skip, 500u) << "query " << q << " never succeeded";
      const long before = LiveBlockCount();
      // Set just before the query and cleared right after, so the leak check and the next query
      // run with normal allocation.
      pxl::FailNextGlobalAlloc(skip);
      const bool ok = query();
      pxl::ClearGlobalAllocFailure();
      // Compared on every pass, failed or not, so a partial result left behind by an out-of-memory
      // path is counted as a leak.
      EXPECT_EQ(LiveBlockCount(), before) << "query " << q << ", allocation " << skip;
      if (ok) break;
    }
  }
}

// The default option index of a feature is a 1-based position in its option
// list: 0 or a position past the list gives no model default.
TEST(ModelQueryDefault, TheDefaultIndexMustNameAnOption) {
  // The sample of small models has two paper options, so only indexes 1 (value 9) and 2 (value 1)
  // name an option. Index 0, index 3 and 65535 give no default.
  struct Case {
    const char* index;
    bool found;
    SHORT value;
  } cases[] = {{"0", false, 0}, {"1", true, 9}, {"2", true, 1}, {"3", false, 0}, {"65535", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    std::string text = SmallModel();
    // Both replaced strings, "default = 1" and "[feature 8]", are exactly 11 characters long.
    text.replace(text.find("default = 1"), 11, std::string("default = ") + c.index);
    // Item 16 shares the paper options, so the country rule for item 8 stays out.
    text.replace(text.find("[feature 8]"), 11, "[feature 16]");
    WrittenModel m(text);
    std::u16string w = modeltest::Wide(m.path);
    MODELDB* db = OpenModelData(w.c_str());
    ASSERT_NE(db, nullptr);
    void* block = nullptr;
    WORD type = 0;
    // A default index that names no option gives a bad argument rather than not found, and no
    // block is allocated.
    EXPECT_EQ(ReadItemModelDefault(&db->named, &db->linked, 16, &block, &type, nullptr),
              c.found ? MODEL_OK : MODEL_BAD_ARGUMENT);
    EXPECT_EQ(block != nullptr, c.found);
    FreeModelMemory(block);
    ITEMVALUE v{};
    int error = -1;
    EXPECT_EQ(GetItemModelDefault(db, 16, &v, &type, &error), c.found);
    // The MODELDB-level call turns that into MODELERR_FAILED, and for a found default reports
    // MODELERR_NONE.
    EXPECT_EQ(error, c.found ? MODELERR_NONE : MODELERR_FAILED);
    if (c.found) {
      EXPECT_EQ(v.s, c.value);
    }
    ClosePrinterModelData(db);
  }
}
