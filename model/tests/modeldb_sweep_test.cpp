// Mends of the model reader and queries: option values of another
// type than the caller's, strings that read as empty, unreadable options in
// the middle of a search, and a sweep that overwrites every field of the
// sample pair with a few hostile values and runs every query, the defaults
// and the merge over each result.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/conversions.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "model_battery.h"
#include "modeldb_fixture.h"
#include "printer_fixture.h"

namespace {

using modeltest::WrittenModel;

// The sample description compiled in memory, with its layout.
struct SamplePair {
  modelc::Output out;
  SamplePair() {
    modelc::Description d;
    std::string error;
    if (!modelc::Parse(modeltest::SampleSource(), &d, &error) || !modelc::Encode(d, {}, &out, &error))
      ADD_FAILURE() << error;
  }
};

// A MODELDB over buffers, as the fuzz target builds it.
struct BufferModel {
  MODELDB db{};
  BufferModel(const std::vector<std::uint8_t>& named, const std::vector<std::uint8_t>& linked) {
    Load(&db.named, named, MODELFILE_NAMED);
    Load(&db.linked, linked, MODELFILE_LINKED);
  }
  ~BufferModel() { CloseModelFiles(&db.named, &db.linked); }
  static void Load(MODELFILE* f, const std::vector<std::uint8_t>& bytes, DWORD kind) {
    ASSERT_EQ(LoadModelFileFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), f), MODEL_OK);
    f->kind = kind;
    CheckModelVersion(f);
  }
};

