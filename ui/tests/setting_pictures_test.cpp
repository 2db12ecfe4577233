// The setting illustrations: which icon and which picture each setting
// chooses, which of the model's pictures its conditions show, how the
// colour adjustment changes the sample's colours, model pictures whose
// headers lie, and the picture controls in a running sheet: they follow the
// settings, their icons stay alive while they show, and every message
// reaches the control's own procedure.

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <iterator>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "gdi/dc.h"
#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "kernel/module.h"
#include "model/conversions.h"
#include "model/defaults.h"
#include "model/items.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "modelc/modelc.h"
#include "picture_reader.h"
#include "pictures/pictures.h"
#include "sheets/sheet_session.h"
#include "testing/pclxl_decoder.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "ui_fixture.h"
#include "user/resources.h"
#include "user/test_driver.h"
#include "user/window_picture.h"
#include "win/winspool.h"

// A namespace of its own: the suite is compiled in one unit with others.
namespace settingpictures {
namespace {

// The sample model's default settings, with items set.
class SettingsTest : public ::testing::Test {
 protected:
  // Opens the sample model from the build's data directory, builds its default settings into dm_
  // and pd_ under the name "Pictures", and loads the resource library. The ASSERTs end the test
  // before its body when any step fails.
  void SetUp() override {
    const std::u16string model = uitest::Wide(pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    model_ = OpenModelData(model.c_str());
    ASSERT_NE(model_, nullptr);
    // Every test starts from these defaults. Set only layers item values on top of them.
    ASSERT_TRUE(BuildDefaultSettings(model_, &dm_, &pd_, u"Pictures"));
    // The library is loaded so that FindResourceW can confirm that each id the rules return exists
    // as an icon or bitmap in it.
    resources_ = LoadLibraryW(uitest::Wide(PXLRES_LIBRARY).c_str());
    ASSERT_NE(resources_, nullptr);
  }
  // Releases the library and the model that SetUp opened.
  void TearDown() override {
    FreeLibrary(resources_);
    ClosePrinterModelData(model_);
  }
  // Writes the pairs in order through WriteNumber. A later pair is written after the earlier ones,
  // and values persist across calls, so a case that names only some items inherits the rest from
  // the cases before it. The ASSERT returns only from Set, and the streamed item names the write
  // that was refused.
  void Set(std::initializer_list<std::pair<ITEMID, LONG>> items) {
    for (const auto& [item, value] : items) ASSERT_TRUE(WriteNumber(item, &dm_, &pd_, value)) << item;
  }

  // Opened in SetUp and closed in TearDown.
  MODELDB* model_ = nullptr;
  // Zeroed here, then filled by BuildDefaultSettings.
  DRVDEVMODE dm_{};
  PRINTERDATA pd_{};
  HMODULE resources_ = nullptr;
};

using IconRulesTest = SettingsTest;

// Each case writes its items and asks SettingIconId which icon the control shows. dm_ and pd_ are
// never reset between cases, so each case sees every item written before it, not just its own.
TEST_F(IconRulesTest, EachControlsIconFollowsItsSettings) {
  struct Case {
    int control;
    std::initializer_list<std::pair<ITEMID, LONG>> items;
    WORD icon;  // 0: the icon stays as it is
  } cases[] = {
      // The front pages' binding edge.
      {1199, {{268, 0}}, 358}, {1199, {{268, 1}}, 359}, {1199, {{268, 3}}, 359}, {1199, {{268, 2}}, 360},
      {1199, {{268, 7}}, 360}, {1199, {{268, 4}}, 361}, {1199, {{268, 8}}, 361}, {1199, {{268, 5}}, 362},
      {1199, {{268, 6}}, 362}, {1199, {{268, 9}}, 0},
      // The back pages', with landscape pages turned and without.
      {1205, {{260, 1}, {268, 0}}, 368}, {1205, {{260, 1}, {268, 3}}, 369}, {1205, {{260, 1}, {268, 7}}, 370},
      {1205, {{260, 1}, {268, 8}}, 372}, {1205, {{260, 1}, {268, 5}}, 371}, {1205, {{260, 1}, {268, 12}}, 0},
      {1205, {{260, 0}, {268, 0}}, 363}, {1205, {{260, 0}, {268, 1}}, 364}, {1205, {{260, 0}, {268, 2}}, 365},
      {1205, {{260, 0}, {268, 4}}, 366}, {1205, {{260, 0}, {268, 6}}, 367}, {1205, {{260, 0}, {268, 9}}, 0},
      // The booklet's binding and gutter.
      {5025, {{421, 1}, {418, 1}}, 647}, {5025, {{421, 1}, {418, 0}}, 641}, {5025, {{421, 0}, {418, 1}}, 646},
      {5025, {{421, 0}, {418, 2}}, 640}, {5026, {{421, 1}, {418, 1}}, 643}, {5026, {{421, 1}, {418, 0}}, 642},
      {5026, {{421, 0}, {418, 1}}, 645}, {5026, {{421, 0}, {418, 0}}, 644},
      // The image-adjustment mode.
      {1830, {{322, 3}}, 1832}, {1830, {{322, 4}}, 1833}, {1830, {{322, 5}}, 1835}, {1830, {{322, 6}}, 1834},
      {1830, {{322, 0}}, 1831}, {1830, {{322, 2}}, 1831}, {1830, {{322, 7}}, 1831},
  };
  // The cases run in table order, and that order matters because the settings accumulate.
  for (const Case& c : cases) {
    Set(c.items);
    // For example, the case {1205, {{260, 1}, {268, 0}}} gives the trace "1205 260=1 268=0", so a
    // failing expectation names the control and the values behind it.
    std::string trace = std::to_string(c.control);
    for (const auto& [item, value] : c.items) trace += " " + std::to_string(item) + "=" + std::to_string(value);
    SCOPED_TRACE(trace);
    // The icon is worked out from the current dm_ and pd_ only.
    const WORD icon = SettingIconId(c.control, &dm_, &pd_);
    EXPECT_EQ(icon, c.icon);
    // A result of 0 means the icon stays as it is, so there is no resource to look for.
    if (icon != 0) {
      // RT_ICON looks up a single icon image, not an icon group, in the resource library.
      EXPECT_NE(FindResourceW(resources_, MAKEINTRESOURCEW(icon), RT_ICON), nullptr) << "no icon " << icon;
    }
  }
}

// Covers three choosers in turn: the colour picture, the blank-side picture and the cover picture.
// Each reads the settings written just before it.
TEST_F(IconRulesTest, PicturesChosenBySettings) {
  struct Case {
    std::initializer_list<std::pair<ITEMID, LONG>> items;
    WORD colour;
  } colours[] = {
      {{{333, 1}}, 2017},
      {{{333, 3}}, 2015},
      {{{333, 4}}, 2016},
      {{{333, 0}, {275, 1}, {276, 0}}, 2001},  // grayscale, 600 dpi
      {{{333, 0}, {275, 1}, {276, 1}}, 2000},
      {{{333, 2}, {275, 1}, {277, 4}, {276, 2}}, 2002},  // grayscale whatever the preset
      {{{333, 0}, {275, 2}, {277, 4}, {276, 2}}, 2011},
      {{{333, 2}, {275, 2}, {277, 2}, {276, 1}}, 2006},
      {{{333, 2}, {275, 2}, {277, 6}, {276, 1}}, 2012},
      {{{333, 2}, {275, 2}, {277, 6}, {276, 0}}, 2013},
      {{{333, 0}, {275, 2}, {277, 0}, {276, 0}}, 2004},
      {{{333, 0}, {275, 2}, {277, 3}, {276, 2}}, 2005},
  };
  // Each colour case writes three or four items, and whatever it leaves out carries over from the
  // previous case.
  for (const Case& c : colours) {
    Set(c.items);
    WORD id = 0;
    // The ASSERT stops at the first refusal, because the id would mean nothing without
    // PICTURE_DONE.
    ASSERT_EQ(ColourPictureId(&dm_, &pd_, &id), PICTURE_DONE);
    EXPECT_EQ(id, c.colour);
    // The chosen id must exist as a bitmap in the resource library.
    EXPECT_NE(FindResourceW(resources_, MAKEINTRESOURCEW(id), RT_BITMAP), nullptr);
  }
  struct Blank {
    LONG paperType, blankSide;
    WORD id;
  } blanks[] = {{0, 0, 3001}, {0, 1, 3000}, {3, 0, 3006}, {3, 2, 3005}, {4, 0, 3001}};
  // Each blank case writes both items 267 and 397, so no value carries over from the case before
  // it.
  for (const Blank& b : blanks) {
    Set({{267, b.paperType}, {397, b.blankSide}});
    WORD id = 0;
    // The streamed values below name the failing pair.
    ASSERT_EQ(BlankSidePictureId(&dm_, &pd_, &id), PICTURE_DONE);
    EXPECT_EQ(id, b.id) << b.paperType << " " << b.blankSide;
  }
  // The same variable is reused, and the second call must overwrite it with the other id.
  WORD cover = 0;
  Set({{432, 1}});
  ASSERT_EQ(CoverPictureId(&dm_, &pd_, &cover), PICTURE_DONE);
  EXPECT_EQ(cover, 12430);
  Set({{432, 0}});
  ASSERT_EQ(CoverPictureId(&dm_, &pd_, &cover), PICTURE_DONE);
  EXPECT_EQ(cover, 12429);
}

// ---- The model's pictures and their conditions -----------------------------------------

// A picture record with the conditions given: {item, 16-bit value or -1 for
// a text, connective}.
struct Condition {
  // The item the condition looks at.
  ITEMID item;
  // A value below zero makes the condition a text value instead of a 16-bit number.
  LONG value;
  // Copied as it is into the model value. The cases' descriptions tie 0 to 'and' and 2 to 'or'.
  BYTE connective;
};
// Builds an in-memory picture-reference record whose condition list points into this object's own
// vectors and buffer. The Record must therefore outlive every use of get(). A copy would still
// point into the original's storage, so records are built in place and never copied.
class Record {
 public:
  // values_ is sized up front, so it never reallocates and the pointers into it stay fixed.
  explicit Record(const std::vector<Condition>& conditions) : values_(conditions.size()) {
    int i = 0;
    for (const Condition& c : conditions) {
      MODELVALUE& v = values_[static_cast<size_t>(i++)];
      v.item = c.item;
      v.connective = c.connective;
      // A text condition points at the zeroed text_ buffer with size 2. No number is stored for
      // it.
      if (c.value < 0) {
        v.type = MODELVAL_TEXT;
        v.size = 2;
        v.data = text_;
      } else {
        // words_ grows by push_back, which can move its storage. For that reason no pointer into
        // it is taken inside this loop.
        words_.push_back(static_cast<WORD>(c.value));
        v.type = MODELVAL_I16;
        v.size = 2;
      }
    }
    // In a second pass, the k-th 16-bit value gets &words_[k], in the order the words were pushed.
    // For example, conditions {8,9},{8,-1},{7,2} give values_[0]→words_[0]=9, values_[1]→text_ and
    // values_[2]→words_[1]=2.
    int w = 0;
    for (MODELVALUE& v : values_)
      if (v.type == MODELVAL_I16) v.data = reinterpret_cast<BYTE*>(&words_[static_cast<size_t>(w++)]);
    // Only the type and the condition list are filled in. The rest of record_ stays zeroed.
    record_.type = MODELREC_PICTUREREF;
    record_.picture_ref.conditions = MODELVALUELIST{static_cast<WORD>(values_.size()), values_.data()};
  }
  // The pointer is valid only while this Record lives.
  const MODELREC* get() const { return &record_; }

