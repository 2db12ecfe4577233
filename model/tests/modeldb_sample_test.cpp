// The sample model the build compiled reads back as its description says.
#include <cstring>

#include "modeldb_fixture.h"

using modeltest::Narrow;
using modeltest::OpenModel;

namespace {
// Each test opens the sample model pair that the build compiled. Read frees the previous record
// before each read, so a test can read many records through the one pointer, and TearDown frees
// the last.
struct Sample : ::testing::Test {
  OpenModel db{modeltest::SampleModelPath()};
  MODELREC* rec = nullptr;
  void TearDown() override { FreeModelRecord(&rec, -1); }
  WORD Read(int kind, WORD id, WORD option = 0, BOOL full = TRUE) {
    FreeModelRecord(&rec, -1);
    return ReadModelRecordByKey(full, &db.named, &db.linked, kind, id, option, &rec);
  }
};
}  // namespace

TEST_F(Sample, HeaderAndFixedFields) {
  ASSERT_EQ(db.status, MODEL_OK);
  // 0x0100000C packs version 1.0.12, with patch 12 in the low 16 bits, matching the header's build
  // number 12.
  EXPECT_EQ(db.named.version, 0x0100000Cu);
  EXPECT_TRUE(db.linked.loaded);
  ASSERT_EQ(ReadModelHeader(&db.named, &rec), MODEL_OK);
  EXPECT_EQ(Narrow(rec->header.title), "Korvane ChromaPage C4520 model description");
  EXPECT_EQ(Narrow(rec->header.model_name), "Korvane ChromaPage C4520");
  EXPECT_EQ(Narrow(rec->header.linked_name), "KVC4520L.DDD");
  EXPECT_EQ(rec->header.build, 12);
  WORD word = 0, a = 0, b = 0;
  BYTE colour = 0, extended = 0;
  // Ten characters hold the nine of "KV-C4520-" and the terminating NUL.
  char prefix[10];
  EXPECT_EQ(ReadModelHeaderWord(&db.named, &word), MODEL_OK);
  EXPECT_EQ(word, 999);
  EXPECT_EQ(ReadModelHeaderByte2(&db.named, &colour), MODEL_OK);
  EXPECT_EQ(colour, 2);
  EXPECT_EQ(ReadModelHeaderByte7(&db.named, &extended), MODEL_OK);
  EXPECT_EQ(extended, 1);
  EXPECT_EQ(ReadModelFormPrefix(&db.named, prefix), MODEL_OK);
  EXPECT_STREQ(prefix, "KV-C4520-");
  EXPECT_EQ(ReadModelHeaderPair(&db.named, &a, &b), MODEL_OK);
  EXPECT_EQ(a, 1200);
  EXPECT_EQ(b, 600);
}

