// The job's compression and font settings of the print host, read back from
// the stream as a printer reads it: the image blocks' compression, and when
// and how often each font is downloaded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host_run.h"
#include "testing/pclxl_decoder.h"
#include "testing/state_dir.h"

namespace pxlprint::compression_test {
namespace {

namespace xl = pxltest::pclxl;

// Prints `document` with the command line's `extra` settings and decodes it.
xl::Job PrintAndDecode(const pxltest::ScopedStateDir& state, const std::string& document, const std::string& extra) {
  const std::string doc = state.path() + "/job.doc", output = state.path() + "/job.pxl";
  std::ofstream(doc) << document;
  std::remove(output.c_str());
  HostRun run = RunHost("--document " + doc + " --output " + output + extra);
  EXPECT_EQ(run.status, 0) << run.out;
  return xl::DecodeJob(ReadFile(output));
}

// The compression of each ReadImage block and the bytes of its data, of the
// image that starts at the nth BeginImage.
struct Blocks {
  std::vector<int64_t> modes;
  size_t bytes = 0;
};
Blocks BlocksOfImage(const xl::Job& job, size_t nth) {
  Blocks out;
  size_t images = 0;
  bool inside = false;
  for (const xl::Operator& op : job.xl.ops()) {
    if (op.name == "BeginImage") inside = images++ == nth;
    if (op.name == "EndImage") inside = false;
    if (!inside || op.name != "ReadImage") continue;
    out.modes.push_back(op.Enum("CompressMode"));
    out.bytes += op.data ? op.data->size() : 0;
  }
  return out;
}

// The stream's compression codes.
constexpr int64_t kRaw = 0, kRle = 1, kJpeg = 2;

// A photograph (24-bit colour) and an 8-bit palette picture on one page:
// JPEG is for the photograph alone; RLE is asked for both, and taken where
// it makes the block smaller (the palette picture; the photograph's noise
// makes it longer, so the photograph goes raw).
TEST(PrintHostCompression, TheJobsJpegAndRleSettingsReachTheImageBlocks) {
  pxltest::ScopedStateDir state;
  const std::string samples = pxltest::SourceDir() + "/data/samples/";
  const std::string document = "document \"Pictures\"\npage paper=a4\nimage \"" + samples +
                               "photo.jpg\" 50 50 480 360\nimage \"" + samples + "palette-8bit.png\" 50 450 256 192\n";
  struct Case {
    std::string settings;
    int64_t photo, palette;
  };
  const Case cases[] = {
      {"", kRaw, kRle},  // the printer's defaults: RLE on, no JPEG
      {" --rle on", kRaw, kRle},
      {" --rle off", kRaw, kRaw},
      {" --jpeg off", kRaw, kRle},
      {" --jpeg 1", kJpeg, kRle},
      {" --jpeg 2", kJpeg, kRle},
      {" --jpeg 3 --rle off", kJpeg, kRaw},
  };
  std::map<std::string, size_t> jpegBytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    const xl::Job job = PrintAndDecode(state, document, c.settings);
    const Blocks photo = BlocksOfImage(job, 0), palette = BlocksOfImage(job, 1);
    ASSERT_FALSE(photo.modes.empty()) << job.xl.Dump();
    ASSERT_FALSE(palette.modes.empty());
    EXPECT_THAT(photo.modes, ::testing::Each(c.photo));
    EXPECT_THAT(palette.modes, ::testing::Each(c.palette));
    if (c.photo == kJpeg) jpegBytes[c.settings] = photo.bytes;
  }
  // Code 1 is the best picture, 3 the smallest.
  EXPECT_GT(jpegBytes[" --jpeg 1"], jpegBytes[" --jpeg 2"]);
  EXPECT_GT(jpegBytes[" --jpeg 2"], jpegBytes[" --jpeg 3 --rle off"]);

  // The document line takes the same settings as the command line.
  const xl::Job onLine = PrintAndDecode(
      state, "document \"Pictures\" jpeg=1 rle=off\npage\nimage \"" + samples + "photo.jpg\" 50 50 480 360\n", "");
  EXPECT_THAT(BlocksOfImage(onLine, 0).modes, ::testing::Each(kJpeg));
}

// Where each font is downloaded and first used, by the stream's order.
struct FontUse {
  std::vector<size_t> headers;  // BeginFontHeader offsets
  size_t firstUse = SIZE_MAX;   // the first SetFont naming it
  std::multiset<int64_t> chars;
};
std::map<std::string, FontUse> FontUses(const xl::Job& job) {
  std::map<std::string, FontUse> uses;
  std::string charFont;
  for (const xl::Operator& op : job.xl.ops()) {
    if (op.name == "BeginFontHeader") uses[op.Text("FontName")].headers.push_back(op.offset);
    if (op.name == "SetFont" && op.Has("FontName")) {
      FontUse& use = uses[op.Text("FontName")];
      use.firstUse = std::min(use.firstUse, op.offset);
    }
    if (op.name == "BeginChar") charFont = op.Text("FontName");
    if (op.name == "ReadChar") uses[charFont].chars.insert(op.Int("CharCode"));
  }
  return uses;
}

// Five pages in two faces, alternating, through the reorder file (collated
// copies) and the page layouts: with fonts=job every face goes to the
// printer once, before the first page that uses it, each glyph once; with
// fonts=page each page sends its faces again.
TEST(PrintHostCompression, FontsForTheWholeJobAreDownloadedOnceBeforeTheirFirstUse) {
  pxltest::ScopedStateDir state;
  std::string pages;
  for (int i = 0; i < 5; ++i) {
    pages += "page\nfont \"" + std::string(i % 2 ? "Liberation Serif" : "Liberation Sans") +
             "\" 11\ntext 72 72 \"Page " + std::to_string(i + 1) + " of the report\"\n";
  }
  const std::string layouts[] = {"copies=2 collate=on layout=nup pagespersheet=2 order=1",
                                 "copies=2 collate=on layout=booklet"};
  for (const std::string& layout : layouts) {
    SCOPED_TRACE(layout);
    const xl::Job job = PrintAndDecode(state, "document \"Report\" truetype=download " + layout + "\n" + pages,
                                       " --fonts job");
    const std::map<std::string, FontUse> uses = FontUses(job);
    EXPECT_EQ(uses.size(), 2u) << job.xl.Dump();
    for (const auto& [name, use] : uses) {
      SCOPED_TRACE(name);
      ASSERT_EQ(use.headers.size(), 1u);
      EXPECT_LT(use.headers[0], use.firstUse);
      EXPECT_FALSE(use.chars.empty());
      for (int64_t c : use.chars) EXPECT_EQ(use.chars.count(c), 1u) << "glyph " << c << " sent again";
    }
    EXPECT_EQ(job.xl.ops().Count("RemoveFont"), 2u) << "at the end of the job only";
  }
  const xl::Job perPage = PrintAndDecode(state, "document \"Report\" truetype=download\n" + pages, " --fonts page");
  for (const auto& [name, use] : FontUses(perPage)) EXPECT_GT(use.headers.size(), 1u) << name;
}

}  // namespace
}  // namespace pxlprint::compression_test