void Put(std::vector<std::uint8_t>& b, const modelc::FieldSpan& f, std::uint32_t v) {
  for (int i = 0; i < f.width; ++i) b.at(f.offset + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// A record of the sample as the writer laid it out.
const modelc::RecordSpan& Record(const modelc::Output& out, int type, std::uint16_t id) {
  for (const auto& r : out.layout.records)
    if (r.type == type && r.id == id) return r;
  ADD_FAILURE() << "no record " << type << "/" << id;
  return out.layout.records.front();
}

// The one-byte field of an option record that holds its value type.
const modelc::FieldSpan* ValueTypeField(const std::vector<std::uint8_t>& file, const modelc::RecordSpan& r,
                                        std::uint8_t type) {
  // The option's value ends the record: type byte, u16 size, the bytes
  // (i16 and text values carry no 1-byte field), so the last 1-byte field
  // holding that type is the type byte.
  const modelc::FieldSpan* found = nullptr;
  for (const auto& f : r.fields)
    if (f.width == 1 && !f.text && file.at(f.offset) == type) found = &f;
  return found;
}

// Changes the value type byte of an option record of the sample from one
// type to another.
void SetOptionValueType(modelc::Output& out, std::uint16_t option, std::uint8_t from, std::uint8_t to) {
  const auto& rec = Record(out, 14, option);
  auto& file = rec.file == modelc::Place::kNamed ? out.named : out.linked;
  const modelc::FieldSpan* field = ValueTypeField(file, rec, from);
  ASSERT_NE(field, nullptr) << "no value type " << int{from} << " in option " << option;
  Put(file, *field, to);
}

// One changed value type byte: an option carrying text where the caller asks
// with a number, or a number where it asks with text. The look-up reads only
// values of the caller's type; the mismatch is "not found", and the
// defaults and the merge go on without crashing.
TEST(ModelMends, OptionOfAnotherTypeIsNotFound) {
  SamplePair sample;
  struct Case {
    const char* what;
    std::uint16_t option;
    std::uint8_t stored_type;
    std::uint8_t new_type;
    WORD item;
    ITEMVALUE asked;
    bool found;
  } cases[] = {
      {"paper option Letter turned text, asked by number", 801, 5, 20, 8, ItemShort(1), false},
      {"the other papers still match", 801, 5, 20, 8, ItemShort(9), true},
      {"paper option Letter turned u16, asked as i16", 801, 5, 6, 8, ItemShort(1), false},
      {"font option turned u32, asked with text", 3602, 20, 11, 360, ItemText(u"Times New Roman"), false},
      {"unchanged font option", 3602, 20, 20, 360, ItemText(u"Times New Roman"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    modelc::Output out = sample.out;
    SetOptionValueType(out, c.option, c.stored_type, c.new_type);
    BufferModel model(out.named, out.linked);
    EXPECT_EQ(HasOptionForValue(&model.db, c.item, &c.asked) != FALSE, c.found);
    modelbattery::RunAll(&model.db);
  }
}

// A feature record's own identifier is the file's to choose: a feature that
// names another item than the one it is filed under must not change how the
// caller's value is read. The caller asks about an item, and its slot holds
// a value of that item's type; a paper code is never read as a text pointer.
TEST(ModelMends, FeatureNamingAnotherItemComparesByTheAskedItem) {
  SamplePair sample;
  struct Case {
    const char* what;
    std::uint16_t feature;      // the feature record patched
    std::uint16_t claimed_id;   // the identifier its record now holds
    std::uint16_t text_option;  // an option whose value turns text (0: none)
    WORD item;
    ITEMVALUE asked;
    bool found;
  } cases[] = {
      {"paper feature claiming the stamp font, asked by paper code", 8, 360, 0, 8, ItemShort(9), true},
      {"the same with a text option, asked by that option's code", 8, 360, 801, 8, ItemShort(1), false},
      {"the same, another paper still found", 8, 360, 801, 8, ItemShort(9), true},
      {"font feature claiming the paper size, asked with text", 360, 8, 0, 360, ItemText(u"Times New Roman"), true},
      {"font feature claiming the paper size, asked with another text", 360, 8, 0, 360, ItemText(u"Courier"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    modelc::Output out = sample.out;
    const auto& feature = Record(out, 4, c.feature);
    auto& file = feature.file == modelc::Place::kNamed ? out.named : out.linked;
    // The record: 4 unread bytes, then its u16 identifier.
    file.at(feature.offset + 4) = static_cast<std::uint8_t>(c.claimed_id);
    file.at(feature.offset + 5) = static_cast<std::uint8_t>(c.claimed_id >> 8);
    if (c.text_option != 0) SetOptionValueType(out, c.text_option, 5, 20);
    BufferModel model(out.named, out.linked);
    EXPECT_EQ(HasOptionForValue(&model.db, c.item, &c.asked) != FALSE, c.found);
    modelbattery::RunAll(&model.db);
  }
}

// A model default or option value stored with a type that fits no value of
// the item (122 is no type at all; a number for a text item; a text for a
// number item) is no value of the item: the queries answer "not found", and
// the defaults are built without it.
TEST(ModelMends, ValuesOfATypeTheItemCannotHoldAreNotFound) {
  SamplePair sample;
  struct Case {
    const char* what;
    std::uint16_t option;  // the item's default option, patched
    std::uint8_t stored_type;
    std::uint8_t new_type;
    WORD item;
  } cases[] = {
      {"text item, no type at all", 3601, 20, 122, 360},
      {"text item, a number type", 3601, 20, 5, 360},
      {"number item, no type at all", 805, 5, 122, 8},
      {"number item, a text", 805, 5, 20, 8},
      {"number item, another number type", 805, 5, 11, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    modelc::Output out = sample.out;
    SetOptionValueType(out, c.option, c.stored_type, c.new_type);
    BufferModel model(out.named, out.linked);
    const long blocks = LiveBlockCount();
    ITEMVALUE v{};
    WORD t = 0;
    int error = 0;
    EXPECT_FALSE(GetItemModelDefault(&model.db, c.item, &v, &t, &error));
    EXPECT_EQ(error, MODELERR_NOT_FOUND);
    // Option lists read the same value by its position.
    const WORD position = c.item == 8 ? 5 : 1;
    LPWSTR text = nullptr;
    EXPECT_FALSE(ReadFeatureOptionValue(&model.db, c.item, position, &text, &v, &t, &error));
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(LiveBlockCount(), blocks) << "a refused value leaked";
    // The defaults are built without the model's default for that item.
    DRVDEVMODE dm{};
    PRINTERDATA pd{};
    EXPECT_TRUE(BuildDefaultSettings(&model.db, &dm, &pd, u"Office Laser"));
    modelbattery::RunAll(&model.db);
  }
}

// A string record whose text begins with a NUL reads as empty, and an empty
// string is not found; and an option that cannot be read does not end a
// search for a value or a paper: a later matching option is still found.
TEST(ModelMends, EmptyLookingStringsAndUnreadableOptions) {
  // Item 16 lists an option the model lacks before two it has; item 8's
  // first paper option refers to a paper the model lacks.
  const std::string text = modeltest::SmallModel() + R"(
[feature 16]
text = Duplex
default = 2
options = 161 162 163
[option 162]
text = Long edge
value = i16 2
[option 163]
text = Short edge
value = i16 3
[string 3501]
text = Korvane
)";
  std::string model = text + R"(
[option 80]
text = Gone
refers = 10 77
value = i16 77
)";
  const std::string options = "options = 81 82";
  model.replace(model.find(options), options.size(), "options = 80 81 82");
  WrittenModel written(model);
  // The string's first character becomes a NUL (stored inverted: 0xFF).
  const modelc::RecordSpan& string = written.Span(19, 3501);
  for (const auto& f : string.fields) {
    if (f.text) {
      written.out.named.at(f.offset) = 0xFF;
      break;
    }
  }
  written.Write();
  modeltest::OpenModel open(written.path);
  ASSERT_EQ(open.status, MODEL_OK);
  MODELDB db{open.named, open.linked};
  struct Case {
    const char* what;
    std::function<std::string()> query;
    std::string expected;
  } cases[] = {
      {"string beginning with a NUL", [&] {
         WCHAR* t = nullptr;
         WORD s = GetModelStringById(&db.named, &db.linked, 3501, &t);
         FreeModelMemory(t);
         return std::to_string(s);
       }, std::to_string(MODEL_NOT_FOUND)},
      {"value after an unreadable option", [&] {
         ITEMVALUE v = ItemShort(3);
         return std::to_string(HasOptionForValue(&db, 16, &v));
       }, "1"},
      {"record of that value", [&] {
         ITEMVALUE v = ItemShort(3);
         MODELREC* option = nullptr;
         WORD s = ReadModelRecordForItem(FALSE, &db.named, &db.linked, 16, &v, nullptr, &option);
         std::string r = std::to_string(s);
         if (option) r.append(" ").append(std::to_string(option->id));
         FreeModelRecord(&option, -1);
         return r;
       }, "0 163"},
      {"a value no option has", [&] {
         ITEMVALUE v = ItemShort(4);
         return std::to_string(HasOptionForValue(&db, 16, &v));
       }, "0"},
      {"paper by name after an unreadable paper", [&] {
         PAPERKEY key{0, 0, 0, u"Letter"};
         PAPEROPTION found{};
         int error = 0;
         BOOL ok = FindPaperOption(&db, 8, PAPERFIND_BY_NAME, &key, &found, &error);
         std::string r = std::to_string(ok) + " " + std::to_string(found.id);
         FreePaperOptionName(&found);
         return r;
       }, "1 1"},
      {"paper by size after an unreadable paper", [&] {
         PAPERKEY key{0, 2100, 2970, nullptr};
         PAPEROPTION found{};
         int error = 0;
         BOOL ok = FindPaperOption(&db, 8, PAPERFIND_BY_SIZE, &key, &found, &error);
         std::string r = std::to_string(ok) + " " + std::to_string(found.id);
         FreePaperOptionName(&found);
         return r;
       }, "1 9"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.query(), c.expected) << c.what;
  std::memset(&db, 0, sizeof db);  // the files belong to `open`
}

// Every field of the sample pair, overwritten with a few hostile values:
// every query, the defaults and the merge run over the result without a
// crash, a read outside a buffer (AddressSanitizer) or a leak.
void SweepFile(int which, std::size_t part, std::size_t parts) {
  SamplePair sample;
  // Type bytes swapped for text, a number type and no type, counts and
  // lengths emptied or made huge.
  // Type bytes also take values that are no type at all.
  const std::vector<std::uint32_t> hostile1 = {0, 5, 20, 122, 0xFF};
  const std::vector<std::uint32_t> hostile2 = {0, 0xFFFF};
  std::size_t runs = 0;
  const auto& fields = which == 0 ? sample.out.layout.named.fields : sample.out.layout.linked.fields;
  const auto& bytes = which == 0 ? sample.out.named : sample.out.linked;
  for (std::size_t i = part; i < fields.size(); i += parts) {
    const modelc::FieldSpan& f = fields[i];
    // A text is swept at its first character only: a NUL (stored inverted
    // as 0xFF).
    if (f.text && i > 0 && fields[i - 1].text && fields[i - 1].offset + 1 == f.offset) continue;
    std::vector<std::uint32_t> values;
    if (f.text) values = {0xFF};
    else if (f.width == 1) values = hostile1;
    else if (f.width == 2) values = hostile2;
    else values = {0xFFFFFFFF, static_cast<std::uint32_t>(bytes.size() - 1)};
    for (std::uint32_t v : values) {
      std::vector<std::uint8_t> named = sample.out.named;
      std::vector<std::uint8_t> linked = sample.out.linked;
      Put(which == 0 ? named : linked, f, v);
      SCOPED_TRACE(std::string(which == 0 ? "named" : "linked") + " field at " + std::to_string(f.offset) +
                   " = " + std::to_string(v));
      BufferModel model(named, linked);
      const long blocks = LiveBlockCount();
      modelbattery::RunModelQueries(&model.db);
      ASSERT_TRUE(modelbattery::FeaturePeeksAgree(&model.db)) << "the in-place read of a feature differs";
      ASSERT_TRUE(modelbattery::OptionLookupsAgree(&model.db)) << "the in-place option look-up differs";
      // The defaults and the merge are the slow part: they run for the
      // values that turn a type byte into text or into no type (the faults
      // this sweep was made to catch) and for an emptied 16-bit count or
      // identifier.
      if ((f.width == 1 && (v == 20 || v == 122)) || (f.width == 2 && v == 0))
        modelbattery::RunDefaultsAndMerge(&model.db);
      ASSERT_EQ(LiveBlockCount(), blocks) << "a query leaked";
      ++runs;
    }
  }
  EXPECT_GT(runs, which == 0 ? 300u : 50u);
}

// The named file in three parts (every third field), so that they run side by side.
TEST(ModelMends, FieldSweepOverTheSampleNamedFile1) { SweepFile(0, 0, 3); }
TEST(ModelMends, FieldSweepOverTheSampleNamedFile2) { SweepFile(0, 1, 3); }
TEST(ModelMends, FieldSweepOverTheSampleNamedFile3) { SweepFile(0, 2, 3); }
TEST(ModelMends, FieldSweepOverTheSampleLinkedFile) { SweepFile(1, 0, 1); }

}  // namespace
