// The font substitution table: look-ups and edits, the table the model's
// string lists give (also when it outgrows its first buffer), and stored
// tables that are damaged.
#include "model/font_substitution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/printer_record.h"
#include "modeldb_fixture.h"
#include "printer_fixture.h"

namespace {

using modeltest::Wide;

// A table from pairs, as bytes laid out the way it is stored.
std::u16string Table(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
  // Each pair is the face, a NUL, the partner and a NUL, and one more NUL ends the table. No pairs
  // at all gives a lone NUL.
  std::u16string t;
  for (const auto& [face, partner] : pairs) {
    t += face;
    t.push_back(0);
    t += partner;
    t.push_back(0);
  }
  t.push_back(0);
  return t;
}

// The size is reported in bytes and includes the final NUL. It is halved to units so the copy
// holds the whole table.
std::u16string Bytes(const FONTSUBTABLE* table) {
  return std::u16string(table, FontSubstitutionTableSize(table) / sizeof(WCHAR));
}

// A missing match shows as "<null>", so look-ups can be compared as strings.
std::u16string Text(const WCHAR* w) { return w ? std::u16string(w) : u"<null>"; }

TEST(FontSubstitution, LooksUpExactFacesAndEdits) {
  const std::u16string table = Table({{u"Face A", u"Font X"}, {u"Face B", u"Font Y"}});
  EXPECT_EQ(FontSubstitutionTableSize(table.c_str()), table.size() * 2);
  EXPECT_EQ(Text(LookupFontSubstitution(table.c_str(), u"Face B")), u"Font Y");
  EXPECT_EQ(Text(LookupFontSubstitution(table.c_str(), u"Face A")), u"Font X");
  // Look-ups match whole face names exactly and by case. They never match partner text.
  EXPECT_EQ(Text(LookupFontSubstitution(table.c_str(), u"face b")), u"<null>");
  EXPECT_EQ(Text(LookupFontSubstitution(table.c_str(), u"Face")), u"<null>");
  EXPECT_EQ(Text(LookupFontSubstitution(table.c_str(), u"Font X")), u"<null>");

  // An existing face gets its partner replaced in place. A null partner removes the pair. A new
  // face is appended before the final NUL. Removing an absent face gives an unchanged copy.
  struct Case {
    const char16_t* face;
    const char16_t* partner;
    std::u16string expected;
  } cases[] = {
      {u"Face A", u"Font Z", Table({{u"Face A", u"Font Z"}, {u"Face B", u"Font Y"}})},
      {u"Face B", nullptr, Table({{u"Face A", u"Font X"}})},
      {u"Face C", u"Font W", Table({{u"Face A", u"Font X"}, {u"Face B", u"Font Y"}, {u"Face C", u"Font W"}})},
      {u"Face C", nullptr, table},
  };
  for (const Case& c : cases) {
    // Each edit returns a new table built from the unchanged input, and it is given back with
    // FreeFontSubstitutionTable.
    FONTSUBTABLE* edited = EditFontSubstitutionTable(table.c_str(), c.face, c.partner);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(Bytes(edited), c.expected) << modeltest::Narrow(c.face);
    EXPECT_TRUE(IsValidFontSubstitutionTable(edited, FontSubstitutionTableSize(edited)));
    FreeFontSubstitutionTable(edited);
  }

  // Removing the only pair leaves the final NUL alone.
  const std::u16string one = Table({{u"Face A", u"Font X"}});
  FONTSUBTABLE* empty = EditFontSubstitutionTable(one.c_str(), u"Face A", nullptr);
  ASSERT_NE(empty, nullptr);
  // Two bytes means the table holds only its final NUL.
  EXPECT_EQ(FontSubstitutionTableSize(empty), 2u);
  EXPECT_EQ(empty[0], 0);
  // An empty table takes an appended pair.
  FONTSUBTABLE* refilled = EditFontSubstitutionTable(empty, u"Face Q", u"Font Q");
  ASSERT_NE(refilled, nullptr);
  EXPECT_EQ(Bytes(refilled), Table({{u"Face Q", u"Font Q"}}));
  FreeFontSubstitutionTable(refilled);
  FreeFontSubstitutionTable(empty);
}

TEST(FontSubstitution, RefusesDamagedStoredTables) {
  // A valid table has an even byte size, pairs of non-empty names, and a double NUL exactly at its
  // end. A lone NUL is also valid, while a size of 0 is not.
  auto check = [](std::u16string t) { return IsValidFontSubstitutionTable(t.data(), t.size() * 2); };
  const std::u16string good = Table({{u"A", u"X"}, {u"B", u"Y"}});
  EXPECT_TRUE(check(good));
  EXPECT_TRUE(check(std::u16string(1, 0)));
  EXPECT_FALSE(IsValidFontSubstitutionTable(good.data(), good.size() * 2 - 1));  // odd size
  EXPECT_FALSE(check(good.substr(0, good.size() - 1)));                          // no final NUL
  EXPECT_FALSE(check(std::u16string(u"A\0X\0B", 5)));                            // half a pair
  EXPECT_FALSE(check(std::u16string(u"A\0X", 3)));                               // text runs off
  EXPECT_FALSE(check(std::u16string(u"A\0\0\0", 4)));                            // empty partner
  EXPECT_FALSE(check(std::u16string(u"A\0X\0\0\0", 6)));                         // bytes after the end
  EXPECT_FALSE(IsValidFontSubstitutionTable(good.data(), 0));
}

std::string SubstitutionModel(const std::string& device, const std::vector<std::string>& faces) {
  std::string text = modeltest::SmallModel();
  // Adds a feature whose two options refer to string lists 71 and 72. Each name on a list becomes
  // a face, and the list's text becomes its partner. List 71 always maps Face One and Face Two to
  // "Device One".
  text += "\n[feature 32772]\ntext = Substitutes\nlist-kind = 1\ndefault = 1\noptions = 9001 9002\n"
          "\n[option 9001]\ntext = one\nrefers = 11 71\nvalue = u16 0\n"
          "\n[option 9002]\ntext = two\nrefers = 11 72\nvalue = u16 1\n"
          "\n[string-list 71]\ntext = Device One\nfirst = \"Face One\" \"Face Two\"\n"
          "\n[string-list 72]\ntext = " + device + "\nfirst =";
  for (const std::string& f : faces) text += " \"" + f + "\"";
  return text + "\n";
}

std::u16string BuildFrom(const std::string& text, DWORD* capacity = nullptr) {
  modeltest::WrittenModel written(text);
  MODELDB db{};
  std::u16string path = Wide(written.path);
  // The model files are closed before the table is read, so the table must not depend on them. The
  // markers tell a file that failed to open apart from a model without a table.
  if (OpenModelFile(path.c_str(), &db.named, &db.linked) != MODEL_OK) return u"<unopened>";
  FONTSUBTABLE* table = BuildFontSubstitutionTable(&db);
  CloseModelFiles(&db.named, &db.linked);
  if (!table) return u"<null>";
  // The capacity of the last build is read only when a table was returned.
  if (capacity) *capacity = LastBuiltFontSubstitutionCapacity();
  std::u16string bytes = Bytes(table);
  FreeFontSubstitutionTable(table);
  return bytes;
}

TEST(FontSubstitution, BuildsThePairsOfTheModelsStringLists) {
  EXPECT_EQ(BuildFrom(SubstitutionModel("Device Two", {"Face Three"})),
            Table({{u"Face One", u"Device One"}, {u"Face Two", u"Device One"}, {u"Face Three", u"Device Two"}}));
  // A model without substitution lists has no table.
  EXPECT_EQ(BuildFrom(modeltest::SmallModel()), u"<null>");
}

TEST(FontSubstitution, GrowsPastItsFirstBufferForLongPairs) {
  // One pair far longer than the 1280-byte growth step, then many short
  // ones: the buffer grows until each fits and nothing is cut.
  const std::string long_device(1500, 'D');
  std::vector<std::string> faces{std::string(1800, 'F')};
  for (int i = 0; i < 60; ++i) faces.push_back("Face " + std::to_string(i));
  DWORD capacity = 0;
  const std::u16string built = BuildFrom(SubstitutionModel(long_device, faces), &capacity);
  std::vector<std::pair<std::u16string, std::u16string>> pairs{{u"Face One", u"Device One"},
                                                                {u"Face Two", u"Device One"}};
  for (const std::string& f : faces) pairs.emplace_back(Wide(f), Wide(long_device));
  EXPECT_TRUE(built == Table(pairs)) << "the grown table differs from its pairs";
  EXPECT_GE(capacity, built.size() * 2);
  // The capacity must be 1279 bytes plus a whole number of 1280-byte steps. The long pair alone,
  // 1801 plus 1501 units or 6604 bytes, already needs several steps.
  EXPECT_EQ((capacity - 1279) % 1280, 0u);
}

class StoredSubstitution : public printertest::PrinterTest {};

TEST_F(StoredSubstitution, SavesLoadsAndFallsBackToTheModelOnDamage) {
  // Without a stored table the sample model's pairs are the table.
  FONTSUBTABLE* model = LoadFontSubstitutionTable(printer_);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(Text(LookupFontSubstitution(model, u"Liberation Sans")), u"Arial");
  EXPECT_EQ(Text(LookupFontSubstitution(model, u"Liberation Mono")), u"Courier New");
  const std::u16string model_bytes = Bytes(model);
  FreeFontSubstitutionTable(model);

  const std::u16string saved = Table({{u"Face A", u"Font X"}});
  ASSERT_TRUE(SaveFontSubstitutionTable(printer_, 0, saved.c_str()));
  FONTSUBTABLE* loaded = LoadFontSubstitutionTable(printer_);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Bytes(loaded), saved);
  FreeFontSubstitutionTable(loaded);

  // One damaged table has lost its final NUL. The other ends after a face that has no partner.
  // Both fail validation, so the load returns the model's table.
  const std::u16string damaged[] = {saved.substr(0, saved.size() - 1), std::u16string(u"A\0X\0B\0", 6)};
  for (const std::u16string& d : damaged) {
    // The raw bytes are written straight under the table's blob, so the load sees them as stored.
    ASSERT_TRUE(WritePrinterDataBlob(printer_, d.data(), static_cast<DWORD>(d.size() * 2), BLOB_FONTSUBTABLE, 0));
    FONTSUBTABLE* fallback = LoadFontSubstitutionTable(printer_);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(Bytes(fallback), model_bytes);
    FreeFontSubstitutionTable(fallback);
  }
  // An odd size.
  ASSERT_TRUE(WritePrinterDataBlob(printer_, saved.data(), static_cast<DWORD>(saved.size() * 2 - 1), BLOB_FONTSUBTABLE, 0));
  // A stored size of an odd number of bytes also falls back to the model's table.
  FONTSUBTABLE* odd = LoadFontSubstitutionTable(printer_);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(Bytes(odd), model_bytes);
  FreeFontSubstitutionTable(odd);
}

}  // namespace
