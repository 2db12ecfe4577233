// Damaged model files are refused, and never read outside their buffer (the
// suite runs under AddressSanitizer, and the buffer is exactly the file).
#include <functional>

#include "model/conversions.h"
#include "model/model_query.h"
#include "modeldb_fixture.h"

using modeltest::OpenModel;
using modeltest::SampleSource;
using modeltest::SmallModel;
using modeltest::WrittenModel;

namespace {

// Reads a record the way the queries do: constraints of kind 7 by position,
// everything else by identifier.
WORD ReadRecord(OpenModel& db, const modelc::RecordSpan& r, const std::vector<modelc::RecordSpan>& all) {
  WORD key = r.id;
  if (r.type == MODELREC_CONSTRAINT) {
    key = 0;
    for (const auto& o : all) {
      if (o.type == MODELREC_CONSTRAINT && o.file == r.file) ++key;
      if (&o == &r) break;
    }
  }
  MODELREC* rec = nullptr;
  WORD s = ReadModelRecordByKey(TRUE, &db.named, &db.linked, r.type, key, 0, &rec);
  FreeModelRecord(&rec, -1);
  return s;
}

// Every read a model offers, whatever it answers; what matters is that none
// of them crashes or reads outside the file.
void ReadEverything(OpenModel& db, const std::vector<modelc::RecordSpan>& records) {
  // Whatever fails part way frees what it had made.
  const long blocks = LiveBlockCount();
  struct Balance {
    long before;
    ~Balance() { EXPECT_EQ(LiveBlockCount(), before) << "a refused read left memory behind"; }
  } balance{blocks};
  for (const auto& r : records) ReadRecord(db, r, records);
  for (int kind : {3, 4})
    for (WORD id : {8, 16, 773, 1070})
      for (WORD n = 0; n < 12; ++n) {
        MODELREC* rec = nullptr;
        ReadModelRecordByKey(FALSE, &db.named, &db.linked, kind, id, n, &rec);
        FreeModelRecord(&rec, -1);
      }
  BYTE* bits = nullptr;
  DWORD size = 0;
  ReadModelBitmap(&db.named, &db.linked, &bits, &size);
  FreeModelMemory(bits);
  WORD w = 0, w2 = 0;
  BYTE b = 0;
  char prefix[10];
  ReadModelHeaderWord(&db.named, &w);
  ReadModelHeaderByte2(&db.named, &b);
  ReadModelHeaderByte7(&db.named, &b);
  ReadModelFormPrefix(&db.named, prefix);
  ReadModelHeaderPair(&db.named, &w, &w2);
  MODELREC* header = nullptr;
  ReadModelHeader(&db.named, &header);
  FreeModelRecord(&header, -1);
}
}  // namespace

TEST(ModelDamage, TruncatedFilesAreRefusedWhereTheCutFalls) {
  WrittenModel whole(SampleSource());
  const std::vector<std::uint8_t> named = whole.out.named;
  const auto& records = whole.out.layout.records;
  std::vector<std::uint32_t> cuts = {0, 63, 64, 95, 224, 230, 236, whole.out.layout.named.fixed_end - 1,
                                     whole.out.layout.named.directory + 3};
  for (const auto& [kind, offset] : whole.out.layout.named.sections) {
    cuts.push_back(offset);
    cuts.push_back(offset + 5);
  }
  for (const auto& r : records)
    if (r.file == modelc::Place::kNamed) cuts.push_back((r.offset + r.end) / 2);
  for (std::uint32_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    whole.out.named.assign(named.begin(), named.begin() + cut);
    whole.Write();
    OpenModel db(whole.path);
    if (cut < 96) {
      EXPECT_EQ(db.status, MODEL_NOT_FOUND);  // the version text is not all there
      EXPECT_FALSE(db.named.loaded);
      continue;
    }
    if (cut < 224) {
      EXPECT_EQ(db.status, MODEL_NOT_FOUND);  // the linked name is not all there
      continue;
    }
    ASSERT_EQ(db.status, MODEL_OK);
    for (const auto& r : records) {
      // A record of the named file that the cut reaches, or any record once
      // the directory or its section is cut, is refused.
      const bool cut_off = r.file == modelc::Place::kNamed && r.end > cut;
      if (cut_off) {
        EXPECT_EQ(ReadRecord(db, r, records), MODEL_NOT_FOUND) << r.type << "/" << r.id;
      }
    }
    ReadEverything(db, records);
  }
}