 private:
  std::vector<MODELVALUE> values_;
  std::vector<WORD> words_;
  BYTE text_[4] = {};
  // Value-initialised, so every field not set above is zero.
  MODELREC record_{};
};

using ConditionsTest = SettingsTest;

// Each case builds a record and asks whether the document or options page shows it under the
// settings written below.
TEST_F(ConditionsTest, ARecordShowsWhenAGroupOfItsConditionsHolds) {
  Set({{8, 9}, {7, 2}, {775, 1}});  // A4, landscape, the duplex unit installed
  constexpr ITEMID kUnreadable = 1000;  // no item: looking at it fails
  struct Case {
    const char* what;
    std::vector<Condition> conditions;
    int control;
    bool shown;
  } cases[] = {
      {"no conditions", {}, kDocumentPictures, true},
      {"one that holds", {{8, 9, 4}}, kDocumentPictures, true},
      {"one that does not", {{8, 11, 4}}, kDocumentPictures, false},
      {"a holding 'or' is enough, the next is not looked at", {{8, 9, 2}, {kUnreadable, 1, 3}}, kDocumentPictures, true},
      {"a failing 'or' ends the group unshown", {{8, 11, 2}, {7, 2, 3}}, kDocumentPictures, false},
      {"every 'and' must hold", {{8, 9, 0}, {7, 2, 4}}, kDocumentPictures, true},
      {"a failing 'and' fails its group", {{8, 9, 0}, {7, 1, 4}}, kDocumentPictures, false},
      {"a failing group goes on to the next", {{8, 11, 0}, {7, 2, 4}, {7, 2, 4}}, kDocumentPictures, true},
      {"the last condition looked at decides", {{8, 9, 0}, {7, 1, 0}}, kDocumentPictures, false},
      {"a text never holds", {{8, -1, 4}}, kDocumentPictures, false},
      {"the options page looks only at installed options", {{8, 9, 4}}, kOptionPictures, false},
      {"an installed option counts there", {{775, 1, 4}}, kOptionPictures, true},
      {"and not one missing", {{775, 0, 4}}, kOptionPictures, false},
  };
  // A new Record is built per case, so no case shares condition storage with another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record record(c.conditions);
    // shown starts as the opposite of the expected answer, so a call that returns PICTURE_DONE
    // without writing the flag fails the check.
    bool shown = !c.shown;
    ASSERT_EQ(PictureRecordShown(record.get(), c.control, &dm_, &pd_, &shown), PICTURE_DONE);
    EXPECT_EQ(shown, c.shown);
  }
  // A lone condition on an item that cannot be read makes the call report PICTURE_NO_SETTING
  // instead of an answer. In the 'or' case above, the same item is never read, because an earlier
  // condition already decided.
  Record unreadable(std::vector<Condition>{{kUnreadable, 1, 4}});
  bool shown = false;
  EXPECT_EQ(PictureRecordShown(unreadable.get(), kDocumentPictures, &dm_, &pd_, &shown), PICTURE_NO_SETTING);
}

// ---- Bitmaps from outside ------------------------------------------------------------

std::vector<BYTE> Dib(LONG width, LONG height, WORD depth, DWORD colours, DWORD headerSize = 40) {
  // With 8 bits or fewer, a colour count of 0 means a full table of 1 << depth entries; otherwise
  // the given count is used. For example, Dib(5, 3, 8, 0) gets 256 entries, Dib(5, 3, 4, 3) gets
  // 3, and Dib(5, 3, 24, 0) gets none.
  const DWORD table = depth <= 8 ? (colours != 0 ? colours : 1u << depth) : colours;
  // Each row is rounded up to a whole number of 4-byte words. A width of 5 at 24 bits is 120 bits,
  // which gives (120 + 31) / 32 = 4 words, or 16 bytes.
  const DWORD stride = (static_cast<DWORD>(width) * depth + 31) / 32 * 4;
  // A negative height marks a top-down bitmap, and the row count is its magnitude: Dib(9, -4, 1,
  // 0) has 4 rows of 4 bytes each.
  const DWORD rows = static_cast<DWORD>(height < 0 ? -height : height);
  // The block is exactly the header, the table and the rows. Dib(5, 3, 24, 0) is 40 + 0 + 16 × 3 =
  // 88 bytes. The 0x5A filler keeps the table and pixels non-zero.
  std::vector<BYTE> b(headerSize + table * 4 + stride * rows, 0x5A);
  BITMAPINFOHEADER h{};
  h.biSize = headerSize;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = depth;
  h.biClrUsed = colours;
  // All 40 header bytes are written whatever headerSize says. A 124-byte header keeps filler in
  // bytes 40 to 123, and a 12-byte one still carries the full header's fields.
  std::memcpy(b.data(), &h, sizeof h);
  return b;
}

// CheckPackedDib takes a block only when its header, colour table and rows all lie inside the
// given length and its depth and colour count are among those the cases accept.
TEST(CheckedDibTest, OnlyABitmapWithinItsBlockIsTaken) {
  struct Case {
    const char* what;
    std::vector<BYTE> block;
    bool taken;
  } cases[] = {
      {"24 bits", Dib(5, 3, 24, 0), true},
      {"8 bits, a full table", Dib(5, 3, 8, 0), true},
      {"4 bits, a short table", Dib(5, 3, 4, 3), true},
      {"1 bit, top-down", Dib(9, -4, 1, 0), true},
      {"a longer header", Dib(5, 3, 8, 4, 124), true},
      {"a header of 12 bytes", Dib(5, 3, 24, 0, 12), false},
      {"2 bits a pixel", Dib(5, 3, 2, 0), false},
      {"32 bits a pixel", Dib(5, 3, 32, 0), false},
      {"more colours than 8 bits hold", Dib(5, 3, 8, 257), false},
      {"more colours than 4 bits hold", Dib(5, 3, 4, 17), false},
      {"no width", Dib(0, 3, 24, 0), false},
      {"no height", Dib(5, 0, 24, 0), false},
  };
  // When a block is taken, the bits pointer must lie between the end of the 40-byte header and the
  // end of the block.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CHECKEDDIB dib;
    ASSERT_EQ(CheckPackedDib(c.block.data(), static_cast<DWORD>(c.block.size()), &dib), c.taken);
    if (c.taken) {
      EXPECT_GE(dib.bits, c.block.data() + 40);
      EXPECT_LE(dib.bits, c.block.data() + c.block.size());
    }
  }
  // Rows, table or header past the block.
  std::vector<BYTE> whole = Dib(5, 3, 24, 0);
  CHECKEDDIB dib;
  // One byte fewer than the rows need.
  EXPECT_FALSE(CheckPackedDib(whole.data(), static_cast<DWORD>(whole.size() - 1), &dib));
  std::vector<BYTE> table = Dib(5, 3, 8, 0);
  // An 8-bit bitmap wants 256 table entries, but this length ends after 255 of them.
  EXPECT_FALSE(CheckPackedDib(table.data(), 40 + 255 * 4, &dib));
  // Too short even for the 40-byte header.
  EXPECT_FALSE(CheckPackedDib(table.data(), 39, &dib));
  std::vector<BYTE> huge = Dib(5, 3, 24, 0);
  LONG big = 0x7FFFFFFF;
  // Offset 4 is biWidth. A width of 0x7FFFFFFF makes the row size far larger than any block.
  std::memcpy(huge.data() + 4, &big, 4);
  EXPECT_FALSE(CheckPackedDib(huge.data(), static_cast<DWORD>(huge.size()), &dib));
  // Offset 8 is biHeight. Now both the width and the height are at the maximum.
  std::memcpy(huge.data() + 8, &big, 4);
  EXPECT_FALSE(CheckPackedDib(huge.data(), static_cast<DWORD>(huge.size()), &dib));
  // The lowest LONG has no positive counterpart, so taking its magnitude as a row count cannot be
  // done in a LONG.
  LONG lowest = static_cast<LONG>(0x80000000u);
  std::vector<BYTE> upside = Dib(5, 3, 24, 0);
  std::memcpy(upside.data() + 8, &lowest, 4);
  EXPECT_FALSE(CheckPackedDib(upside.data(), static_cast<DWORD>(upside.size()), &dib));
  // biSize itself claims a header almost 4 GiB long, far past the block.
  DWORD oversized = 0xFFFFFFF0u;
  std::memcpy(upside.data(), &oversized, 4);
  EXPECT_FALSE(CheckPackedDib(upside.data(), static_cast<DWORD>(upside.size()), &dib));
}

// A model whose pictures carry the headers given: each picture is shown
// (no condition), and the writer draws them; then the test lies in them.
class HostileModelTest : public ::testing::Test {
 protected:
  // Writes a model description with n pictures and compiles it into out_. Picture i is placed at
  // "at = 4i 4 i", so picture 1 is at 4, picture 2 at 8 and picture 3 at 12. Each is 6 by 5 and
  // filled with one colour.
  void Compile(int pictures) {
    std::string text =
        "[model]\ntitle = Pictures\nversion = KVN-DDD:1.0.12\nname = Pictures\nlinked = \"\"\npicture = 1\n"
        "values = 1\nmax-copies = 9\n";
    for (int i = 1; i <= pictures; ++i) {
      text += "[picture-ref " + std::to_string(i) + "]\nat = " + std::to_string(4 * i) + " 4 " + std::to_string(i) +
              "\n";
      text += "[picture " + std::to_string(i) + "]\nkind = 1\nimage = 6 5\ndraw = fill 0x336699\n";
    }
    modelc::Description d;
    std::string error;
    // Parse and Encode both report their text through error, which the failing ASSERT prints.
    ASSERT_TRUE(modelc::Parse(text, &d, &error)) << error;
    ASSERT_TRUE(modelc::Encode(d, {}, &out_, &error)) << error;
  }
  // The bitmap header of picture n (1-based), in the named file.
  BYTE* Header(int n) {
    // Each picture in the named file starts with a 14-byte "BM" file header, and the info header
    // follows it, hence the +14. The n-th "BM" found is taken as picture n.
    int seen = 0;
    for (size_t i = 0; i + 2 < out_.named.size(); ++i)
      if (out_.named[i] == 'B' && out_.named[i + 1] == 'M' && ++seen == n) return &out_.named[i + 14];
    // The failure is non-fatal here. The caller asserts on the nullptr.
    ADD_FAILURE() << "no picture " << n;
    return nullptr;
  }
  // Loads one compiled file from memory and tags its kind. A linked file is kept even when its
  // version check does not pass.
  static bool Load(MODELFILE* f, const std::vector<std::uint8_t>& bytes, DWORD kind) {
    if (LoadModelFileFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), f) != MODEL_OK) return false;
    f->kind = kind;
    return CheckModelVersion(f) == MODEL_OK || kind == MODELFILE_LINKED;
  }
  // The pictures shown: their sizes, in section order.
  std::vector<std::pair<LONG, LONG>> Shown() {
    // The database is assembled from the two in-memory files that Compile produced.
    MODELDB db{};
    EXPECT_TRUE(Load(&db.named, out_.named, MODELFILE_NAMED));
    EXPECT_TRUE(Load(&db.linked, out_.linked, MODELFILE_LINKED));
    // The settings stay zeroed, because these pictures carry no condition.
    DRVDEVMODE dm{};
    PRINTERDATA pd{};
    BITMAPLIST list = nullptr;
    std::vector<std::pair<LONG, LONG>> sizes;
    // The screen DC is released at the end of this function.
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(BuildModelPictures(&db, kDocumentPictures, &dm, &pd, screen, &list), PICTURE_DONE);
    // The list ends at a null list pointer or at an entry whose bitmap is null. Each shown picture
    // contributes its entry's x and y.
    for (BITMAPENTRY* e = list; e != nullptr && e->bitmap != nullptr; ++e) sizes.emplace_back(e->x, e->y);
    FreeBitmapList(list);
    BITMAPLIST own = nullptr;
    // The whole-model bitmap path reads the same headers. Either PICTURE_DONE or PICTURE_NO_RECORD
    // is accepted from it.
    const WORD bitmap = BuildModelBitmap(&db, screen, &own);
    EXPECT_TRUE(bitmap == PICTURE_DONE || bitmap == PICTURE_NO_RECORD) << bitmap;
    FreeBitmapList(own);
    ReleaseDC(nullptr, screen);
    // Closes the files only after both builders have finished with them.
    CloseModelFiles(&db.named, &db.linked);
    return sizes;
  }
  modelc::Output out_;
};

