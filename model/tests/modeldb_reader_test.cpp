/*
 * Tests opening a model description pair and reading records from it: checks of the version text
 * and the file name, finding the linked file, refused arguments, cursor bounds, record look-up by
 * key and by index, and how fields decode. Most tests build a small model from text with
 * WrittenModel, open it with OpenModel, and compare the status with the loaded flags of both
 * files. Every record read is handed back to FreeModelRecord, which also clears the caller's
 * pointer.
 */
#include <cstring>

#include "modeldb_fixture.h"

using modeltest::Narrow;
using modeltest::OpenModel;
using modeltest::SmallModel;
using modeltest::WrittenModel;

// The packed version keeps the major number in the top byte, the minor in the next byte and the
// patch in the low 16 bits: "TEST:0.9.9" gives 0x00090009. Only major 1 and minor 0 with a patch
// up to 255 pass. A part too big for its field (patch 70000, major 256) or text that is not three
// numbers after the last colon is a malformed argument, and then no packed value is set.
TEST(ModelOpen, ChecksTheVersionText) {
  struct Case {
    const char* version;
    WORD status;
    DWORD packed;
  } cases[] = {
      {"TEST:1.0.0", MODEL_OK, 0x01000000},
      {"TEST:1.0.255", MODEL_OK, 0x010000FF},
      {"A:B:1-0/7", MODEL_OK, 0x01000007},  // the last colon counts; any separator
      {"TEST:1.1.0", MODEL_BAD_VERSION, 0x01010000},
      {"TEST:2.0.0", MODEL_BAD_VERSION, 0x02000000},
      {"TEST:0.9.9", MODEL_BAD_VERSION, 0x00090009},
      {"TEST:1.0.256", MODEL_BAD_VERSION, 0x01000100},
      {"TEST:1.0.70000", MODEL_BAD_ARGUMENT, 0},
      {"TEST:256.0.0", MODEL_BAD_ARGUMENT, 0},
      {"TEST:1.0.99999999999999999999", MODEL_BAD_ARGUMENT, 0},
      {"TEST 1.0.0", MODEL_BAD_ARGUMENT, 0},
      {"TEST:1.0.", MODEL_BAD_ARGUMENT, 0},
      {"TEST:1.0.0x", MODEL_BAD_ARGUMENT, 0},
      {"TEST:.0.0", MODEL_BAD_ARGUMENT, 0},
  };
  // Each case runs twice: once through the full open, and once through a raw load followed by the
  // version check on its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    WrittenModel m(SmallModel(c.version));
    OpenModel db(m.path);
    EXPECT_EQ(db.status, c.status);
    // Any failure leaves nothing loaded.
    EXPECT_EQ(db.named.loaded != 0, c.status == MODEL_OK);

    MODELFILE file{};
    std::u16string w = modeltest::Wide(m.path);
    // The raw load succeeds even for a bad version, because the version is checked only by the
    // separate CheckModelVersion step.
    ASSERT_EQ(LoadModelFile(w.c_str(), &file), MODEL_OK);
    EXPECT_EQ(CheckModelVersion(&file), c.status);
    // The packed value is compared only when the text parsed, since a malformed text leaves no
    // version to compare.
    if (c.status != MODEL_BAD_ARGUMENT) {
      EXPECT_EQ(file.version, c.packed);
    }
    UnloadModelFile(&file);
  }
}

// Only the exact name "TEST.DDD" is loaded. A name that differs in case or has a missing or longer
// extension still opens with MODEL_OK, but nothing is loaded and a key look-up reports
// MODEL_NOT_FOUND.
TEST(ModelOpen, LoadsOnlyTheUpperCaseExtension) {
  for (const char* name : {"TEST.DDD", "test.ddd", "TEST.DdD", "TESTDDD", "TEST.DDDX"}) {
    SCOPED_TRACE(name);
    WrittenModel m(SmallModel(), {}, name);
    OpenModel db(m.path);
    const bool model = std::strcmp(name, "TEST.DDD") == 0;
    EXPECT_EQ(db.status, MODEL_OK);
    EXPECT_EQ(db.named.loaded != 0, model);
    MODELREC* rec = nullptr;
    EXPECT_EQ(ReadModelRecordByKey(FALSE, &db.named, &db.linked, MODELREC_STRING, 4000, 0, &rec),
              model ? MODEL_OK : MODEL_NOT_FOUND);
    // Called even when the read found nothing and rec is still null.
    FreeModelRecord(&rec, -1);
  }
}

