// The print host's watermarks as a user meets them: the printer model's
// store as the watermark page leaves it (never written, emptied, refilled)
// or as damage or another program leaves it, each followed by a print whose
// job is decoded and its watermark looked at.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "host_run.h"
#include "kernel/module.h"
#include "kernel/utf.h"
#include "testing/pclxl_decoder.h"
#include "testing/state_dir.h"
#include "watermarks/stamp_store.h"
#include "win/winreg.h"

namespace pxlprint {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace xl = pxltest::pclxl;

// The sample printer's store (the base path is string 5016 of its
// resource library, then the model's name).
constexpr char16_t kStoreKey[] = u"Software\\PXL Driver\\Korvane ChromaPage C4520\\Stamps";

STAMPRECORD Watermark(const std::u16string& text, WORD number = 1) {
  STAMPRECORD r{};
  r.number = number;
  text.copy(r.text, STAMP_TEXT_CHARS - 1);
  std::u16string(u"Liberation Sans").copy(r.face, STAMP_FACE_CHARS - 1);
  r.size = 480;
  r.colour = r.colourChoice = 0x0000FF;
  r.customColour = 0xFFFFFF;
  return r;
}

// What the watermark page's Apply leaves: the list saved whole and its count.
void ApplyWatermarkPage(const std::vector<STAMPRECORD>& records) {
  HMODULE resources = LoadLibraryW(pxl::Utf8ToUtf16(pxltest::BinaryDir() + "/lib/libpxlres.so").c_str());
  ASSERT_NE(resources, nullptr);
  STAMPLIST* list = CreateStampList();
  for (const STAMPRECORD& r : records) ASSERT_GE(InsertStampSorted(list, &r), 0);
  const STAMPSTORE store{resources, kStoreKey};
  EXPECT_EQ(SaveStampListTo(store, list), static_cast<int>(records.size()));
  EXPECT_TRUE(WriteStampCount(store, static_cast<DWORD>(records.size())));
  FreeStampList(list);
  FreeLibrary(resources);
}

// A record as the registry holds it, whatever its fields say: what damage
// or another program may leave.
void WriteRawRecord(int number, const STAMPRECORD& r) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kStoreKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::string name = std::string("RegStamp") + (number < 10 ? "0" : "") + std::to_string(number);
  EXPECT_EQ(RegSetValueExW(key, pxl::Utf8ToUtf16(name).c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(&r),
                           sizeof r),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// One filled outline of a page: the box of its points and its brush.
struct Fill {
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  std::vector<int64_t> colour;
  bool operator==(const Fill&) const = default;
};
void PrintTo(const Fill& f, std::ostream* os) {
  *os << "(" << f.left << "," << f.top << ")-(" << f.right << "," << f.bottom << ") rgb";
  for (int64_t c : f.colour) *os << " " << c;
}

std::vector<Fill> FillsOf(const xl::Page& page) {
  std::vector<Fill> fills;
  Fill path;
  std::vector<int64_t> brush;
  auto add = [&](int64_t x, int64_t y) {
    path.left = std::min(path.left, x), path.top = std::min(path.top, y);
    path.right = std::max(path.right, x), path.bottom = std::max(path.bottom, y);
  };
  for (const xl::Operator& op : page.body) {
    if (op.name == "SetBrushSource") brush = op.Has("RGBColor") ? op.Attr("RGBColor").Ints() : std::vector<int64_t>{};
    if (op.name == "NewPath") path = Fill{};
    if (const xl::Value* at = op.Find("Point"); at != nullptr && op.name == "SetCursor") add(at->Int(0), at->Int(1));
    for (const xl::Point& p : op.points) add(p.x, p.y);
    if (op.name == "PaintPath") {
      path.colour = brush;
      fills.push_back(path);
    }
  }
  return fills;
}

class WatermarkHostTest : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(document_) << "document \"Plain\"\npage paper=a4\npage paper=a4\n"; }

  // Prints the two-page document with `args`; the fills of each page when
  // it printed.
  std::vector<std::vector<Fill>> Print(const std::string& args, HostRun* run) {
    std::remove(output_.c_str());
    *run = RunHost("--document " + document_ + " --output " + output_ + " " + args);
    std::vector<std::vector<Fill>> pages;
    if (run->status != 0) return pages;
    const xl::Job job = xl::DecodeJob(ReadFile(output_));
    for (const xl::Page& page : job.xl.Pages()) pages.push_back(FillsOf(page));
    return pages;
  }

  pxltest::ScopedStateDir state_;
  const std::string document_ = state_.path() + "/plain.doc";
  const std::string output_ = state_.path() + "/plain.pxl";
};