// Every record type of the sample decodes with its own type, identifier and the named-file
// selector. For types with a display text, that text is also read on its own.
TEST_F(Sample, EveryRecordTypeDecodes) {
  ASSERT_EQ(db.status, MODEL_OK);
  struct Case {
    int kind;
    WORD id;
    const char* text;  // display text, where the type has one
  } cases[] = {
      {MODELREC_BITFEATURE, 775, "Duplex Unit"}, {MODELREC_FEATURE, 8, "Paper Size"},
      {MODELREC_TRAY, 9, "Tray 5 (High-Capacity Feeder)"}, {MODELREC_BIN, 27, "Finisher Bin"},
      {MODELREC_CONSTRAINT, 1, nullptr}, {MODELREC_MAINCONSTRAINT, 1, nullptr},
      {MODELREC_PICTUREREF, 1, nullptr}, {MODELREC_PAPER, 8, "A3"},
      {MODELREC_STRINGLIST, 1, "Device Fonts"}, {MODELREC_PICTURE, 2, nullptr},
      {MODELREC_BITOPTION, 7752, "Installed"}, {MODELREC_OPTION, 3602, "Times New Roman"},
      {MODELREC_TEXTPAIR, 1, nullptr}, {MODELREC_FLAGBLOB, 1, nullptr},
      {MODELREC_PAIRS, 16384, nullptr}, {MODELREC_BLOB, 1, nullptr},
      {MODELREC_STRING, 4001, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(Read(c.kind, c.id), MODEL_OK);
    EXPECT_EQ(rec->type, c.kind);
    EXPECT_EQ(rec->id, c.id);
    EXPECT_EQ(rec->selector, MODEL_SELECT_NAMED);
    if (c.text) {
      BYTE sel = 0;
      // ReadModelRecordText takes no identifier and reads the record that LocateModelRecord has
      // just positioned the named file on, so the locate must come first.
      ASSERT_EQ(LocateModelRecord(0, &db.named, &db.linked, MODEL_DIR_NAMED, c.kind, c.id, &sel), MODEL_OK);
      WCHAR* text = nullptr;
      ASSERT_EQ(ReadModelRecordText(&db.named, c.kind, &text), MODEL_OK);
      EXPECT_EQ(Narrow(text), c.text);
      // Texts handed out by the reader are freed with FreeModelMemory.
      FreeModelMemory(text);
    }
  }
  // Spot checks of the decoded fields.
  ASSERT_EQ(Read(MODELREC_FEATURE, 8), MODEL_OK);
  EXPECT_EQ(rec->feature.default_index, 5);
  EXPECT_EQ(rec->feature.options.count, 15);
  EXPECT_EQ(rec->feature.range_id, 16384);
  // The feature's range_id of 16384 names this pairs record.
  ASSERT_EQ(Read(MODELREC_PAIRS, 16384), MODEL_OK);  // the custom-size range
  EXPECT_EQ(rec->pairs.first.a, 900);
  EXPECT_EQ(rec->pairs.second.b, 4318);
  ASSERT_EQ(Read(MODELREC_TRAY, 9), MODEL_OK);
  EXPECT_EQ(rec->range.value, 9);
  EXPECT_EQ(rec->range.low.a, 2100);
  EXPECT_EQ(rec->range.high.b, 2970);
  EXPECT_EQ(rec->range.papers.count, 2);
  ASSERT_EQ(Read(MODELREC_PAPER, 9), MODEL_OK);
  const MODELPAIR expect[6] = {{2100, 2970}, {2016, 2886}, {42, 42}, {42, 42}, {2100, 2970}, {8267, 11692}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(rec->paper.pairs[i].a, expect[i].a) << i;
    EXPECT_EQ(rec->paper.pairs[i].b, expect[i].b) << i;
  }
  ASSERT_EQ(Read(MODELREC_STRINGLIST, 1), MODEL_OK);
  ASSERT_EQ(rec->string_list.first.count, 3);
  EXPECT_EQ(Narrow(rec->string_list.first.texts[2]), "Times Roman");
  // Trailing spaces of a stored text are kept as they are.
  EXPECT_EQ(Narrow(rec->string_list.second.texts[0]), "Courier       ");
  ASSERT_EQ(rec->string_list.blob.size, 3u);
  EXPECT_EQ(rec->string_list.blob.data[2], 2);
  ASSERT_EQ(Read(MODELREC_PICTUREREF, 1), MODEL_OK);
  EXPECT_EQ(rec->picture_ref.x, 12);
  EXPECT_EQ(rec->picture_ref.picture_id, 2);
  EXPECT_EQ(rec->picture_ref.conditions.values[0].item, 8);
  ASSERT_EQ(Read(MODELREC_OPTION, 3602), MODEL_OK);
  EXPECT_EQ(rec->option.value.type, MODELVAL_TEXT);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(rec->option.value.data)), u"Times New Roman");
  ASSERT_EQ(Read(MODELREC_BLOB, 1), MODEL_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec->blob.data.data), rec->blob.data.size), "KVC4520");
  // The short form leaves out the lists that only the full record has.
  ASSERT_EQ(Read(MODELREC_OPTION, 1602, 0, FALSE), MODEL_OK);
  EXPECT_EQ(rec->option.main_constraints.count, 0);
  ASSERT_EQ(Read(MODELREC_OPTION, 1602), MODEL_OK);
  EXPECT_EQ(rec->option.main_constraints.count, 1);
}

TEST_F(Sample, RecordsOfTheLinkedFile) {
  ASSERT_EQ(db.status, MODEL_OK);
  // A paper whose section entry points into the linked file.
  ASSERT_EQ(Read(MODELREC_PAPER, 7), MODEL_OK);
  // Selector 1 shows that the paper record was read from the linked file.
  EXPECT_EQ(rec->selector, 1);
  EXPECT_EQ(Narrow(rec->paper.text), "Executive");
  EXPECT_EQ(rec->paper.pairs[0].a, 1842);
  // A feature in the linked file, whose options that file's directory lists.
  ASSERT_EQ(Read(MODELREC_FEATURE, 1070, 2), MODEL_OK);
  EXPECT_EQ(rec->type, MODELREC_OPTION);
  EXPECT_EQ(Narrow(rec->option.text), "No Reordering");
  EXPECT_EQ(Read(MODELREC_OPTION, 10702), MODEL_NOT_FOUND);  // not in the named directory
}

TEST_F(Sample, ModelPicture) {
  ASSERT_EQ(db.status, MODEL_OK);
  BYTE* bits = nullptr;
  DWORD size = 0;
  // The bitmap is searched for in both files, and the caller frees the buffer with
  // FreeModelMemory.
  ASSERT_EQ(ReadModelBitmap(&db.named, &db.linked, &bits, &size), MODEL_OK);
  // BITMAPINFOHEADER first: 40 bytes, 16 x 12, 24 bits; then the rows.
  ASSERT_EQ(size, 40u + 48u * 12u);
  DWORD header = 0, width = 0;
  std::memcpy(&header, bits, 4);
  std::memcpy(&width, bits + 4, 4);
  EXPECT_EQ(header, 40u);
  EXPECT_EQ(width, 16u);
  EXPECT_EQ(bits[14], 24);
  FreeModelMemory(bits);
}