// Headers that would have the bits read past the picture's block: the
// picture is left out and the others are drawn (AddressSanitizer watches
// every read).
TEST_F(HostileModelTest, APictureWhoseHeaderLiesIsLeftOut) {
  // The offsets follow BITMAPINFOHEADER: 0 is biSize, 4 is biWidth, 8 is biHeight, 14 is
  // biBitCount and 32 is biClrUsed. For example, h[8] = 200 claims 200 rows for a picture whose
  // block holds 5.
  struct Case {
    const char* what;
    std::function<void(BYTE* header)> lie;
  } cases[] = {
      {"a taller bitmap than its bits", [](BYTE* h) { h[8] = 200; }},
      {"a wider bitmap than its bits", [](BYTE* h) { h[4] = 0xFF, h[5] = 0x7F; }},
      {"32 bits a pixel", [](BYTE* h) { h[14] = 32; }},
      {"8 bits a pixel with no room for the table", [](BYTE* h) { h[14] = 8; }},
      {"more colours than 256", [](BYTE* h) { h[32] = 0x01, h[33] = 0x02; }},
      {"a header longer than the block", [](BYTE* h) { h[0] = 0xFF, h[1] = 0xFF; }},
      {"a header of 12 bytes", [](BYTE* h) { h[0] = 12; }},
      {"the lowest height", [](BYTE* h) { h[8] = 0, h[9] = 0, h[10] = 0, h[11] = 0x80; }},
  };
  // Each case compiles afresh, so no lie carries into the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Compile(3);
    BYTE* second = Header(2);
    ASSERT_NE(second, nullptr);
    c.lie(second);
    // Only the second picture is altered, so the first and third remain, at x = 4 and x = 12.
    EXPECT_EQ(Shown(), (std::vector<std::pair<LONG, LONG>>{{4, 4}, {12, 4}}));
  }
  // The unaltered model shows all three pictures, which confirms that the left-out picture above
  // is due to the lie alone.
  Compile(3);
  EXPECT_EQ(Shown(), (std::vector<std::pair<LONG, LONG>>{{4, 4}, {8, 4}, {12, 4}})) << "all three, unharmed";
}

