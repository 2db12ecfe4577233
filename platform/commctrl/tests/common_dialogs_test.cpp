// The file and colour dialogs answer from the test's script, or Cancel when
// nobody is there, and write their answer into the caller's record.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "commctrl/commdlg.h"
#include "kernel/utf.h"
#include "testing/state_dir.h"

namespace {

using pxl::commctrl::FileAnswer;

// Each test starts and ends with the common-dialog script, handler and logs emptied, so nothing
// scripted or logged by one test is seen by the next.
class CommonDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pxl::commctrl::ClearCommonDialogs();
    folder_ = pxl::Utf8ToUtf16(dir_.path());
    // Puts a real PROFILE.ICM in the test's own folder, so OFN_FILEMUSTEXIST has a file to find;
    // NONE.ICM and the "no" folder are never made.
    std::ofstream(dir_.path() + "/PROFILE.ICM") << "profile";
  }
  void TearDown() override { pxl::commctrl::ClearCommonDialogs(); }

  // The browse of the colour pages: an ICM profile from the Windows folder.
  OPENFILENAMEW Browse(DWORD chars) {
    // The record points into buffer_, so the answer is read after Browse returns; each call
    // reallocates it, leaving any earlier record's lpstrFile stale.
    buffer_.assign(chars, u'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    // Filter pairs of description and pattern, each ended by a null, with one more null closing
    // the list; the log splits it into one pair.
    ofn.lpstrFilter = u"ICM(*.ICM)\0*.ICM\0";
    ofn.lpstrFile = buffer_.data();
    ofn.nMaxFile = chars;
    ofn.lpstrInitialDir = u"C:\\WINDOWS";
    ofn.lpstrTitle = u"Choose a profile";
    ofn.lpstrDefExt = u"ICM";
    ofn.Flags = OFN_NONETWORKBUTTON | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_READONLY;
    return ofn;
  }
  pxltest::ScopedStateDir dir_;
  std::u16string folder_;
  std::u16string buffer_;
};

TEST_F(CommonDialogsTest, TheFileDialogAnswersFromTheScript) {
  const std::u16string profile = folder_ + u"/PROFILE.ICM";
  struct Case {
    const char* what;
    std::vector<FileAnswer> answers;
    DWORD chars;
    BOOL result;
    DWORD error;
    std::u16string path;
  };
  // An empty answer list means nobody is there, so the dialog cancels; std::nullopt is a user's
  // Cancel. A missing file is passed over for the next answer. With 8 characters the profile path
  // cannot fit, so the call fails with FNERR_BUFFERTOOSMALL.
  const Case cases[] = {
      {"a chosen file", {profile}, 258, TRUE, 0, profile},
      {"the default extension added", {folder_ + u"/PROFILE"}, 258, TRUE, 0, profile},
      {"cancelled", {std::nullopt}, 258, FALSE, 0, u""},
      {"nobody there: cancelled", {}, 258, FALSE, 0, u""},
      {"a missing file is not taken, the next answer is", {folder_ + u"/NONE.ICM", profile}, 258, TRUE, 0, profile},
      {"a missing file and then nothing", {folder_ + u"/NONE.ICM"}, 258, FALSE, 0, u""},
      {"a missing folder", {folder_ + u"/no/PROFILE.ICM"}, 258, FALSE, 0, u""},
      {"a buffer too small", {profile}, 8, FALSE, FNERR_BUFFERTOOSMALL, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared on every pass, so the size check below counts this case's dialogs alone.
    pxl::commctrl::ClearCommonDialogs();
    pxl::commctrl::ScriptFileDialogAnswers(c.answers);
    OPENFILENAMEW ofn = Browse(c.chars);
    EXPECT_EQ(GetOpenFileNameW(&ofn), c.result);
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    if (c.result) {
      EXPECT_EQ(std::u16string(ofn.lpstrFile), c.path);
      // nFileOffset indexes the name after the last separator and nFileExtension the text after
      // its dot.
      EXPECT_EQ(std::u16string(ofn.lpstrFile + ofn.nFileOffset), u"PROFILE.ICM");
      EXPECT_EQ(std::u16string(ofn.lpstrFile + ofn.nFileExtension), u"ICM");
    }
    if (c.error == FNERR_BUFFERTOOSMALL) {
      // On FNERR_BUFFERTOOSMALL the first character holds the size needed, counting the
      // terminator: the path's length plus one.
      EXPECT_EQ(ofn.lpstrFile[0], profile.size() + 1) << "the size it needs";
    }
    ASSERT_EQ(pxl::commctrl::FileDialogLog().size(), 1u) << "one dialog, however often it asked";
  }
  // The log was cleared at the start of each case, so this entry is the last case's, the
  // buffer-too-small one; hence max_file is 8.
  const pxl::commctrl::FileDialogCall call = pxl::commctrl::FileDialogLog()[0];
  EXPECT_EQ(call.title, u"Choose a profile");
  ASSERT_EQ(call.filters.size(), 1u);
  EXPECT_EQ(call.filters[0].first, u"ICM(*.ICM)");
  EXPECT_EQ(call.filters[0].second, u"*.ICM");
  EXPECT_EQ(call.initial_dir, u"C:\\WINDOWS");
  EXPECT_EQ(call.default_ext, u"ICM");
  EXPECT_EQ(call.max_file, 8u);
  EXPECT_TRUE(call.flags & OFN_FILEMUSTEXIST);

  // A record of the wrong size is refused.
  OPENFILENAMEW bad = Browse(258);
  // Any lStructSize other than the record's own size is refused before a dialog is logged.
  bad.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameW(&bad));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(CommonDialogsTest, TheColourDialogAnswersFromItsHandlerOrIsCancelled) {
  COLORREF custom[16] = {};
  // CC_RGBINIT hands rgbResult to the dialog as its start colour, seen by the handler as
  // call.initial.
  CHOOSECOLORW cc{sizeof cc, nullptr, nullptr, RGB(10, 20, 30), custom, CC_RGBINIT, 0, nullptr, nullptr};
  // Nobody there is a cancel, not an error: FALSE, extended error 0, and rgbResult left as given.
  EXPECT_FALSE(ChooseColorW(&cc)) << "nobody there";
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(cc.rgbResult, RGB(10, 20, 30));
  pxl::commctrl::SetColourDialogHandler([](const pxl::commctrl::ColourDialogCall& call) {
    return pxl::commctrl::ColourAnswer(call.initial == RGB(10, 20, 30) ? RGB(200, 0, 0) : RGB(0, 0, 200));
  });
  EXPECT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(200, 0, 0)) << "the handler saw the start colour";
  // Both calls are logged, the unattended one included.
  ASSERT_EQ(pxl::commctrl::ColourDialogLog().size(), 2u);
  EXPECT_EQ(pxl::commctrl::ColourDialogLog()[1].flags, CC_RGBINIT);
  // A colour dialog without the 16 custom colours fails with CDERR_INITIALIZATION even though a
  // handler is set.
  cc.lpCustColors = nullptr;
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
}

}  // namespace
