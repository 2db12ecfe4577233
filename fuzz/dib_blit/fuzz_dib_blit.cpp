// Device-independent bitmaps from any bytes through the front end's
// StretchDIBits, SetDIBitsToDevice and PatBlt into the driver: a header, a
// colour table, sizes, source and destination rectangles and a raster
// operation, with bits of the size the header asks for (when it is small
// enough to make). Nothing may crash or read outside the bits.
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_printer.h"
#include "gdi/dc_draw.h"
#include "input_mode.h"
#include "keep_until_exit.h"

using pxlbench::BenchPrinter;

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  template <typename T>
  T Take() {
    T v{};
    const size_t k = std::min(sizeof v, n);
    std::memcpy(&v, p, k);
    p += k, n -= k;
    return v;
  }
};

// One DC for the whole run, as an application keeps one, and each input a
// page of a document that runs for 64 inputs (one when inputs run alone,
// input_mode.h): a document's own work is paid once for them. The DC also
// holds the driver library loaded, so its coverage counters stay mapped.
int g_inputs_per_document = 64;
BenchPrinter* g_printer = nullptr;
HDC g_dc = nullptr;
int g_pages = -1;  // pages of the document in progress; -1: none

void EndDocument() {
  if (g_pages < 0) return;
  g_pages = -1;
  EndDoc(g_dc);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (fuzzcommon::RunsSingleInputs(argc, argv)) g_inputs_per_document = 1;
  g_printer = fuzzcommon::KeepUntilExit(new BenchPrinter());
  g_dc = CreateDCW(nullptr, g_printer->name().c_str(), nullptr, nullptr);
  if (g_dc == nullptr) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  std::vector<uint8_t> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  BITMAPINFOHEADER h = in.Take<BITMAPINFOHEADER>();
  h.biSize = sizeof h;  // the colour table follows the header as given
  std::memcpy(header.data(), &h, sizeof h);
  const size_t table = std::min(in.n, size_t(256 * sizeof(RGBQUAD)));
  const uint8_t shape = in.Take<uint8_t>();
  const int16_t coords[8] = {in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>(),
                             in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>()};
  const uint8_t rop = in.Take<uint8_t>();
  std::memcpy(header.data() + sizeof h, in.p, std::min(in.n, table));
  // Bits as many as the header's rows need, when that is small.
  const unsigned long long stride =
      (static_cast<unsigned long long>(h.biWidth > 0 ? h.biWidth : 0) * h.biBitCount + 31) / 32 * 4;
  const unsigned long long rows = h.biHeight < 0 ? 0ull - static_cast<unsigned long long>(h.biHeight) : h.biHeight;
  const unsigned long long need = stride * rows;
  if (need > (1u << 20)) return 0;
  std::vector<uint8_t> bits(static_cast<size_t>(need) + 1, 0x5A);
  std::memcpy(bits.data(), in.p, std::min<size_t>(in.n, bits.size()));
  const auto* bmi = reinterpret_cast<const BITMAPINFO*>(header.data());

  HDC hdc = g_dc;
  if (g_pages < 0) {
    DOCINFOW doc{sizeof(DOCINFOW), u"fuzz", u"/dev/null", nullptr, 0};
    if (StartDocW(hdc, &doc) <= 0) __builtin_trap();
    g_pages = 0;
  }
  StartPage(hdc);
  const DWORD rops[] = {SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, NOTSRCCOPY, PATCOPY, DSTINVERT, 0x00B8074A};
  const DWORD code = rops[rop % 8];
  switch (shape % 3) {
    case 0:
      StretchDIBits(hdc, coords[0], coords[1], coords[2] % 2000, coords[3] % 2000, coords[4], coords[5], coords[6],
                    coords[7], bits.data(), bmi, DIB_RGB_COLORS, code);
      break;
    case 1:
      SetDIBitsToDevice(hdc, coords[0], coords[1], DWORD(uint16_t(coords[2]) % 2000), DWORD(uint16_t(coords[3]) % 2000),
                        coords[4], coords[5], 0, UINT(rows), bits.data(), bmi, DIB_RGB_COLORS);
      break;
    default:
      PatBlt(hdc, coords[0], coords[1], coords[2], coords[3], code);
      break;
  }
  EndPage(hdc);
  if (++g_pages == g_inputs_per_document) EndDocument();
  return 0;
}
