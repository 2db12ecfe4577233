// The directjpeg call of the document format: its rule, its file found
// beside the document whatever the case of its name, and what the host
// prints or refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "call_cases.h"
#include "document.h"
#include "host_run.h"
#include "testing/pclxl_decoder.h"
#include "testing/state_dir.h"
#include "win/base.h"  // before libjpeg's header, whose TRUE and FALSE are macros
#include "image_writer.h"

namespace pxlprint {
namespace {

TEST(DirectJpegCall, RefusesWhatTheDriverCannotTake) {
  ExpectRefused({
      {"directjpeg Photo.jpg 10 10 100", "directjpeg needs FILE LEFT TOP WIDTH HEIGHT"},
      {"directjpeg 10 10 100 100", "directjpeg needs FILE LEFT TOP WIDTH HEIGHT"},
      {"directjpeg a.jpg b.jpg 10 10 100 100", "directjpeg needs FILE LEFT TOP WIDTH HEIGHT"},
      {"directjpeg a.jpg 10 10 0 100", "a width and height above 0 points"},
      {"directjpeg a.jpg 10 10 100 100 chunk=65281", "chunk must be 1 to 65280 bytes, not '65281'"},
      {"directjpeg a.jpg 10 10 100 100 chunk=0", "chunk must be 1 to 65280 bytes"},
      {"directjpeg a.jpg 10 10 100 100 chunk=4k", "chunk must be a whole number, not '4k'"},
      {"directjpeg a.jpg 10 10 100 100 rotate=45", "rotate must be 0, 90, 180 or 270, not '45'"},
  });
}

TEST(DirectJpegCall, KeepsTheFileNameAsWrittenBesideTheDocument) {
  Document doc;
  std::string error;
  ASSERT_TRUE(ParseDocument(PageWith("directjpeg Photos/Sea.JPG 10 20 300 200 chunk=512 rotate=270"), &doc, &error))
      << error;
  ResolveDocumentFiles(&doc, "/docs/Here");
  const Drawing& d = doc.pages.at(0).drawings.at(0);
  EXPECT_EQ(d.raw.at(0), "/docs/Here/Photos/Sea.JPG");
  EXPECT_EQ(d.numbers, (std::vector<double>{10, 20, 300, 200}));
  Document absolute;
  ASSERT_TRUE(ParseDocument(PageWith("directjpeg /tmp/A.jpg 1 1 1 1"), &absolute, &error));
  ResolveDocumentFiles(&absolute, "/docs");
  EXPECT_EQ(absolute.pages.at(0).drawings.at(0).raw.at(0), "/tmp/A.jpg");
}

}  // namespace
}  // namespace pxlprint

namespace pxlprint {
namespace {

// A photograph-like JPEG of 64 x 48 pixels, gray or colour (or CMYK), with
// an EXIF block of `exif` bytes after its start marker.
std::string PhotoJpeg(const std::string& path, int components, size_t exif) {
  std::vector<std::vector<uint8_t>> rows(48, std::vector<uint8_t>(64 * size_t(components)));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) rows[y][x] = uint8_t(x * 3 + y * 5);
  }
  EXPECT_TRUE(imagewriter::WriteJpeg(path, 64, 48, components, rows, 85));
  std::string bytes = ReadFile(path);
  if (exif > 0) {
    std::string block = {char(0xFF), char(0xE1), char((exif + 2) >> 8), char((exif + 2) & 0xFF)};
    block += std::string("Exif\0\0", 6) + std::string(exif - 6, '\0');
    bytes.insert(2, block);
  }
  std::ofstream(path, std::ios::binary) << bytes;
  return bytes;
}

// Direct JPEG through the host: a JPEG whose frame header lies past its
// first chunks prints as it stands, at any chunk size; one the printer
// cannot read is refused at its line, saying why, and nothing is printed.
TEST(DirectJpegCall, PrintsWhatThePrinterReadsAndNamesWhatItDoesNot) {
  pxltest::ScopedStateDir state;
  const std::string dir = state.path();
  const std::string exif = PhotoJpeg(dir + "/exif.jpg", 3, 30000);
  const std::string gray = PhotoJpeg(dir + "/gray.jpg", 1, 0);
  PhotoJpeg(dir + "/cmyk.jpg", 4, 0);
  const std::string whole = PhotoJpeg(dir + "/cut.jpg", 3, 0);
  std::ofstream(dir + "/cut.jpg", std::ios::binary) << whole.substr(0, whole.size() - 40);
  std::ofstream(dir + "/twice.jpg", std::ios::binary) << whole << whole;
  struct Case {
    std::string call;
    std::string printed;  // the bytes on the page; empty: refused
    std::string message;
  };
  const Case cases[] = {
      {"directjpeg exif.jpg 72 72 200 150", exif, ""},
      {"directjpeg exif.jpg 72 72 200 150 chunk=100", exif, ""},
      {"directjpeg gray.jpg 72 72 200 150 chunk=1", gray, ""},
      {"directjpeg cmyk.jpg 72 72 200 150", "", "is a CMYK JPEG; the printer takes baseline JPEGs of gray or colour"},
      {"directjpeg cut.jpg 72 72 200 150", "", "the driver refused the image: not a complete JPEG the printer reads"},
      {"directjpeg twice.jpg 72 72 200 150", "", "the driver refused the image: not a complete JPEG the printer reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const std::string doc = dir + "/direct.doc", output = dir + "/direct.pxl";
    std::ofstream(doc) << "document \"Direct\"\npage\nrect 10 10 50 50\n" << c.call << "\npage\nrect 10 10 50 50\n";
    std::remove(output.c_str());
    HostRun run = RunHost("--document " + doc + " --output " + output);
    if (c.printed.empty()) {
      EXPECT_EQ(run.status, 1);
      EXPECT_THAT(run.out, ::testing::HasSubstr(c.message));
      EXPECT_THAT(run.out, ::testing::HasSubstr("line 4: "));
      EXPECT_FALSE(std::ifstream(output).good());
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.out;
    const auto job = pxltest::pclxl::DecodeJob(ReadFile(output));
    ASSERT_EQ(job.xl.Pages().size(), 2u);
    // The sample printer's tray takes the sheets face up: the JPEG's page
    // comes out last.
    EXPECT_EQ(job.xl.Pages()[0].body.Count("ReadImage"), 0u);
    const auto reads = job.xl.Pages()[1].body.FindAll("ReadImage");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(std::string(reads[0]->data->begin(), reads[0]->data->end()), c.printed);
  }
}

}  // namespace
}  // namespace pxlprint
