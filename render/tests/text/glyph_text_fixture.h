// Text through the driver's own text call with the engine's font objects:
// a job with its first page open, strings drawn on it, and its first page
// decoded at the end. Every font and string object a test makes must be
// gone when it ends.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gdi/engine_text.h"
#include "render/driver.h"
#include "render_fixture.h"
#include "testing/pclxl_decoder.h"

namespace rendertest {

inline constexpr char kDejaVuSansFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An engine font of a file at a size in pixels, named as GDI names it (a
// leading "@" for a vertical face); null when the engine cannot read it.
inline FONTOBJ* EngineFont(const std::string& path, double ppem, const std::u16string& faceName = u"") {
  gdi::FontSpec spec;
  spec.path = path;
  spec.faceName = faceName;
  spec.ppem = ppem;
  return gdi::CreateFontObject(spec);
}

// A job whose first page a test starts, with the fonts it makes.
class EngineTextTest : public RenderTest {
 protected:
  void TearDown() override {
    for (FONTOBJ* f : fonts_) gdi::DeleteFontObject(f);
    if (pdev_) DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev_));
    EXPECT_EQ(gdi::LiveFontObjects(), 0u);
    EXPECT_EQ(gdi::LiveStringObjects(), 0u);
    RenderTest::TearDown();
  }

  // A PDEV with the settings `set` makes, its job and its first page.
  void StartPage(const std::function<void(PDEV*)>& set = {}) {
    pdev_ = Enable();
    ASSERT_NE(pdev_, nullptr);
    if (set) set(pdev_);
    so_ = StartJob(pdev_);
    ASSERT_TRUE(DrvStartPage(&so_));
  }

  // A font deleted when the test ends.
  FONTOBJ* Keep(FONTOBJ* font) {
    if (font) fonts_.push_back(font);
    return font;
  }

  // A string handed to the driver; the last error is cleared first.
  BOOL DrawString(FONTOBJ* font, const gdi::StringSpec& spec) {
    STROBJ* so = gdi::CreateStringObject(font, spec);
    BRUSHOBJ fore{};
    fore.iSolidColor = 0;
    SetLastError(0);
    const BOOL ok = DrvTextOut(&so_, so, font, nullptr, nullptr, nullptr, &fore, nullptr, nullptr, 0x0D0D);
    gdi::DeleteStringObject(so);
    return ok;
  }

  // Ends the page and the job; the first page's body.
  pxltest::pclxl::Operators Finish() {
    EXPECT_TRUE(DrvSendPage(&so_));
    EXPECT_TRUE(DrvEndDoc(&so_, 0));
    bytes_ = EndJob();
    job_ = pxltest::pclxl::DecodeJob(bytes_);
    pages_ = job_.xl.Pages();
    EXPECT_FALSE(pages_.empty());
    return pages_.empty() ? pxltest::pclxl::Operators() : pages_[0].body;
  }

  PDEV* pdev_ = nullptr;
  SURFOBJ so_{};
  std::vector<FONTOBJ*> fonts_;
  std::string bytes_;
  pxltest::pclxl::Job job_;
  std::vector<pxltest::pclxl::Page> pages_;
};

// Glyph-index text on the first page of a job on the sample printer.
class GlyphTextTest : public EngineTextTest {
 protected:
  // Glyphs drawn a line of this many at a time.
  static constexpr size_t kPerLine = 1000;

  void SetUp() override {
    EngineTextTest::SetUp();
    StartPage();
  }

  // Where glyph i of a string is drawn: lines of kPerLine glyphs, 10 pixels
  // apart, from (100, 500).
  static POINTL GlyphAt(size_t i) { return {LONG(100 + 10 * (i % kPerLine)), LONG(500 + 40 * (i / kPerLine))}; }

  // Glyph-index text of the given glyphs, handed to the driver in one batch.
  BOOL Draw(FONTOBJ* font, const std::vector<HGLYPH>& glyphs) {
    gdi::StringSpec spec;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      spec.text.push_back(char16_t(glyphs[i]));
      spec.positions.push_back(GlyphAt(i));
    }
    spec.glyphs = glyphs;
    spec.accel = SO_GLYPHINDEX_TEXTOUT | (glyphs.size() <= kPerLine ? SO_HORIZONTAL : 0);
    return DrawString(font, spec);
  }
};

}  // namespace rendertest
