// The colour objects of a job on the sample printer: made when the first
// page opens the job stream, as the settings ask, used per object class,
// asked about through the prompt when a profile cannot be loaded, rebuilt by
// a reset and all released at the job's end.
#include <gtest/gtest.h>

#include <functional>

#include "colour/colour_match.h"
#include "draw/draw.h"
#include "driver/user_prompt.h"
#include "icc_fixtures.h"
#include "model/item_ids.h"
#include "render_fixture.h"
#include "setting_helpers.h"

namespace rendertest {
namespace {

// Packed as 0x00RRGGBB; the three-byte pixel arrays below hold the same colour in blue, green, red
// order, so 0x99 comes first.
constexpr ULONG kColour = 0x00336699;  // red 0x33, green 0x66, blue 0x99

// Each test opens a job with Start and closes it with Finish. Finish also checks that ending the
// document released every colour object, so each case in a loop begins with a fresh PDEV and
// nothing carries over between cases.
class ColourJobTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // adobe_ is a matrix profile taken from the system, while lut_ is written below into the
    // test's own directory as a 16-bit, Lab-connection LUT profile on a 17-point grid.
    adobe_ = Wide(colourtest::SystemProfile("compatibleWithAdobeRGB1998.icc"));
    lut_ = Wide(state_.path() + "/scanner.icc");
    colourtest::WriteBytes(state_.path() + "/scanner.icc", colourtest::MakeLutProfile({false, true, 17}));
    // Nothing is ever written to this path, so loading it as a profile is the failing case.
    missing_ = Wide(state_.path() + "/missing.icc");
  }

  // Enables a PDEV with the sample's settings changed and starts its first
  // page; answers whether the page (and with it the job stream) opened.
  bool Start(const std::function<void(DRVDEVMODE*)>& change) {
    DRVDEVMODE dm = Defaults();
    // The change is applied on top of the sample's defaults, so a case names only the items it
    // cares about.
    change(&dm);
    pdev_ = Enable(&dm.dm);
    EXPECT_NE(pdev_, nullptr);
    so_ = StartJob(pdev_);
    // Colour objects are made when the first page opens the job stream, so a false result here
    // means the settings stopped the job.
    return DrvStartPage(&so_);
  }

  // Ends the page and the document; the job's colour objects are gone.
  void Finish(bool pageOpen = true) {
    // When the page never opened there is nothing to send, but the document is still ended and the
    // release of the objects is still checked.
    if (pageOpen) {
      EXPECT_TRUE(DrvSendPage(&so_));
    }
    DrvEndDoc(&so_, 0);
    // The check runs after DrvEndDoc and before the PDEV is disabled, so it proves that ending the
    // job alone freed the objects.
    ExpectNoColourObjects(pdev_);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev_));
    EndJob();
    ExpectNothingLeft();
  }

  // Covers the two match objects and all five balance objects; the members of the PDEV not listed
  // here are left unchecked.
  static void ExpectNoColourObjects(const PDEV* pdev) {
    const void* members[] = {pdev->pColorMatch,     pdev->pImageColorMatch, pdev->pTextMatrix, pdev->pTextGray,
                             pdev->pGraphicsMatrix, pdev->pGraphicsGray,    pdev->pImageMatrix};
    for (const void* m : members) EXPECT_EQ(m, nullptr);
  }

 public:
  // Public because the case lambdas read these through a const ColourJobTest reference, and a
  // derived test class cannot reach protected members through a base-class reference.
  std::u16string adobe_, lut_, missing_;

 protected:
  PDEV* pdev_ = nullptr;
  SURFOBJ so_{};
};

void Set(DRVDEVMODE* dm, ITEMID id, LONG value) { SetNumber(dm, nullptr, id, value); }