// ---- The colour-adjustment sample -------------------------------------------------------

using SampleTest = SettingsTest;

TEST_F(SampleTest, EachAdjustmentGroupActsOnItsRangeOfColours) {
  UISTATE ui{};
  // The sample is loaded from the resource library into ui.pSample, which FreeSheetPictures
  // releases at the end.
  ASSERT_EQ(LoadSamplePicture(resources_, &ui), PICTURE_DONE);
  ASSERT_NE(ui.pSample, nullptr);
  const SAMPLEPICTURE* sample = ui.pSample;
  // The ranges checked below reach entry 127, so the table must be at least that long.
  ASSERT_GE(sample->copy.tableEntries, 130u);
  // The entries the adjustment changed from the resource's own.
  auto changed = [&]() {
    BITMAPLIST list = nullptr;
    HPALETTE palette = nullptr;
    EXPECT_EQ(BuildAdjustedSample(ui.pSample, &dm_, &pd_, nullptr, &list, &palette), PICTURE_DONE);
    EXPECT_NE(list, nullptr);
    EXPECT_NE(palette, nullptr);
    // The palette carries the adjusted colours.
    PALETTEENTRY entry{};
    // Entry 60 lies inside the adjusted ranges, so matching it shows that the palette was built
    // from the adjusted table rather than the original.
    EXPECT_EQ(GetPaletteEntries(palette, 60, 1, &entry), 1u);
    EXPECT_EQ(entry.peRed, sample->copy.table[60].rgbRed);
    DeleteObject(palette);
    FreeBitmapList(list);
    std::vector<int> out;
    // Indices are collected in ascending order, so the result can be compared directly with
    // range().
    for (DWORD i = 0; i < sample->copy.tableEntries; ++i) {
      const RGBQUAD& a = sample->copy.table[i];
      const RGBQUAD& b = sample->original[i];
      if (a.rgbRed != b.rgbRed || a.rgbGreen != b.rgbGreen || a.rgbBlue != b.rgbBlue) out.push_back(static_cast<int>(i));
    }
    return out;
  };
  // Inclusive at both ends: range(2, 127) holds 126 indices.
  auto range = [](int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
  };
  // A baseline with every adjustment item zeroed. Each step below changes only the items it names.
  Set({{275, 2}, {330, 0}, {281, 0}, {282, 0}, {283, 0}, {284, 0}});
  EXPECT_TRUE(changed().empty()) << "no adjustment";
  // Off: group 3 alone, on entries 2-127.
  Set({{284, 40}, {281, 50}});
  // Item 281 stays at 50 from here until the next step resets it.
  EXPECT_EQ(changed(), range(2, 127));
  Set({{284, 0}});
  EXPECT_TRUE(changed().empty()) << "group 0 waits for the adjustment to be on";
  // On: group 0 on 98-113, group 1 on 114-127, group 2 on 2-97.
  Set({{330, 1}});
  EXPECT_EQ(changed(), range(98, 113));
  Set({{281, 0}, {282, 30}});
  EXPECT_EQ(changed(), range(114, 127));
  // The item numbers are written as offsets from 392, as the code reads them.
  Set({{282, 0}, {392 + 2, 60}});
  std::vector<int> blue = changed();
  ASSERT_FALSE(blue.empty());
  // Which entries the shift changes depends on their colours, so only the bounds of group 2 are
  // checked.
  EXPECT_GE(blue.front(), 2);
  EXPECT_LE(blue.back(), 97) << "the blue shift of group 2";
  // Grayscale: the colours of the ranges become grays, the others stay.
  Set({{392 + 2, 0}, {275, 1}});
  EXPECT_EQ(changed(), range(2, 127));
  // Every entry in the adjusted ranges must have equal red, green and blue.
  for (int i = 2; i <= 127; ++i) {
    const RGBQUAD& q = sample->copy.table[i];
    EXPECT_TRUE(q.rgbRed == q.rgbGreen && q.rgbGreen == q.rgbBlue) << i;
  }
  // Releasing the pictures must also null the sample pointer.
  FreeSheetPictures(&ui);
  EXPECT_EQ(ui.pSample, nullptr);
}

