// A job of one page printed through the renderer with the settings a sheet
// handed out, read back with the PCL XL decoder.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "testing/pclxl_decoder.h"
#include "ui_fixture.h"

namespace uitest {

// Prints a rectangle on one page of `printer` into `path` with the DEVMODE
// bytes as the job's settings; the decoded job (empty when nothing printed).
inline pxltest::pclxl::Job PrintOnePage(const char16_t* printer, const std::vector<BYTE>& settings,
                                        const std::string& path) {
  const std::u16string output = Wide(path);
  HDC dc = CreateDCW(nullptr, printer, nullptr, reinterpret_cast<const DEVMODEW*>(settings.data()));
  EXPECT_NE(dc, nullptr);
  if (dc == nullptr) return {};
  DOCINFOW doc{sizeof(DOCINFOW), u"one page", output.c_str(), nullptr, 0};
  EXPECT_GT(StartDocW(dc, &doc), 0);
  EXPECT_GT(StartPage(dc), 0);
  Rectangle(dc, 100, 100, 400, 300);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty());
  return pxltest::pclxl::DecodeJob(bytes);
}

}  // namespace uitest
