// The image call of the document format: its rule, and its files (the
// image's and the mask's) found beside the document.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "call_cases.h"
#include "document.h"

namespace pxlprint {
namespace {

// Each pair is a line and the text its refusal must carry: too few or too many words, a colour
// after the five, a size of zero or less, an unknown rop or stretch word, or an empty mask= is
// refused.
TEST(ImageCall, RefusesWhatItCannotDraw) {
  ExpectRefused({
      {"image a.png 10 10 100", "image needs FILE LEFT TOP WIDTH HEIGHT"},
      {"image 10 10 100 100", "image needs FILE LEFT TOP WIDTH HEIGHT"},
      {"image a.png b.png 10 10 100 100", "image needs FILE LEFT TOP WIDTH HEIGHT"},
      {"image a.png 10 10 100 100 #ff0000", "image needs FILE LEFT TOP WIDTH HEIGHT"},
      {"image a.png 10 10 0 100", "a width and height above 0 points"},
      {"image a.png 10 10 100 -5", "a width and height above 0 points"},
      {"image a.png 10 10 100 100 rop=paint", "unknown image rop 'paint' (copy, and, or, xor, notcopy, erase)"},
      {"image a.png 10 10 100 100 stretch=fast", "unknown image stretch mode 'fast'"},
      {"image a.png 10 10 100 100 mask=", "mask= needs a file"},
  });
  // Option names and words in any case of letters (ROP=xor, Stretch=HalfTone) are taken, along
  // with a mask file.
  Document doc;
  std::string error;
  EXPECT_TRUE(ParseDocument(PageWith("image A.PNG 1 2 3 4 ROP=xor Stretch=HalfTone mask=M.png"), &doc, &error))
      << error;
}

TEST(ImageCall, FindsTheImageAndTheMaskBesideTheDocument) {
  Document doc;
  std::string error;
  ASSERT_TRUE(ParseDocument(PageWith("image Pics/Photo.PNG 10 20 300 200 stretch=halftone Mask=Pics/Star.png"),
                            &doc, &error))
      << error;
  // The image path and the path after Mask= are joined to "/docs/Here", keeping each name's case;
  // stretch=halftone stays as written, in its place.
  ResolveDocumentFiles(&doc, "/docs/Here");
  const Drawing& d = doc.pages.at(0).drawings.at(0);
  EXPECT_EQ(d.raw, (std::vector<std::string>{"/docs/Here/Pics/Photo.PNG", "stretch=halftone",
                                             "Mask=/docs/Here/Pics/Star.png"}));
  // A path that starts with a slash is kept as written, for the image and the mask alike.
  Document absolute;
  ASSERT_TRUE(ParseDocument(PageWith("image /tmp/A.png 1 1 1 1 mask=/tmp/M.png"), &absolute, &error));
  ResolveDocumentFiles(&absolute, "/docs");
  EXPECT_EQ(absolute.pages.at(0).drawings.at(0).raw, (std::vector<std::string>{"/tmp/A.png", "mask=/tmp/M.png"}));
}

}  // namespace
}  // namespace pxlprint