TEST_F(ColourJobTest, EachClassIsMatchedOnlyWhenItsSwitchIsOn) {
  // textMode and imageMode default to the matrix mode; only the case using lut_ for images expects
  // COLORMATCH_LUT.
  struct Case {
    const char* what;
    std::function<void(DRVDEVMODE*, const ColourJobTest&)> change;
    bool text;   // text and graphics matched
    bool image;  // direct-colour images matched
    LONG textMode = COLORMATCH_MATRIX, imageMode = COLORMATCH_MATRIX;
  };
  // Colour match mode 0 is off, 1 a preset (white point and gamma), and 2 profiles. The last case
  // shows that asking images to share the text profile while text matching is off leaves images
  // unmatched too.
  const Case cases[] = {
      {"colour matching off", [](DRVDEVMODE* dm, const ColourJobTest&) { Set(dm, kItemColorMatchMode, 0); }, false,
       false},
      {"a preset matches every class",
       [](DRVDEVMODE* dm, const ColourJobTest&) {
         Set(dm, kItemColorMatchMode, 1);
         Set(dm, kItemWhitePoint, 0);
         Set(dm, kItemGamma, 2);
       },
       true, true},
      {"a profile for text and graphics only",
       [](DRVDEVMODE* dm, const ColourJobTest& t) {
         Set(dm, kItemColorMatchMode, 2);
         Set(dm, kItemProfileMatching, 1);
         Set(dm, kItemImageProfileMatching, 0);
         Set(dm, kItemImageSameProfile, 0);
         SetText(dm, nullptr, kItemProfile, t.adobe_.c_str());
       },
       true, false},
      {"a profile of its own for images only",
       [](DRVDEVMODE* dm, const ColourJobTest& t) {
         Set(dm, kItemColorMatchMode, 2);
         Set(dm, kItemProfileMatching, 0);
         Set(dm, kItemImageProfileMatching, 1);
         Set(dm, kItemImageSameProfile, 0);
         SetText(dm, nullptr, kItemImageProfile, t.lut_.c_str());
       },
       false, true, COLORMATCH_MATRIX, COLORMATCH_LUT},
      {"images take the text profile",
       [](DRVDEVMODE* dm, const ColourJobTest& t) {
         Set(dm, kItemColorMatchMode, 2);
         Set(dm, kItemProfileMatching, 1);
         Set(dm, kItemImageSameProfile, 1);
         SetText(dm, nullptr, kItemProfile, t.adobe_.c_str());
         SetText(dm, nullptr, kItemImageProfile, t.lut_.c_str());
       },
       true, true},
      {"the same profile for images without one for text",
       [](DRVDEVMODE* dm, const ColourJobTest& t) {
         Set(dm, kItemColorMatchMode, 2);
         Set(dm, kItemProfileMatching, 0);
         Set(dm, kItemImageProfileMatching, 1);
         Set(dm, kItemImageSameProfile, 1);
         SetText(dm, nullptr, kItemImageProfile, t.lut_.c_str());
       },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ASSERT here ends the whole test on the first case whose page fails to open, not just that
    // case.
    ASSERT_TRUE(Start([&](DRVDEVMODE* dm) { c.change(dm, *this); }));
    const COLORMATCH* text = ClassColorMatch(pdev_, ColorClass::Text);
    const COLORMATCH* image = ClassColorMatch(pdev_, ColorClass::Image);
    EXPECT_EQ(text != nullptr, c.text);
    // Graphics never gets an object of its own: it must be the very pointer text uses, including
    // null.
    EXPECT_EQ(ClassColorMatch(pdev_, ColorClass::Graphics), text);
    EXPECT_EQ(image != nullptr, c.image);
    for (ColorClass cls : {ColorClass::Text, ColorClass::Graphics, ColorClass::Image}) {
      const COLORMATCH* cm = ClassColorMatch(pdev_, cls);
      const ULONG matched = MatchClassColor(pdev_, cls, kColour);
      if (cm == nullptr) {
        EXPECT_EQ(matched, kColour);
        continue;
      }
      EXPECT_EQ(cm->lMode, cls == ColorClass::Image ? c.imageMode : c.textMode);
      // kColour in blue, green, red order; the result is packed back below with out[2] as red, so
      // 0x33/0x66/0x99 round-trips to 0x336699 when matching is off.
      const BYTE px[3] = {0x99, 0x66, 0x33};
      BYTE out[3];
      MatchColors(cm, px, out, 1);
      EXPECT_EQ(matched, (ULONG(out[2]) << 16) | (ULONG(out[1]) << 8) | out[0]);
      EXPECT_NE(matched, kColour) << "the colour is changed by matching";
    }
    // Only the "images take the text profile" case reaches this check: the preset case has mode 1.
    // There the image profile item reads back as adobe_ even though lut_ was set.
    if (c.text && c.image && PdevGetItemValue(pdev_, kItemColorMatchMode) == 2) {
      EXPECT_EQ(std::u16string(PdevGetItemString(pdev_, kItemImageProfile)), adobe_);
    }
    Finish();
  }
}

TEST_F(ColourJobTest, AnUnusableProfileAsksAndTheAnswerDecides) {
  struct Case {
    const char* what;
    int answer;  // 0: the box could not be shown, as with nobody to answer
    bool textFails;
    bool prints;
  };
  const Case cases[] = {
      {"OK prints without matching", IDOK, true, true},
      {"nobody to answer prints without matching", 0, true, true},
      {"Cancel abandons the job", IDCANCEL, true, false},
      {"a failed image profile asks too", IDOK, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The prompt script is reset per case, so texts and answers hold only this job's warning.
    Prompts() = PromptScript{};
    Prompts().answers = {c.answer};
    const bool opened = Start([&](DRVDEVMODE* dm) {
      Set(dm, kItemColorMatchMode, 2);
      Set(dm, kItemProfileMatching, 1);
      Set(dm, kItemImageProfileMatching, 1);
      Set(dm, kItemImageSameProfile, 0);
      SetText(dm, nullptr, kItemProfile, c.textFails ? missing_.c_str() : adobe_.c_str());
      SetText(dm, nullptr, kItemImageProfile, missing_.c_str());
    });
    EXPECT_EQ(opened, c.prints);
    // In the last case the text profile loads, so the one warning is for the missing image
    // profile; in the others the image profile is missing too but is never tried.
    ASSERT_EQ(Prompts().texts.size(), 1u) << "one warning; after the text profile the image's is not tried";
    // The path sits between the two sentences with no separator after it, exactly as the text is
    // built.
    EXPECT_EQ(Prompts().texts[0],
              u"Do not use specified ICC Profile.\n" + missing_ + u"Continue printing without color correction ?");
    EXPECT_EQ(Prompts().captions[0], u"Warning");
    if (c.prints) {
      // Continuing clears the colour match mode to 0, which is why no class is matched afterwards.
      EXPECT_EQ(PdevGetItemValue(pdev_, kItemColorMatchMode), 0);
      EXPECT_EQ(ClassColorMatch(pdev_, ColorClass::Text), nullptr);
      EXPECT_EQ(ClassColorMatch(pdev_, ColorClass::Image), nullptr);
      EXPECT_EQ(MatchClassColor(pdev_, ColorClass::Text, kColour), kColour);
    }
    // After Cancel no page opened, so Finish skips sending it but still ends the document and
    // checks the release.
    Finish(opened);
  }
}

// The colour a brush or pen sends is the job's matched colour for its
// class, and the plain colour when the job matches nothing.
TEST_F(ColourJobTest, DrawingColoursGoThroughTheJobsMatching) {
  for (LONG mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(Start([&](DRVDEVMODE* dm) {
      Set(dm, kItemColorMatchMode, mode);
      Set(dm, kItemWhitePoint, 0);
      Set(dm, kItemGamma, 2);
    }));
    for (int objectClass : {CLASS_GRAPHICS, CLASS_TEXT}) {
      BYTE px[3] = {0x99, 0x66, 0x33};  // blue, green, red of kColour
      DWORD bytes = 0;
      // The pixel is converted in place; it is read back below in the same blue, green, red order
      // as kColour's bytes.
      ASSERT_EQ(ConvertColorsForDevice(pdev_, px, 1, 1, &bytes, objectClass), CONVERTED_RGB);
      const ColorClass cls = objectClass == CLASS_TEXT ? ColorClass::Text : ColorClass::Graphics;
      const ULONG want = MatchClassColor(pdev_, cls, kColour);
      EXPECT_EQ(ULONG(px[2]) << 16 | ULONG(px[1]) << 8 | px[0], want) << "class " << objectClass;
      if (mode == 0) {
        EXPECT_EQ(want, kColour);
      } else {
        EXPECT_NE(want, kColour);
      }
    }
    Finish();
  }
}

// A model that offers no white points or gammas leaves the settings as
// the application gave them: the renderer's own range check decides.
class ColourJobOnAPlainModelTest : public ColourJobTest {
 protected:
  std::u16string ModelPath() override { return PlainModelPath(); }
};

TEST_F(ColourJobOnAPlainModelTest, APresetOutOfRangeStopsTheJob) {
  // Each pair puts one value out of range and leaves the other at 0, so a single bad value is
  // enough to stop the job.
  for (auto [white, gamma] : {std::pair{3, 0}, std::pair{0, 5}}) {
    EXPECT_FALSE(Start([&](DRVDEVMODE* dm) {
      Set(dm, kItemColorMatchMode, 1);
      Set(dm, kItemWhitePoint, white);
      Set(dm, kItemGamma, gamma);
    }));
    // The page never opened, yet ending the job must still leave no colour objects.
    Finish(false);
  }
}

TEST_F(ColourJobTest, ColourBalanceObjectsFollowTheMaskAndTheClassValues) {
  // Brightness, saturation, contrast, red, green, blue of each set of values.
  const LONG common[6] = {-30, 10, 5, 1, 2, 3};
  const LONG text[6] = {10, -20, 20, 4, 5, 6};
  const LONG graphics[6] = {20, 30, -40, 7, 8, 9};
  const LONG image[6] = {-5, 40, 60, -1, -2, -3};
  // Rows follow the order of values (common, text, graphics, image) and columns follow the order
  // given in the comment above.
  const ITEMID ids[4][6] = {{284, 288, 292, 387, 391, 395},
                            {281, 285, 289, 384, 388, 392},
                            {282, 286, 290, 385, 389, 393},
                            {283, 287, 291, 386, 390, 394}};
  const LONG* values[4] = {common, text, graphics, image};
  // Builds the expected matrix with the same helper and compares the raw bytes of the whole
  // struct.
  auto expectMatrix = [](const void* m, const LONG* v) {
    ASSERT_NE(m, nullptr);
    COLORMATRIX want{};
    BuildColorMatrix(&want, v[0], v[1], v[2], v[3], v[4], v[5]);
    EXPECT_EQ(std::memcmp(m, &want, sizeof want), 0);
  };
  auto expectGray = [](const void* g, const LONG* v) {
    ASSERT_NE(g, nullptr);
    GRAYADJUST want{};
    // Only brightness (v[0]) and contrast (v[2]) feed the gray adjustment.
    SetupGrayAdjust(&want, v[0], v[2]);
    EXPECT_EQ(std::memcmp(g, &want, sizeof want), 0);
  };
  for (bool perClass : {true, false}) {
    SCOPED_TRACE(perClass ? "values per class" : "common values");
    ASSERT_TRUE(Start([&](DRVDEVMODE* dm) {
      // Mask 0x7 asks for objects for all three classes; images get a matrix but, as checked
      // below, no gray object.
      Set(dm, kItemAdjustMask, 0x7);
      Set(dm, kItemAdjustPerClass, perClass);
      for (int set = 0; set < 4; ++set) {
        for (int k = 0; k < 6; ++k) Set(dm, ids[set][k], values[set][k]);
      }
    }));
    expectMatrix(pdev_->pTextMatrix, perClass ? text : common);
    expectGray(pdev_->pTextGray, perClass ? text : common);
    expectMatrix(pdev_->pGraphicsMatrix, perClass ? graphics : common);
    expectGray(pdev_->pGraphicsGray, perClass ? graphics : common);
    expectMatrix(pdev_->pImageMatrix, perClass ? image : common);
    Finish();
  }
  // With mask 0x2 alone only the graphics objects are built, so the 0x2 bit selects graphics.
  ASSERT_TRUE(Start([&](DRVDEVMODE* dm) { Set(dm, kItemAdjustMask, 0x2); }));
  EXPECT_EQ(pdev_->pTextMatrix, nullptr);
  EXPECT_EQ(pdev_->pTextGray, nullptr);
  EXPECT_NE(pdev_->pGraphicsMatrix, nullptr);
  EXPECT_NE(pdev_->pGraphicsGray, nullptr);
  EXPECT_EQ(pdev_->pImageMatrix, nullptr);
  Finish();
}

TEST_F(ColourJobTest, AResetBuildsTheObjectsAnewForTheNewPdev) {
  auto preset = [](DRVDEVMODE* dm) {
    Set(dm, kItemColorMatchMode, 1);
    Set(dm, kItemWhitePoint, 2);
    // Mask 0x1 selects text, as the text matrix checked after the reset shows.
    Set(dm, kItemAdjustMask, 0x1);
  };
  ASSERT_TRUE(Start(preset));
  // The reset happens between pages, after the first page has been sent.
  EXPECT_TRUE(DrvSendPage(&so_));
  DRVDEVMODE dm = Defaults();
  preset(&dm);
  PDEV* next = Enable(&dm.dm);
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(pdev_), reinterpret_cast<DHPDEV>(next)));
  // The old PDEV's objects are released by the reset itself, before it is disabled.
  ExpectNoColourObjects(pdev_);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev_));
  pdev_ = next;
  // The surface is pointed at the new PDEV, so the next page and Finish run against it.
  so_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
  const COLORMATCH* text = ClassColorMatch(pdev_, ColorClass::Text);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->lMode, COLORMATCH_MATRIX);
  // With white point item 2 the rebuilt text object has bNearWhite 1, so the preset's settings
  // carried into the new objects.
  EXPECT_EQ(text->bNearWhite, 1);
  EXPECT_NE(ClassColorMatch(pdev_, ColorClass::Image), nullptr);
  EXPECT_NE(pdev_->pTextMatrix, nullptr);
  // A fresh page is opened on the new PDEV so that Finish has a page to send.
  EXPECT_TRUE(DrvStartPage(&so_));
  Finish();
}

}  // namespace
}  // namespace rendertest
