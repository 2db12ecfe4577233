// The directjpeg call of the document format: its rule, and its file
// found beside the document whatever the case of its name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "call_cases.h"
#include "document.h"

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