// The default set stands in for a store the watermark page never wrote,
// not for one whose user deleted every watermark: a name the store lacks is
// refused with what it has, and nothing is printed.
TEST_F(WatermarkHostTest, TheDefaultSetStandsInOnlyForAStoreNeverWritten) {
  struct Case {
    std::string wanted;
    int status;
    std::string message;  // on the host's output; empty: the job's own line only
    size_t fills;         // a page's watermark outlines
  };
  struct Step {
    const char* what;
    std::vector<STAMPRECORD> stored;  // written by the page's Apply unless `never`
    bool never;
    std::vector<Case> cases;
  };
  const Step steps[] = {
      {"never written", {}, true, {{"DRAFT", 0, "", 1}, {"2", 0, "", 1}}},
      {"every watermark deleted",
       {},
       false,
       {{"DRAFT", 1, "pxlprint: the printer has no watermark 'DRAFT' (it has none)\n", 0},
        {"2", 1, "pxlprint: the printer has no watermark '2' (it has none)\n", 0},
        {"none", 0, "", 0}}},
      {"one of the user's own added",
       {Watermark(u"Mine", 1)},
       false,
       {{"DRAFT", 1, "pxlprint: the printer has no watermark 'DRAFT' (it has 1 Mine)\n", 0},
        {"mine", 0, "", 1},
        {"1", 0, "", 1}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (!step.never) ApplyWatermarkPage(step.stored);
    for (const Case& c : step.cases) {
      SCOPED_TRACE(c.wanted);
      HostRun run;
      const std::vector<std::vector<Fill>> pages = Print("--watermark " + c.wanted, &run);
      EXPECT_EQ(run.status, c.status) << run.out;
      if (!c.message.empty()) {
        EXPECT_EQ(run.out, c.message);
      }
      if (c.status != 0) {
        EXPECT_FALSE(std::ifstream(output_).good()) << "a refused job prints nothing";
        continue;
      }
      ASSERT_EQ(pages.size(), 2u) << run.out;
      for (const auto& page : pages) EXPECT_EQ(page.size(), c.fills);
    }
  }
}

// A stored record whose fields lie outside what they hold (damage, or
// another program's writing) prints as the record brought into range:
// the same outlines, in the same places and colour.
TEST_F(WatermarkHostTest, AStoredWatermarkOutOfRangePrintsAsItsRecordInRange) {
  auto with = [](auto change) {
    STAMPRECORD r = Watermark(u"EDGE");
    change(r);
    return r;
  };
  struct Case {
    const char* what;
    STAMPRECORD stored, inRange;
  };
  const Case cases[] = {
      {"an angle of many turns, in the corners",
       with([](STAMPRECORD& r) { r.angle = -32768, r.fourCorners = 1; }),
       with([](STAMPRECORD& r) { r.angle = -8, r.fourCorners = 1; })},
      {"an angle just past a half turn", with([](STAMPRECORD& r) { r.angle = 190; }),
       with([](STAMPRECORD& r) { r.angle = -170; })},
      {"a flag that is neither 0 nor 1", with([](STAMPRECORD& r) { r.fourCorners = 7; }),
       with([](STAMPRECORD& r) { r.fourCorners = 1; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostRun run;
    WriteRawRecord(1, c.inRange);
    const std::vector<std::vector<Fill>> expected = Print("--watermark EDGE", &run);
    ASSERT_EQ(run.status, 0) << run.out;
    WriteRawRecord(1, c.stored);
    const std::vector<std::vector<Fill>> printed = Print("--watermark EDGE", &run);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(printed, expected);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].front().colour, (std::vector<int64_t>{255, 0, 0}));
    if (c.inRange.fourCorners == 0) continue;
    // One copy in each corner: two on the left, two on the right, apart.
    ASSERT_EQ(printed[0].size(), 4u);
    const std::vector<Fill>& f = printed[0];
    EXPECT_GE(std::min(f[0].left, f[2].left), 0);
    EXPECT_LT(std::max(f[0].right, f[2].right), std::min(f[1].left, f[3].left));
    EXPECT_LT(std::max(f[0].bottom, f[1].bottom), std::min(f[2].top, f[3].top));
  }
}

// A watermark that draws nothing is named on standard error with the
// reason; the job prints, without it.
TEST_F(WatermarkHostTest, SaysWhyAWatermarkDrawsNothingAndPrintsTheJob) {
  struct Case {
    const char* what;
    STAMPRECORD stored;
    std::string wanted;
    std::string note;  // empty: the watermark draws
    size_t fills;
  };
  STAMPRECORD noFace = Watermark(u"GHOST");
  std::fill(std::begin(noFace.face), std::end(noFace.face), u'\0');
  std::u16string(u"Nowhere Sans").copy(noFace.face, STAMP_FACE_CHARS - 1);
  const Case cases[] = {
      {"a face the system lacks", noFace, "ghost",
       "pxlprint: watermark 1 'GHOST' draws nothing: its face 'Nowhere Sans' is not installed; the job prints "
       "without it\n",
       0},
      {"no text", Watermark(u""), "1", "pxlprint: watermark 1 draws nothing: it has no text; the job prints without it\n",
       0},
      {"an installed face", Watermark(u"SEEN"), "seen", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApplyWatermarkPage({c.stored});
    HostRun run;
    const std::vector<std::vector<Fill>> pages = Print("--watermark " + c.wanted, &run);
    ASSERT_EQ(run.status, 0) << run.out;
    if (c.note.empty()) {
      EXPECT_THAT(run.out, Not(HasSubstr("draws nothing")));
    } else {
      EXPECT_THAT(run.out, HasSubstr(c.note));
    }
    EXPECT_THAT(run.out, HasSubstr("wrote " + output_ + ": 2 pages"));
    ASSERT_EQ(pages.size(), 2u);
    for (const auto& page : pages) EXPECT_EQ(page.size(), c.fills);
  }
}

}  // namespace
}  // namespace pxlprint
