// Text through the device-context front end into the driver: a page of
// 3,000 characters in two faces (paragraph lines alternating between a
// sans and a serif face), printed as a one-page job and as a job of 20 such
// pages. Reports characters a second, job bytes a character, and the share
// of the job the downloaded fonts take (headers and glyphs), which must
// fall with more pages of the same faces when fonts are kept for the job.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bench_printer.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "testing/pclxl_decoder.h"

namespace {

using pxlbench::BenchPrinter;
namespace xl = pxltest::pclxl;

constexpr int kCharsPerPage = 3000;
constexpr int kLine = 75;

const std::u16string& Paragraph() {
  static const std::u16string text =
      u"The quarterly figures show steady growth in every region, with the new "
      u"printers taking a larger share of the market than planned. Costs fell "
      u"while output rose; the outlook for the coming year is bright. ";
  return text;
}

HFONT Face(const char16_t* name) {
  LOGFONTW lf{};
  lf.lfHeight = -83;  // 10 points at 600 dpi
  lf.lfWeight = 400;
  std::u16string(name).copy(reinterpret_cast<char16_t*>(lf.lfFaceName), LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

void TextPage(HDC hdc, HFONT sans, HFONT serif) {
  StartPage(hdc);
  SetBkMode(hdc, TRANSPARENT);
  const std::u16string& p = Paragraph();
  for (int i = 0, line = 0; i < kCharsPerPage; i += kLine, ++line) {
    std::u16string s;
    for (int k = 0; k < kLine && i + k < kCharsPerPage; ++k) s.push_back(p[size_t(i + k) % p.size()]);
    SelectObject(hdc, line % 2 ? serif : sans);
    TextOutW(hdc, 300, 300 + line * 100, reinterpret_cast<LPCWSTR>(s.data()), int(s.size()));
  }
  EndPage(hdc);
}

struct JobFigures {
  double bytes = 0;
  double fontBytes = 0;
};

JobFigures PrintJob(BenchPrinter& printer, HFONT sans, HFONT serif, int pages, const DEVMODEW* dm = nullptr) {
  const std::string file = printer.state() + "/text.pxl";
  HDC hdc = printer.Open(file, dm);
  for (int i = 0; i < pages; ++i) TextPage(hdc, sans, serif);
  EndDoc(hdc);
  DeleteDC(hdc);
  std::ifstream in(file, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  JobFigures f;
  f.bytes = double(bytes.size());
  const xl::Job job = xl::DecodeJob(bytes);
  for (const xl::Operator& op : job.xl.ops()) {
    if (op.name == "ReadFontHeader" || op.name == "ReadChar") f.fontBytes += op.data ? double(op.data->size()) : 0;
  }
  return f;
}

void Report(benchmark::State& state, const JobFigures& figures, int pages) {
  const double chars = double(kCharsPerPage) * pages;
  state.counters["chars_per_second"] =
      benchmark::Counter(double(state.iterations()) * chars, benchmark::Counter::kIsRate);
  state.counters["bytes_per_char"] = figures.bytes / chars;
  state.counters["font_share"] = figures.fontBytes / figures.bytes;
}

void BM_TextPages(benchmark::State& state) {
  const int pages = int(state.range(0));
  BenchPrinter printer;
  HFONT sans = Face(u"DejaVu Sans"), serif = Face(u"Liberation Serif");
  JobFigures figures;
  for (auto _ : state) figures = PrintJob(printer, sans, serif, pages);
  DeleteObject(sans);
  DeleteObject(serif);
  Report(state, figures, pages);
}
BENCHMARK(BM_TextPages)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

// The same pages in the two Liberation faces the sample printer holds as
// resident fonts, with the job's TrueType option at 1 (download the faces)
// and 3 (substitute the printer's fonts): what substitution saves in time
// and bytes, coverage checks included.
void BM_SubstitutedTextPages(benchmark::State& state) {
  const short option = short(state.range(0));
  const int pages = int(state.range(1));
  BenchPrinter printer;
  HFONT sans = Face(u"Liberation Sans"), serif = Face(u"Liberation Serif");
  DEVMODEW dm{};
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = DM_TTOPTION;
  dm.dmTTOption = option;
  JobFigures figures;
  for (auto _ : state) figures = PrintJob(printer, sans, serif, pages, &dm);
  DeleteObject(sans);
  DeleteObject(serif);
  Report(state, figures, pages);
}
BENCHMARK(BM_SubstitutedTextPages)
    ->ArgNames({"ttoption", "pages"})
    ->Args({1, 1})
    ->Args({3, 1})
    ->Args({1, 20})
    ->Args({3, 20})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
