// Prints one page through the renderer with the settings a sheet handed
// out, as an application would, and reads the job back.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "testing/pclxl_decoder.h"
#include "win/devmode.h"

namespace uitest {

// The job's bytes; empty (with a failure) when it could not be printed.
inline std::string PrintPage(const char16_t* printer, const std::vector<BYTE>& devmode, const std::string& path,
                             const std::function<void(HDC)>& draw) {
  const std::u16string output(path.begin(), path.end());
  HDC dc = CreateDCW(nullptr, printer, nullptr,
                     devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
  EXPECT_NE(dc, nullptr);
  if (dc == nullptr) return {};
  DOCINFOW doc{sizeof(DOCINFOW), u"page", output.c_str(), nullptr, 0};
  const bool printed = StartDocW(dc, &doc) > 0 && StartPage(dc) > 0;
  if (printed) draw(dc);
  const bool ended = printed && EndPage(dc) > 0 && EndDoc(dc) > 0;
  DeleteDC(dc);
  EXPECT_TRUE(ended) << "the page did not print";
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Prints a rectangle on one page of `printer` into `path` with the DEVMODE
// bytes as the job's settings; the decoded job (empty when nothing printed).
inline pxltest::pclxl::Job PrintOnePage(const char16_t* printer, const std::vector<BYTE>& settings,
                                        const std::string& path) {
  const std::string bytes =
      PrintPage(printer, settings, path, [](HDC dc) { Rectangle(dc, 100, 100, 400, 300); });
  EXPECT_FALSE(bytes.empty());
  return pxltest::pclxl::DecodeJob(bytes);
}

}  // namespace uitest