// The header's linked name decides which second file is opened. An empty name means there is none.
// A missing file, or a name with a separator, a parent step or a drive prefix, fails as a bad
// argument and leaves neither file loaded.
TEST(ModelOpen, OpensTheLinkedFileBesideTheNamedOne) {
  struct Case {
    const char* name;
    const char* linked;       // as the header names it
    bool write_linked;
    WORD status;
  } cases[] = {
      {"no linked file", "", false, MODEL_OK},
      {"linked file present", "TESTL.DDD", true, MODEL_OK},
      {"linked file missing", "TESTL.DDD", false, MODEL_BAD_ARGUMENT},
      {"linked name leads elsewhere", "..\\TESTL.DDD", true, MODEL_BAD_ARGUMENT},
      {"linked name is a path", "sub/TESTL.DDD", false, MODEL_BAD_ARGUMENT},
      {"linked name is a drive", "C:TESTL.DDD", false, MODEL_BAD_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrittenModel m(SmallModel("TEST:1.0.0", c.linked));
    // The writer creates the linked file whenever the header names one, so it is deleted here for
    // the cases that need it missing.
    if (!c.write_linked && !m.out.linked_name.empty()) {
      std::remove((m.dir.path() + "/" + m.out.linked_name).c_str());
    }
    OpenModel db(m.path);
    EXPECT_EQ(db.status, c.status);
    EXPECT_EQ(db.named.loaded != 0, c.status == MODEL_OK);
    // The linked file counts as loaded only when the open succeeded and the header named one.
    EXPECT_EQ(db.linked.loaded != 0, c.status == MODEL_OK && c.linked[0] != 0);
    if (db.linked.loaded) {
      EXPECT_EQ(db.linked.kind, MODELFILE_LINKED);
    }
    if (db.named.loaded) {
      EXPECT_EQ(db.named.kind, MODELFILE_NAMED);
    }
  }
  // The path may use either separator; the linked file is found beside the named one.
  WrittenModel m(SmallModel("TEST:1.0.0", "TESTL.DDD"));
  std::string windows = m.path;
  // The character at the directory length is the separator between directory and file name; a
  // backslash there must still let the open find the linked file in the same directory.
  windows[m.dir.path().size()] = '\\';
  OpenModel db(windows);
  EXPECT_EQ(db.status, MODEL_OK);
  EXPECT_TRUE(db.linked.loaded);
}

// The linked file's version goes through the same check. Version 1.2.0 there fails the whole open
// and unloads the named file as well.
TEST(ModelOpen, ChecksTheLinkedFileVersionToo) {
  std::string text = SmallModel("TEST:1.0.0", "TESTL.DDD");
  // 29 is the length of the searched text: "[linked]" and a newline make 9, "version = " makes 19,
  // and "TEST:1.0.0" brings it to 29.
  text.replace(text.find("[linked]\nversion = TEST:1.0.0"), 29, "[linked]\nversion = TEST:1.2.0");
  WrittenModel m(text);
  OpenModel db(m.path);
  EXPECT_EQ(db.status, MODEL_BAD_VERSION);
  EXPECT_FALSE(db.named.loaded);
  EXPECT_FALSE(db.linked.loaded);
}

// A null path, a null output file, an empty path and a file that does not exist are all refused,
// and a failed load leaves the file marked unloaded.
TEST(ModelOpen, RefusesBadArguments) {
  MODELFILE a{}, b{};
  EXPECT_EQ(OpenModelFile(nullptr, &a, &b), MODEL_BAD_ARGUMENT);
  EXPECT_EQ(OpenModelFile(u"X.DDD", nullptr, &b), MODEL_BAD_ARGUMENT);
  EXPECT_EQ(LoadModelFile(u"", &a), MODEL_BAD_ARGUMENT);
  EXPECT_EQ(LoadModelFile(u"/no/such/file.DDD", &a), MODEL_BAD_ARGUMENT);
  EXPECT_FALSE(a.loaded);
  const BYTE* view = nullptr;
  DWORD size = 0;
  EXPECT_FALSE(OpenModelFileData(u"/no/such/file.DDD", &view, &size));
}

// A seek to exactly the file size is allowed, but a read there fails. A seek or read that would
// pass the end fails and leaves the cursor where it was, so the asserted cursor is the position
// from before the failed call.
TEST(ModelCursor, NeverMovesOrReadsOutsideTheFile) {
  WrittenModel m(SmallModel());
  OpenModel db(m.path);
  ASSERT_EQ(db.status, MODEL_OK);
  MODELFILE& f = db.named;
  const LONG size = static_cast<LONG>(f.size);
  BYTE b[8];
  EXPECT_EQ(SeekModel(&f, 0, size), MODEL_OK);
  EXPECT_EQ(ReadModelBytes(&f, b, 1), MODEL_NOT_FOUND);
  EXPECT_EQ(SeekModel(&f, 0, size + 1), MODEL_NOT_FOUND);
  EXPECT_EQ(f.cursor, f.size);
  EXPECT_EQ(SeekModel(&f, 0, 10), MODEL_OK);
  // From offset 10, stepping back 11 would go below zero, so the seek is refused; the following +5
  // then starts from 10 and lands on 15.
  EXPECT_EQ(SeekModel(&f, MODEL_SEEK_RELATIVE, -11), MODEL_NOT_FOUND);
  EXPECT_EQ(SeekModel(&f, MODEL_SEEK_RELATIVE, 5), MODEL_OK);
  EXPECT_EQ(f.cursor, 15u);
  // SeekModelBack moves back by the given count and refuses to go before offset 0, so 16 from 15
  // fails while 15 reaches the start, where the file begins with "Test".
  EXPECT_EQ(SeekModelBack(&f, 16), MODEL_BAD_ARGUMENT);
  EXPECT_EQ(SeekModelBack(&f, 15), MODEL_OK);
  EXPECT_EQ(ReadModelBytes(&f, b, 4), MODEL_OK);
  EXPECT_EQ(std::memcmp(b, "Test", 4), 0);
  EXPECT_EQ(SeekModel(&f, 0, size - 2), MODEL_OK);
  EXPECT_EQ(ReadModelBytes(&f, b, 4), MODEL_NOT_FOUND);
  EXPECT_EQ(f.cursor, f.size - 2);
  // Seeks to where section 6 of the small model starts, according to its layout.
  EXPECT_EQ(SeekModelSection(&f, 6), MODEL_OK);
  EXPECT_EQ(f.cursor, 230u);
  EXPECT_EQ(SeekModelSection(&f, f.size), MODEL_NOT_FOUND);
  // A file that was never loaded refuses every read and seek, even to offset 0.
  MODELFILE empty{};
  EXPECT_EQ(ReadModelBytes(&empty, b, 1), MODEL_NOT_FOUND);
  EXPECT_EQ(SeekModel(&empty, 0, 0), MODEL_NOT_FOUND);
}

// For constraints, a key look-up treats the key as a 1-based position among the entries, not as an
// identifier. Position 0, or a position past the three entries, is not found and leaves rec null.
TEST(ModelLocate, TakesConstraintsByPositionAndNothingAtZero) {
  WrittenModel m(SmallModel());
  OpenModel db(m.path);
  ASSERT_EQ(db.status, MODEL_OK);
  struct Case {
    int mode;
    WORD key;
    WORD status;
    const char* text;
  } cases[] = {
      {0, 3, MODEL_OK, "third"},  // identifier 3 is taken as the third entry
      {0, 1, MODEL_OK, "first"},
      {MODEL_BY_INDEX, 2, MODEL_OK, "second"},
      {0, 7, MODEL_NOT_FOUND, nullptr},  // identifier 7 exists, position 7 does not
      {MODEL_BY_INDEX, 4, MODEL_NOT_FOUND, nullptr},
      {MODEL_BY_INDEX, 0, MODEL_NOT_FOUND, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    MODELREC* rec = nullptr;
    WORD s = c.mode == MODEL_BY_INDEX
                 ? ReadModelRecordByIndex(TRUE, &db.named, &db.linked, MODELREC_CONSTRAINT, c.key, &rec)
                 : ReadModelRecordByKey(TRUE, &db.named, &db.linked, MODELREC_CONSTRAINT, c.key, 0, &rec);
    EXPECT_EQ(s, c.status);
    if (c.text) {
      ASSERT_NE(rec, nullptr);
      EXPECT_EQ(Narrow(rec->constraint.text), c.text);
    } else {
      EXPECT_EQ(rec, nullptr);
    }
    FreeModelRecord(&rec, -1);
  }
  // Other kinds go by identifier; 0 and unknown identifiers are not found.
  for (WORD id : {0, 2, 65535}) {
    MODELREC* rec = nullptr;
    EXPECT_EQ(ReadModelRecordByKey(FALSE, &db.named, &db.linked, MODELREC_PAPER, id, 0, &rec),
              MODEL_NOT_FOUND);
    EXPECT_EQ(rec, nullptr);
  }
  BYTE selector = 0;
  // Locating a record of kind 2 finds nothing, just as the section count query reports no entries
  // for that kind.
  EXPECT_EQ(LocateModelRecord(0, &db.named, &db.linked, MODEL_DIR_NAMED, 2, 1, &selector),
            MODEL_NOT_FOUND);
  EXPECT_EQ(ReadModelSectionCount(&db.named, MODELREC_CONSTRAINT), 3);
  EXPECT_EQ(ReadModelSectionCount(&db.named, MODELREC_TRAY), 0);
  EXPECT_EQ(ReadModelSectionCount(&db.named, 2), 0);
  // An option index follows the feature's list; past its end nothing is found.
  MODELREC* option = nullptr;
  // The option index counts from 1 along the feature's own option list: feature 8 lists 81 and 82,
  // so index 2 gives option 82 and index 3 is past the end.
  EXPECT_EQ(ReadModelRecordByKey(FALSE, &db.named, &db.linked, MODELREC_FEATURE, 8, 2, &option), MODEL_OK);
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(option->type, MODELREC_OPTION);
  EXPECT_EQ(option->id, 82);
  FreeModelRecord(&option, -1);
  EXPECT_EQ(ReadModelRecordByKey(FALSE, &db.named, &db.linked, MODELREC_FEATURE, 8, 3, &option),
            MODEL_NOT_FOUND);
}

TEST(ModelDecode, PinsTheEncodingChoices) {
  // Texts are inverted ANSI; an empty text is no text; list lengths count the
  // bytes after the length; bools are one byte held as a 4-byte BOOL.
  WrittenModel m(SmallModel());
  OpenModel db(m.path);
  ASSERT_EQ(db.status, MODEL_OK);
  // The writer's layout of feature 8, where list_lengths holds the file offsets of its three
  // length fields.
  const modelc::RecordSpan& span = m.Span(MODELREC_FEATURE, 8);
  ASSERT_EQ(span.list_lengths.size(), 3u);
  const std::uint32_t at = span.list_lengths[0];
  EXPECT_EQ(m.out.named[at], 6);  // count + two identifiers
  EXPECT_EQ(m.out.named[at - 6], static_cast<std::uint8_t>(~'e'));  // last byte of "Paper Size"

  MODELREC* rec = nullptr;
  ASSERT_EQ(ReadModelRecordByKey(TRUE, &db.named, &db.linked, MODELREC_CONSTRAINT, 3, 0, &rec), MODEL_OK);
  const MODELCONSTRAINT& c = rec->constraint;
  // Constraint 3 decodes its main value, one condition and one assignment. The condition's
  // one-byte bool is widened into a 4-byte BOOL holding TRUE.
  EXPECT_EQ(c.main.op, 1);
  EXPECT_EQ(c.main.item, 16);
  EXPECT_EQ(c.main.type, MODELVAL_I16);
  ASSERT_EQ(c.conditions.count, 1);
  const MODELVALUE& cond = c.conditions.values[0];
  EXPECT_EQ(cond.item, 775);
  EXPECT_EQ(cond.type, MODELVAL_BOOL);
  EXPECT_EQ(cond.size, 4);
  BOOL on = 0;
  std::memcpy(&on, cond.data, 4);
  EXPECT_EQ(on, TRUE);
  EXPECT_EQ(cond.connective, 4);
  ASSERT_EQ(c.assignments.count, 1);
  EXPECT_EQ(c.assignments.values[0].item, 16);
  FreeModelRecord(&rec, -1);
  // FreeModelRecord resets the caller's pointer to null.
  EXPECT_EQ(rec, nullptr);

  // A string record with an empty text yields no record, and succeeds.
  EXPECT_EQ(ReadModelRecordByKey(FALSE, &db.named, &db.linked, MODELREC_STRING, 4001, 0, &rec), MODEL_OK);
  EXPECT_EQ(rec, nullptr);
  // Record types 2 and 20 are refused both when decoding and when allocating, and allocating type
  // 0 yields nothing.
  EXPECT_EQ(DecodeModelRecord(FALSE, &db.named, &db.named, &db.linked, 2, &rec), MODEL_BAD_ARGUMENT);
  EXPECT_EQ(DecodeModelRecord(FALSE, &db.named, &db.named, &db.linked, 20, &rec), MODEL_BAD_ARGUMENT);
  EXPECT_EQ(AllocModelRecord(0), nullptr);
  EXPECT_EQ(AllocModelRecord(20), nullptr);
}

// The model adds bit feature 775 with one bit option, so both kinds of bool byte can be patched in
// the same file.
TEST(ModelDecode, ReadsBoolOptionsAsOneMeaningTrue) {
  // The option byte is true only when it is 1; a value element's byte is
  // true when it is not 0.
  WrittenModel m(SmallModel() + "[bitfeature 775]\ndefault = 1\noptions = 1\n[bitoption 1]\nvalue = bool 1\n");
  const modelc::RecordSpan& option = m.Span(MODELREC_BITOPTION, 1);
  const modelc::RecordSpan& cons = m.Span(MODELREC_CONSTRAINT, 3);
  for (BYTE stored : {0, 1, 2, 255}) {
    SCOPED_TRACE(static_cast<int>(stored));
    m.out.named.at(option.end - 1) = stored;
    m.out.named.at(cons.list_lengths[0] + 4 + 2 + 2 + 1 + 2 + 1 + 2) = stored;
    // The patched bytes are written out again and opened anew in each pass, so no earlier value
    // carries over.
    m.Write();
    OpenModel db(m.path);
    MODELREC* rec = nullptr;
    ASSERT_EQ(ReadModelRecordByKey(FALSE, &db.named, &db.linked, MODELREC_BITOPTION, 1, 0, &rec), MODEL_OK);
    BOOL v = -1;
    std::memcpy(&v, rec->option.value.data, 4);
    EXPECT_EQ(v, stored == 1);
    FreeModelRecord(&rec, -1);
    ASSERT_EQ(ReadModelRecordByKey(FALSE, &db.named, &db.linked, MODELREC_CONSTRAINT, 3, 0, &rec), MODEL_OK);
    std::memcpy(&v, rec->constraint.conditions.values[0].data, 4);
    EXPECT_EQ(v, stored != 0);
    FreeModelRecord(&rec, -1);
  }
}