// ---- Picture controls in a running sheet ----------------------------------------------

constexpr char16_t kPrinter[] = u"Pictures Sample";

class PictureControlsTest : public ::testing::Test {
 protected:
  // Installs a driver and printer for the sample model and the UI library, then opens the printer
  // with full access. opened_ gathers the handles that EndSheetTest closes.
  void SetUp() override {
    uitest::AddDriverAndPrinter(kPrinter, u"Pictures Sample Driver", pxltest::BinaryDir() + "/data/models/KVC4520.DDD",
                                uitest::Wide(PXLUI_LIBRARY));
    printer_ = uitest::OpenPrinterFor(kPrinter, PRINTER_ALL_ACCESS, &opened_);
    uitest::AnswerBoxesByDefault();
  }
  void TearDown() override {
    uitest::EndSheetTest(opened_);
  }
  // Runs the document sheet with the script. The returned settings are discarded, and the sheet's
  // result is returned.
  LONG RunSheet(std::function<void(HWND frame, HWND page)> script) {
    std::vector<BYTE> out;
    return uitest::RunDocumentSheet(DocumentPropertiesW, printer_, kPrinter, &out, 0, std::move(script));
  }
  // The page keeps its SHEETCONTEXT pointer in DWLP_USER.
  static SHEETCONTEXT* Context(HWND page) { return reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(page, DWLP_USER)); }
  // Renders the control into a WindowPicture. A failure is reported non-fatally with its error,
  // and the possibly empty picture is still returned.
  static pxl::user::WindowPicture Picture(HWND page, int id) {
    pxl::user::WindowPicture picture;
    std::string error;
    EXPECT_TRUE(pxl::user::DrawWindow(GetDlgItem(page, id), &picture, &error)) << error;
    return picture;
  }
  // The icon resource a handle shows.
  static bool IconIs(HICON icon, HMODULE module, WORD id) {
    pxl::user::Picture shown;
    if (!pxl::user::PictureOf(icon, &shown)) return false;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON);
    return found != nullptr && shown.bits == LockResource(LoadResource(module, found));
  }

  // A per-test directory where output files are written.
  pxltest::ScopedStateDir state_;
  HANDLE printer_ = nullptr;
  std::vector<HANDLE> opened_;
};

