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
std::string PhotoJpeg(const std::string& path, int components, size_t exif, imagewriter::JpegCoding coding = {}) {
  std::vector<std::vector<uint8_t>> rows(48, std::vector<uint8_t>(64 * size_t(components)));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) rows[y][x] = uint8_t(x * 3 + y * 5);
  }
  EXPECT_TRUE(imagewriter::WriteJpeg(path, 64, 48, components, rows, 85, coding));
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
// cannot read is refused at its line with the reason the driver's check
// finds, said once, and nothing is printed: no job, and no message of the
// JPEG library.
TEST(DirectJpegCall, PrintsWhatThePrinterReadsAndNamesWhatItDoesNot) {
  pxltest::ScopedStateDir state;
  const std::string dir = state.path();
  const std::string exif = PhotoJpeg(dir + "/exif.jpg", 3, 30000);
  const std::string gray = PhotoJpeg(dir + "/gray.jpg", 1, 0);
  PhotoJpeg(dir + "/cmyk.jpg", 4, 0);
  PhotoJpeg(dir + "/progressive.jpg", 3, 0, {true, 0});
  const std::string whole = PhotoJpeg(dir + "/whole.jpg", 3, 0);
  const size_t scan = whole.find("\xFF\xDA"), table = whole.find("\xFF\xC4");
  ASSERT_NE(scan, std::string::npos);
  ASSERT_NE(table, std::string::npos);
  // Cut in a table, in the image data, and in the end marker.
  const size_t cuts[] = {table + 10, scan + (whole.size() - scan) / 2, whole.size() - 1};
  std::ofstream(dir + "/cut-header.jpg", std::ios::binary) << whole.substr(0, cuts[0]);
  std::ofstream(dir + "/cut-scan.jpg", std::ios::binary) << whole.substr(0, cuts[1]);
  std::ofstream(dir + "/cut-end.jpg", std::ios::binary) << whole.substr(0, cuts[2]);
  auto cutShort = [](size_t n) {
    return "' is cut short: its " + std::to_string(n) + " bytes end before the image's end marker";
  };
  std::string damaged = whole;
  damaged[table + 1] = char(0x02);
  std::ofstream(dir + "/damaged.jpg", std::ios::binary) << damaged;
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
      {"directjpeg cut-header.jpg 72 72 200 150", "", "cut-header.jpg" + cutShort(cuts[0])},
      {"directjpeg cut-scan.jpg 72 72 200 150", "", "cut-scan.jpg" + cutShort(cuts[1])},
      {"directjpeg cut-end.jpg 72 72 200 150 chunk=100", "", "cut-end.jpg" + cutShort(cuts[2])},
      {"directjpeg damaged.jpg 72 72 200 150", "",
       "damaged.jpg' is damaged at byte " + std::to_string(table) + " (a marker or segment no JPEG has there)"},
      {"directjpeg progressive.jpg 72 72 200 150", "",
       "progressive.jpg' is a progressive JPEG; the printer takes baseline JPEGs of gray or colour"},
      {"directjpeg cmyk.jpg 72 72 200 150", "",
       "cmyk.jpg' is a CMYK JPEG; the printer takes baseline JPEGs of gray or colour"},
      {"directjpeg twice.jpg 72 72 200 150", "",
       "twice.jpg' holds a second image at byte " + std::to_string(whole.size()) +
           "; the printer takes one image a call"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const std::string doc = dir + "/direct.doc", output = dir + "/direct.pxl";
    std::ofstream(doc) << "document \"Direct\"\npage\nrect 10 10 50 50\n" << c.call << "\npage\nrect 10 10 50 50\n";
    std::remove(output.c_str());
    HostRun run = RunHost("--document " + doc + " --output " + output);
    if (c.printed.empty()) {
      EXPECT_EQ(run.status, 1);
      // One line: the refusal at its line, with its reason.
      EXPECT_EQ(run.out, "pxlprint: line 4: '" + dir + "/" + c.message + "\n");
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