TEST(ModelDamage, OffsetsCountsAndLengthsPastTheEndAreRefused) {
  const std::string sample = SampleSource();
  struct Case {
    const char* name;
    std::function<void(modelc::Knobs&)> knob;
    std::function<void(WrittenModel&)> patch;
    int type;  // the record read after the damage
    WORD id;
    WORD option;  // option index, for reads through a feature
    WORD status;
  };
  auto entry_offset = [](WrittenModel& m, int kind, int i) {
    return m.out.layout.named.sections.at(kind) + 4 + 2 + 7 * i + 3;
  };
  const Case cases[] = {
      {"directory past the end", [](modelc::Knobs& k) { k.directory_link = 0x00FFFFFF; }, nullptr,
       MODELREC_PAPER, 9, 0, MODEL_NOT_FOUND},
      {"directory offset wraps", [](modelc::Knobs& k) { k.directory_link = 0xFFFFFFF0; }, nullptr,
       MODELREC_PAPER, 9, 0, MODEL_NOT_FOUND},
      {"section past the end", [](modelc::Knobs& k) { k.section_offset[10] = 0x7FFFFFF0; }, nullptr,
       MODELREC_PAPER, 9, 0, MODEL_NOT_FOUND},
      {"section offset wraps", [](modelc::Knobs& k) { k.section_offset[10] = 0xFFFFFFFE; }, nullptr,
       MODELREC_PAPER, 9, 0, MODEL_NOT_FOUND},
      {"other sections still read", [](modelc::Knobs& k) { k.section_offset[10] = 0x7FFFFFF0; }, nullptr,
       MODELREC_STRING, 4000, 0, MODEL_OK},
      {"section count past the end", [](modelc::Knobs& k) { k.section_count[19] = 60000; }, nullptr,
       MODELREC_STRING, 4711, 0, MODEL_NOT_FOUND},
      {"count past the end, by position", [](modelc::Knobs& k) { k.section_count[7] = 60000; }, nullptr,
       MODELREC_CONSTRAINT, 59999, 0, MODEL_NOT_FOUND},
      {"record offset past the end", nullptr,
       [&](WrittenModel& m) { WrittenModel::PutU32(m.out.named, entry_offset(m, 19, 0), 0x7FFFFFFF); },
       MODELREC_STRING, 3000, 0, MODEL_NOT_FOUND},
      {"record offset at the very end", nullptr,
       [&](WrittenModel& m) {
         WrittenModel::PutU32(m.out.named, entry_offset(m, 19, 0), static_cast<std::uint32_t>(m.out.named.size()));
       },
       MODELREC_STRING, 3000, 0, MODEL_NOT_FOUND},
      {"option list length past the end", nullptr,
       [](WrittenModel& m) { WrittenModel::PutU32(m.out.named, m.Span(4, 8).list_lengths[0], 0xFFFFFFF0); },
       MODELREC_FEATURE, 8, 0, MODEL_NOT_FOUND},
      {"option list length past the end, by option", nullptr,
       [](WrittenModel& m) { WrittenModel::PutU32(m.out.named, m.Span(4, 8).list_lengths[0], 0xFFFFFFF0); },
       MODELREC_FEATURE, 8, 2, MODEL_NOT_FOUND},
      {"option count beyond its list", nullptr,
       [](WrittenModel& m) { WrittenModel::PutU16(m.out.named, m.Span(4, 8).list_lengths[0] + 4, 40000); },
       MODELREC_FEATURE, 8, 0, MODEL_NOT_FOUND},
      {"option count beyond its list, by option", nullptr,
       [](WrittenModel& m) { WrittenModel::PutU16(m.out.named, m.Span(4, 8).list_lengths[0] + 4, 40000); },
       MODELREC_FEATURE, 8, 30000, MODEL_NOT_FOUND},
      {"skipped list length past the end", nullptr,
       [](WrittenModel& m) { WrittenModel::PutU32(m.out.named, m.Span(14, 801).list_lengths[1], 0x00FFFFFF); },
       MODELREC_OPTION, 801, 0, MODEL_NOT_FOUND},
      {"value list count beyond its list", nullptr,
       [](WrittenModel& m) { WrittenModel::PutU16(m.out.named, m.Span(7, 1).list_lengths[0] + 4, 65535); },
       MODELREC_CONSTRAINT, 1, 0, MODEL_NOT_FOUND},
      {"value list shorter than its elements", nullptr,
       [](WrittenModel& m) { WrittenModel::PutU32(m.out.named, m.Span(7, 1).list_lengths[0], 12); },
       MODELREC_CONSTRAINT, 1, 0, MODEL_NOT_FOUND},
      {"text length past the end", nullptr,
       [](WrittenModel& m) { WrittenModel::PutU16(m.out.named, m.Span(19, 4000).offset + 6, 65535); },
       MODELREC_STRING, 4000, 0, MODEL_NOT_FOUND},
      {"string list count past the end", nullptr,
       [](WrittenModel& m) {
         const auto& s = m.Span(11, 2);
         WrittenModel::PutU16(m.out.named, s.offset + 6 + 2 + 11 + 2, 65535);
       },
       MODELREC_STRINGLIST, 2, 0, MODEL_NOT_FOUND},
      {"picture data past the end", nullptr,
       [](WrittenModel& m) { WrittenModel::PutU32(m.out.named, m.Span(12, 1).offset + 13, 0x7FFFFFFF); },
       MODELREC_PICTURE, 1, 0, MODEL_NOT_FOUND},
      {"picture size below its header", nullptr,
       [](WrittenModel& m) { WrittenModel::PutU32(m.out.named, m.Span(12, 1).offset + 13, 13); },
       MODELREC_PICTURE, 1, 0, MODEL_NOT_FOUND},
      {"picture data shorter than its bitmap header", nullptr,
       [](WrittenModel& m) { WrittenModel::PutU32(m.out.named, m.Span(12, 1).offset + 13, 14 + 39); },
       MODELREC_PICTURE, 1, 0, MODEL_NOT_FOUND},
      {"picture of an unknown kind", nullptr,
       [](WrittenModel& m) { m.out.named.at(m.Span(12, 1).offset + 6) = 3; },
       MODELREC_PICTURE, 1, 0, MODEL_BAD_ARGUMENT},
      {"size records past the end", nullptr,
       [&](WrittenModel& m) {
         int i = 0;
         for (const auto& r : m.out.layout.records)
           if (r.type == MODELREC_PAIRS) WrittenModel::PutU32(m.out.named, entry_offset(m, 17, i++), 0x7FFFFFFF);
       },
       MODELREC_PAPER, 1, 0, MODEL_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    modelc::Knobs knobs;
    if (c.knob) c.knob(knobs);
    WrittenModel m(sample, knobs);
    if (c.patch) {
      c.patch(m);
      m.Write();
    }
    OpenModel db(m.path);
    ASSERT_EQ(db.status, MODEL_OK);
    MODELREC* rec = nullptr;
    EXPECT_EQ(ReadModelRecordByKey(TRUE, &db.named, &db.linked, c.type, c.id, c.option, &rec), c.status);
    EXPECT_EQ(rec != nullptr, c.status == MODEL_OK);
    FreeModelRecord(&rec, -1);
    ReadEverything(db, m.out.layout.records);
  }
}

TEST(ModelDamage, AnEntryNamingAMissingLinkedFileIsNotFound) {
  WrittenModel m(SmallModel());
  const std::uint32_t entry = m.out.layout.named.sections.at(19) + 4 + 2;
  m.out.named.at(entry) = 1;  // the record is said to lie in the linked file
  m.Write();
  OpenModel db(m.path);
  ASSERT_EQ(db.status, MODEL_OK);
  MODELREC* rec = nullptr;
  EXPECT_EQ(ReadModelRecordByKey(FALSE, &db.named, &db.linked, MODELREC_STRING, 4000, 0, &rec),
            MODEL_NOT_FOUND);
  EXPECT_EQ(rec, nullptr);
}

// Fields a file gives that the queries follow further: an option may refer to
// a record of any type, and a text value may have any byte size.
TEST(ModelDamage, WhatAnOptionNamesIsFollowedSafely) {
  std::string text = SmallModel();
  text.replace(text.find("options = 81 82"), 15, "options = 81 82 83");
  text += R"(
[option 83]
text = Odd
refers = 19 4001
value = i16 5

[feature 360]
text = Stamp Font
default = 1
options = 3601

[option 3601]
text = Arial
value = text Arial
)";
  WrittenModel m(text);
  // The text value "Arial" with its NUL takes 12 bytes; state 9, so that the
  // value ends half way through a character, with no NUL of its own.
  WrittenModel::PutU16(m.out.named, m.Span(14, 3601).end - 12 - 2, 9);
  m.Write();
  std::u16string path = modeltest::Wide(m.path);
  MODELDB* db = OpenModelData(path.c_str());
  ASSERT_NE(db, nullptr);
  const long blocks = LiveBlockCount();

  // Option 83 refers to a string record whose text is empty: no record.
  MODELREC* option = nullptr;
  ASSERT_EQ(ReadModelRecordByKey(FALSE, &db->named, &db->linked, MODELREC_FEATURE, 8, 3, &option), MODEL_OK);
  MODELREC* target = nullptr;
  int type = 0;
  EXPECT_EQ(GetOptionRecord(FALSE, &db->named, &db->linked, option, &type, &target), MODEL_NOT_FOUND);
  EXPECT_EQ(target, nullptr);
  FreeModelRecord(&option, -1);
  LONG w = 0, l = 0, iw = 0, il = 0;
  int error = -1;
  ITEMVALUE odd = ItemShort(5);
  EXPECT_FALSE(GetPaperDimensions(db, 8, &odd, &w, &l, &iw, &il, &error));
  EXPECT_EQ(error, MODELERR_NOT_FOUND);

  // The odd-sized text value ends inside its own block: the half character
  // is completed with a zero byte, and a NUL follows.
  ITEMVALUE v{};
  WORD vtype = 0;
  ASSERT_TRUE(GetItemModelDefault(db, 360, &v, &vtype, &error));
  EXPECT_EQ(std::u16string(v.psz), u"Arial");
  FreeItemModelDefault(v, vtype);
  LPWSTR name = nullptr;
  ASSERT_TRUE(ReadFeatureOptionValue(db, 360, 1, &name, &v, &vtype, &error));
  EXPECT_EQ(std::u16string(v.psz), u"Arial");
  FreeOptionPair(name, v, vtype);

  EXPECT_EQ(LiveBlockCount(), blocks);
  ClosePrinterModelData(db);
}