// The pictures are given the library's painting procedure once, the
// control's own kept by the sheet, and the page-layout picture follows a
// choice of pages a sheet at once.
TEST_F(PictureControlsTest, TheLayoutPictureFollowsTheChoiceMade) {
  ASSERT_EQ(RunSheet([&](HWND frame, HWND page) {
              // Control 1186 is the page-layout picture.
              HWND layout = GetDlgItem(page, 1186);
              // The library is loaded only to look up the exported procedure's address. The
              // pointer stays valid after FreeLibrary because the sheet holds its own reference.
              HMODULE library = LoadLibraryW(uitest::Wide(PXLUI_LIBRARY).c_str());
              const auto painter = reinterpret_cast<WNDPROC>(GetProcAddress(library, "bmp_ControlPaintProc"));
              FreeLibrary(library);  // the sheet holds it
              ASSERT_NE(painter, nullptr);
              // The control's window procedure must be the exported painter.
              EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(layout, GWLP_WNDPROC)), painter);
              WNDCLASSW statics{};
              ASSERT_TRUE(GetClassInfoW(nullptr, u"Static", &statics));
              // The sheet keeps the Static class's procedure as the control's own, and the painter
              // next to it.
              EXPECT_EQ(Context(page)->ui->pfnStaticProc, statics.lpfnWndProc);
              EXPECT_EQ(Context(page)->ui->pfnPictureProc, painter);
              {
                const pxl::user::WindowPicture before = Picture(page, 1186);
                picturereader::Reader reader(before);
                // Before any choice, the picture shows one page on its sheet.
                EXPECT_EQ(reader.Pages(reader.Bounds("sheet-edge")).size(), 1u) << "one page a sheet";
              }
              // "4 Pages" (code 4: down, then across).
              const std::vector<std::u16string> lines = pxl::user::ItemTexts(GetDlgItem(page, 1007));
              const auto four = std::find(lines.begin(), lines.end(), u"4 Pages");
              ASSERT_NE(four, lines.end());
              // The line is chosen by its index in the list, so the text only locates it.
              ASSERT_TRUE(pxl::user::Choose(page, 1007, static_cast<int>(four - lines.begin())));
              const pxl::user::WindowPicture after = Picture(page, 1186);
              picturereader::Reader reader(after);
              const std::vector<picturereader::PageSeen> pages = reader.Pages(reader.Bounds("sheet-edge"));
              ASSERT_EQ(pages.size(), 4u);
              // Page 2 lies below page 1.
              const auto& one = *std::find_if(pages.begin(), pages.end(), [](auto& p) { return p.number == 1; });
              const auto& two = *std::find_if(pages.begin(), pages.end(), [](auto& p) { return p.number == 2; });
              // Same column, lower down. This is the "down, then across" order of code 4.
              EXPECT_EQ(one.box.x, two.box.x);
              EXPECT_GT(two.box.y, one.box.y);
              // Cancelling makes the sheet return IDCANCEL, which the outer ASSERT expects.
              pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
            }),
            IDCANCEL);
}

