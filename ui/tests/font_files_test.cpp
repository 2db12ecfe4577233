// The font lists the library hands to the renderer: the font-list file
// written when the library is attached, and the model's substitution table
// stored for a printer set up for the first time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "font_files.h"
#include "gdi/font_enum.h"
#include "model/font_list.h"
#include "model/font_substitution.h"
#include "model/printer_record.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

class FontFilesTest : public UiTest {};

TEST_F(FontFilesTest, AttachWritesTheFontListOfTheEnumeratedFaces) {
  // Loading the library wrote the file from the host's fonts.
  EXPECT_TRUE(std::filesystem::exists(state_.path() + "/Qzzrtfnt.tmp"));

  const std::vector<pxl::InstalledFace> faces = {
      {u"Liberation Sans", u"Liberation Sans", u"Regular", true, 0},
      {u"Liberation Sans", u"Liberation Sans Bold", u"Bold", true, 0},
      {u"Liberation Sans", u"Liberation Sans", u"Regular", true, 238},
      {u"Nimbus Roman", u"Nimbus Roman Regular", u"Regular", false, 0},
  };
  pxl::SetInstalledFacesForTesting(&faces);
  WriteInstalledFontList();
  pxl::SetInstalledFacesForTesting(nullptr);
  const int token = 1;
  DWORD size = 0;
  BYTE* block = ReadFontListFile(&token, &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(block), size / 2),
            std::u16string(u"Liberation Sans\0Liberation Sans Bold\0\0", 38));
  FreeFontListBlock(block);
}

TEST_F(FontFilesTest, ANewPrinterTakesTheModelsSubstitutionTable) {
  HANDLE h = Open(kSample);
  Initialize(kSample);
  DWORD size = 0;
  BYTE* stored = nullptr;
  ASSERT_TRUE(ReadPrinterDataBlob(h, &size, BLOB_FONTSUBTABLE, 0, &stored, 0));
  ASSERT_TRUE(IsValidFontSubstitutionTable(stored, size));
  const auto* table = reinterpret_cast<const FONTSUBTABLE*>(stored);
  EXPECT_EQ(std::u16string(LookupFontSubstitution(table, u"Liberation Serif")), u"Times New Roman");
  FreePrinterDataBlob(stored);

  // A table the user edited stays as it is.
  const std::u16string edited(u"Face\0Font\0\0", 11);
  ASSERT_TRUE(SaveFontSubstitutionTable(h, 0, edited.c_str()));
  SaveModelFontSubstitution(h, nullptr);
  FONTSUBTABLE* loaded = LoadFontSubstitutionTable(h);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(std::u16string(loaded, FontSubstitutionTableSize(loaded) / 2), edited);
  FreeFontSubstitutionTable(loaded);
}

}  // namespace