// Columns by rows chosen in the layout dialog, up to the 8 of either it
// takes, are drawn as they print: the picture's sheet is turned as the
// printed sheet is (landscape pages on a portrait sheet print upright, and
// are drawn so), with the count of pages it carries; the job printed with
// the sheet's settings puts that many pages on one sheet, in as many
// columns and rows.
TEST_F(PictureControlsTest, AGridOfTheLayoutDialogIsDrawnAsItPrints) {
  // Dialog and control ids used in the script below.
  constexpr int kLayoutButton = 1004, kLayoutDialog = 408, kColumnsAndRows = 5002, kColumns = 1359, kRows = 1360,
                kSheetOrientation = 1480, kLayoutOk = 1092, kOrientation = 1009;
  const struct {
    const char* what;
    int columns, rows;
    const char16_t* pages;  // the orientation of the document's pages
    const char16_t* sheet;
    bool turned;
  } cases[] = {
      {"8 x 7 portrait pages on a portrait sheet", 8, 7, u"Portrait", u"Portrait", false},
      {"7 x 8 portrait pages on a landscape sheet", 7, 8, u"Portrait", u"Landscape", true},
      {"3 x 2 landscape pages on a portrait sheet", 3, 2, u"Landscape", u"Portrait", false},
      {"8 x 8 landscape pages on a landscape sheet", 8, 8, u"Landscape", u"Landscape", true},
  };
  // Finds a line by its text and selects it by index. An ASSERT here returns only from the lambda,
  // though it still marks the test as failed.
  auto choose = [](HWND window, int id, const std::u16string& text) {
    const std::vector<std::u16string> lines = pxl::user::ItemTexts(GetDlgItem(window, id));
    const auto line = std::find(lines.begin(), lines.end(), text);
    ASSERT_NE(line, lines.end()) << "no line in " << id;
    ASSERT_TRUE(pxl::user::Choose(window, id, static_cast<int>(line - lines.begin()))) << pxl::user::LastRefusal();
  };
  // Each case runs a sheet that saves its settings, then prints a job with them and decodes the
  // output.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> settings;
    ASSERT_EQ(uitest::RunDocumentSheet(
                  DocumentPropertiesW, printer_, kPrinter, &settings, 0,
                  [&](HWND frame, HWND page) {
                    choose(page, kOrientation, c.pages);
                    // The script is registered before the click below opens dialog 408, so it runs
                    // inside that dialog.
                    pxl::user::ScriptDialog(kLayoutDialog, [&](HWND d) {
                      ASSERT_TRUE(pxl::user::Click(d, kColumnsAndRows)) << pxl::user::LastRefusal();
                      ASSERT_TRUE(pxl::user::Retype(d, kColumns, uitest::Wide(std::to_string(c.columns))));
                      ASSERT_TRUE(pxl::user::Retype(d, kRows, uitest::Wide(std::to_string(c.rows))));
                      choose(d, kSheetOrientation, c.sheet);
                      ASSERT_TRUE(pxl::user::Click(d, kLayoutOk)) << pxl::user::LastRefusal();
                    });
                    ASSERT_TRUE(pxl::user::Click(page, kLayoutButton)) << pxl::user::LastRefusal();
                    const pxl::user::WindowPicture seen = Picture(page, 1186);
                    picturereader::Reader reader(seen);
                    const auto sheet = reader.Bounds("sheet-edge");
                    ASSERT_TRUE(sheet.has_value()) << "no sheet drawn";
                    // The picture's sheet is turned exactly when it is wider than it is tall.
                    EXPECT_EQ(sheet->w > sheet->h, c.turned);
                    const auto count = reader.LabelOutside(*sheet);
                    ASSERT_TRUE(count.has_value());
                    // The label outside the sheet carries the page count. For example, 8 × 7 gives
                    // 56.
                    EXPECT_EQ(count->number, c.columns * c.rows);
                    // OK is pressed so that RunDocumentSheet returns IDOK with the chosen settings
                    // in settings.
                    pxl::commctrl::PressButton(frame, PSBTN_OK);
                  }),
              IDOK);
    // The job: a mark at each page's top left corner.
    const std::u16string output = uitest::Wide(state_.path() + "/grid.prn");
    // The DC is created from the saved devmode bytes, so the job uses the sheet's choices.
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(settings.data()));
    ASSERT_NE(dc, nullptr);
    // lpszOutput sends the job to grid.prn instead of the printer.
    DOCINFOW doc{sizeof(DOCINFOW), u"grid", output.c_str(), nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    // One page per grid cell, each with a 50-unit square at its top left. All of them should land
    // on one sheet.
    for (int n = 0; n < c.columns * c.rows; ++n) {
      ASSERT_GT(StartPage(dc), 0);
      Rectangle(dc, 0, 0, 50, 50);
      ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // The whole file is read and decoded as PCL XL.
    std::ifstream file(state_.path() + "/grid.prn", std::ios::binary);
    const pxltest::pclxl::Job job =
        pxltest::pclxl::DecodeJob(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    const std::vector<pxltest::pclxl::Page> sheets = job.xl.Pages();
    // One physical page, which is the single sheet that carries every document page.
    ASSERT_EQ(sheets.size(), 1u) << job.xl.Dump();
    // Each page's place on the sheet, and its turn: a turned sheet prints
    // its pages a quarter turn round, their columns running up the sheet.
    std::set<int64_t> xs, ys, angles;
    size_t placed = 0;
    // Every SetPageOrigin marks one placed page. The distinct x and y origins count the columns
    // and rows.
    for (const pxltest::pclxl::Operator& op : sheets[0].body) {
      if (op.name == "SetPageOrigin") {
        ++placed;
        xs.insert(op.Attr("PageOrigin").Int(0));
        ys.insert(op.Attr("PageOrigin").Int(1));
      }
      if (op.name == "SetPageRotation") angles.insert(op.Int("PageAngle"));
    }
    EXPECT_EQ(placed, static_cast<size_t>(c.columns * c.rows));
    // Every page must share one angle: 90 on a turned sheet and 0 otherwise.
    EXPECT_EQ(angles, (std::set<int64_t>{c.turned ? 90 : 0}));
    // On a turned sheet the columns run up the sheet, so they show as distinct y values. For 7 ×
    // 8, that is 7 ys and 8 xs.
    EXPECT_EQ((c.turned ? ys : xs).size(), static_cast<size_t>(c.columns));
    EXPECT_EQ((c.turned ? xs : ys).size(), static_cast<size_t>(c.rows));
  }
}

// The model's pictures: the printer on the button face (its magenta left
// out), and the sheet by the manual feed while A4 is chosen.
TEST_F(PictureControlsTest, TheModelsPicturesFollowTheirConditions) {
  ASSERT_EQ(RunSheet([&](HWND frame, HWND page) {
              // The button-face colour is packed as 0xRRGGBB, the same form that at() returns.
              const COLORREF face = GetSysColor(COLOR_BTNFACE);
              const std::uint32_t faceRgb = static_cast<std::uint32_t>(GetRValue(face)) << 16 |
                                            static_cast<std::uint32_t>(GetGValue(face)) << 8 | GetBValue(face);
              // The picture holds 3 bytes per pixel in rows of width pixels. Pixel (28, 22) starts
              // at byte (22 × width + 28) × 3.
              auto at = [](const pxl::user::WindowPicture& p, int x, int y) {
                const size_t i = (static_cast<size_t>(y) * p.width + x) * 3;
                return std::uint32_t{p.rgb[i]} << 16 | std::uint32_t{p.rgb[i + 1]} << 8 | p.rgb[i + 2];
              };
              // The printer at (28, 14): its frame at (28, 22), its corner
              // above the frame left out.
              pxl::user::WindowPicture picture = Picture(page, 1187);
              EXPECT_EQ(at(picture, 28, 22), 0x505860u);
              EXPECT_EQ(at(picture, 28, 14), faceRgb) << "magenta shows the face";
              // With the default paper, the place where the A4 sheet would be drawn shows only the
              // face.
              EXPECT_EQ(at(picture, 13, 20), faceRgb) << "no A4 sheet with Letter";
              const std::vector<std::u16string> papers = pxl::user::ItemTexts(GetDlgItem(page, 1006));
              const auto a4 = std::find(papers.begin(), papers.end(), u"A4");
              ASSERT_NE(a4, papers.end());
              // Choosing A4 must redraw control 1187 with the sheet by the manual feed.
              ASSERT_TRUE(pxl::user::Choose(page, 1006, static_cast<int>(a4 - papers.begin())));
              picture = Picture(page, 1187);
              EXPECT_EQ(at(picture, 13, 20), 0x606060u) << "the A4 sheet's edge";
              pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
            }),
            IDCANCEL);
}

// The options page shows the printer with the options installed: the
// stapler's finisher comes with the stapler.
TEST_F(PictureControlsTest, TheOptionsPageShowsTheInstalledOptions) {
  // Same packing as in the test above: 3 bytes per pixel, read as 0xRRGGBB.
  auto at = [](const pxl::user::WindowPicture& p, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * p.width + x) * 3;
    return std::uint32_t{p.rgb[i]} << 16 | std::uint32_t{p.rgb[i + 1]} << 8 | p.rgb[i + 2];
  };
  constexpr int kOptionsList = 1046;
  // The script runs inside the printer property sheet that PrinterPropertiesW opens below.
  pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
    ASSERT_TRUE(pxl::commctrl::SelectPage(frame, 1));
    // The page's handle is requested after selecting it, because the script is given only the
    // frame.
    HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
    const std::vector<std::u16string> lines = pxl::user::ItemTexts(GetDlgItem(page, kOptionsList));
    const auto stapler = std::find(lines.begin(), lines.end(), u"Stapler");
    ASSERT_NE(stapler, lines.end());
    // The current value of item 773 decides whether the finisher is drawn.
    const bool had = ReadNumber(773, Context(page)->pdm, Context(page)->ppd) != 0;
    // The finisher's edge at (92, 18).
    EXPECT_EQ(at(Picture(page, 1310), 92, 18) == 0x505860u, had);
    ASSERT_TRUE(pxl::user::Choose(page, kOptionsList, static_cast<int>(stapler - lines.begin())));
    // Double-clicking the chosen line flips the option, and the picture must follow the new value.
    ASSERT_TRUE(pxl::user::DoubleClick(page, kOptionsList));
    ASSERT_EQ(ReadNumber(773, Context(page)->pdm, Context(page)->ppd) != 0, !had);
    EXPECT_EQ(at(Picture(page, 1310), 92, 18) == 0x505860u, !had);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  // Opens the sheet that the script above drives. Its return value is not checked.
  PrinterPropertiesW(nullptr, printer_);
}

// The icons of the image shift: the sheet's shared icons, alive while the
// controls show them and released with the sheet.
TEST_F(PictureControlsTest, AnIconShownStaysAliveUntilTheSheetEnds) {
  // The count of live pictures before any sheet opens. It must return to this value at the end.
  const std::size_t pictures = pxl::user::LivePictureCount();
  bool opened = false;
  // The script waits for dialog 508, which button 1002 on the sheet's second page opens below.
  pxl::user::ScriptDialog(508, [&](HWND dialog) {
    opened = true;
    // The icons are looked up in the module that created the dialog.
    HMODULE module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
    // STM_GETICON returns the handle that the static control currently shows.
    auto icon = [&](int id) { return reinterpret_cast<HICON>(SendDlgItemMessageW(dialog, id, STM_GETICON, 0, 0)); };
    EXPECT_TRUE(IconIs(icon(1199), module, 358)) << "no binding edge";
    EXPECT_TRUE(IconIs(icon(1205), module, 363));
    // Binding on the left, then none again: each icon the setting names,
    // the one shown before it still alive for the next time.
    ASSERT_TRUE(pxl::user::Choose(dialog, 1006, 1)) << pxl::user::LastRefusal();
    const HICON left = icon(1199);
    EXPECT_TRUE(IconIs(left, module, 359));
    EXPECT_TRUE(IconIs(icon(1205), module, 364));
    ASSERT_TRUE(pxl::user::Choose(dialog, 1006, 0));
    EXPECT_TRUE(IconIs(icon(1199), module, 358));
    ASSERT_TRUE(pxl::user::Choose(dialog, 1006, 1));
    // Returning to the same choice yields the very same handle, so the icon was shared and kept
    // rather than loaded again.
    EXPECT_EQ(icon(1199), left) << "the same shared icon";
    EXPECT_TRUE(IconIs(left, module, 359));
    // What the control shows is the icon's picture.
    pxl::user::WindowPicture picture;
    std::string error;
    ASSERT_TRUE(pxl::user::DrawWindow(GetDlgItem(dialog, 1199), &picture, &error)) << error;
    picturereader::Reader reader(picture);
    EXPECT_GT(reader.Count("page-bar"), 0) << "the icon's page, drawn";
    // Closes dialog 508 with its OK button.
    EXPECT_TRUE(pxl::user::Click(dialog, 1092));
  });
  ASSERT_EQ(RunSheet([&](HWND frame, HWND page) {
              ASSERT_TRUE(pxl::commctrl::SelectPage(frame, 1));
              // The page handed to the script is replaced by the one now current.
              page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
              ASSERT_TRUE(pxl::user::Click(page, 1002)) << pxl::user::LastRefusal();
              EXPECT_TRUE(opened);
              pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
            }),
            IDCANCEL);
  // Once the sheet has ended, every picture it made has been released.
  EXPECT_EQ(pxl::user::LivePictureCount(), pictures) << "the sheet's icons went with it";
}

// A control whose page has lost its state still has every message reach
// its own procedure: a paint is validated, not sent again and again, and
// the control's end reaches it.
std::vector<UINT> g_received;
// Records every message that reaches the class's own procedure, then lets the default procedure
// handle it.
LRESULT Recording(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_received.push_back(msg);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(PictureProcedureTest, EveryMessageReachesTheControlsOwnProcedure) {
  HMODULE library = LoadLibraryW(uitest::Wide(PXLUI_LIBRARY).c_str());
  ASSERT_NE(library, nullptr);
  const auto painter = reinterpret_cast<WNDPROC>(GetProcAddress(library, "bmp_ControlPaintProc"));
  ASSERT_NE(painter, nullptr);
  WNDCLASSW cls{};
  // Recording is the class's own procedure, which the painter must pass messages on to.
  cls.lpfnWndProc = Recording;
  cls.lpszClassName = u"RecordingPicture";
  ASSERT_NE(RegisterClassW(&cls), 0);
  // A bare popup stands in as the parent. Nothing gives it a sheet's state.
  HWND page = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                              nullptr);
  // Id 1186 is the layout picture's id in the sheets above.
  HWND control = CreateWindowExW(0, u"RecordingPicture", u"", WS_CHILD | WS_VISIBLE, 5, 5, 50, 40, page,
                                 reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(1186)), nullptr, nullptr);
  ASSERT_NE(control, nullptr);
  // Creation messages are pumped before the painter is installed, so they are not counted.
  pxl::user::Pump();
  // The painter replaces the procedure after creation. The test expects it still to pass each
  // message on to Recording.
  SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(painter));
  // Cleared so that only messages after the procedure was replaced are counted.
  g_received.clear();
  InvalidateRect(control, nullptr, FALSE);
  pxl::user::Pump();
  RECT owed{};
  // An empty update region means the paint was validated, so no new WM_PAINT is queued again and
  // again.
  EXPECT_FALSE(GetUpdateRect(control, &owed, FALSE)) << "the paint was validated";
  // Exactly one paint reached Recording through the painter.
  EXPECT_EQ(std::count(g_received.begin(), g_received.end(), static_cast<UINT>(WM_PAINT)), 1);
  DestroyWindow(control);
  // Destruction messages must also reach the control's own procedure.
  EXPECT_NE(std::find(g_received.begin(), g_received.end(), static_cast<UINT>(WM_DESTROY)), g_received.end());
  EXPECT_NE(std::find(g_received.begin(), g_received.end(), static_cast<UINT>(WM_NCDESTROY)), g_received.end());
  DestroyWindow(page);
  // Unregistering frees the class name so it can be registered again.
  UnregisterClassW(u"RecordingPicture", nullptr);
  FreeLibrary(library);
}

}  // namespace
}  // namespace settingpictures
