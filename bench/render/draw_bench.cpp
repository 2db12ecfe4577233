// A page of 10,000 mixed shapes drawn through the device-context front end,
// the engine's drawing objects and the driver's path calls, into a job on
// /dev/null: filled rectangles in changing colours, stroked polylines,
// ellipses filled and framed, hatched triangles and wide lines, under a
// rectangle clip for a quarter of them. Reports the time a shape and the
// job's bytes a shape; set beside the encoder-only bench (bench_encoder),
// the difference is the cost of the engine layer and the selections.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <string>

#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "bench_printer.h"

namespace {

using pxlbench::BenchPrinter;

constexpr int kShapes = 10000;

struct Tools {
  HPEN thin, wide, none;
  HBRUSH solid[8], hatch;
};

Tools MakeTools() {
  Tools t{};
  t.thin = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  const LOGBRUSH blue{BS_SOLID, RGB(0, 0, 160), 0};
  t.wide = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 6, &blue, 0, nullptr);
  t.none = static_cast<HPEN>(GetStockObject(NULL_PEN));
  for (int i = 0; i < 8; ++i) t.solid[i] = CreateSolidBrush(RGB(30 * i, 255 - 30 * i, 128));
  t.hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
  return t;
}

void FreeTools(const Tools& t) {
  DeleteObject(t.thin);
  DeleteObject(t.wide);
  for (HBRUSH b : t.solid) DeleteObject(b);
  DeleteObject(t.hatch);
}

// One page of kShapes shapes, five kinds in turn, on a 100 x 100 grid.
void DrawPage(HDC hdc, const Tools& t) {
  StartPage(hdc);
  for (int i = 0; i < kShapes; ++i) {
    const int x = 50 + (i % 100) * 45, y = 50 + (i / 100) * 60;
    if (i == kShapes / 4) IntersectClipRect(hdc, 0, 0, 4000, 3000);
    if (i == kShapes / 2) SelectClipRgn(hdc, nullptr);
    switch (i % 5) {
      case 0:
        SelectObject(hdc, t.none);
        SelectObject(hdc, t.solid[(i / 5) % 8]);
        Rectangle(hdc, x, y, x + 40, y + 50);
        break;
      case 1: {
        SelectObject(hdc, t.thin);
        const POINT line[4] = {{x, y}, {x + 15, y + 40}, {x + 30, y + 10}, {x + 40, y + 50}};
        Polyline(hdc, line, 4);
        break;
      }
      case 2:
        SelectObject(hdc, t.thin);
        SelectObject(hdc, t.solid[(i / 5) % 8]);
        Ellipse(hdc, x, y, x + 40, y + 50);
        break;
      case 3: {
        SelectObject(hdc, t.none);
        SelectObject(hdc, t.hatch);
        const POINT tri[3] = {{x, y + 50}, {x + 20, y}, {x + 40, y + 50}};
        Polygon(hdc, tri, 3);
        break;
      }
      default:
        SelectObject(hdc, t.wide);
        MoveToEx(hdc, x, y, nullptr);
        LineTo(hdc, x + 40, y + 50);
    }
  }
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  SelectClipRgn(hdc, nullptr);
  EndPage(hdc);
}

// The bytes one such page adds to a job.
double PageBytes(BenchPrinter& printer, const Tools& tools) {
  const std::string one = printer.state() + "/one.pxl", two = printer.state() + "/two.pxl";
  for (const std::string* file : {&one, &two}) {
    HDC hdc = printer.Open(*file);
    DrawPage(hdc, tools);
    if (file == &two) DrawPage(hdc, tools);
    EndDoc(hdc);
    DeleteDC(hdc);
  }
  struct stat a{}, b{};
  ::stat(one.c_str(), &a);
  ::stat(two.c_str(), &b);
  return double(b.st_size - a.st_size);
}

void BM_DrawShapesThroughTheFrontEnd(benchmark::State& state) {
  BenchPrinter printer;
  Tools tools = MakeTools();
  const double bytes = PageBytes(printer, tools);
  HDC hdc = printer.Open("/dev/null");
  for (auto _ : state) DrawPage(hdc, tools);
  EndDoc(hdc);
  DeleteDC(hdc);
  FreeTools(tools);
  state.counters["time_per_shape"] =
      benchmark::Counter(double(state.iterations()) * kShapes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_shape"] = bytes / kShapes;
}
BENCHMARK(BM_DrawShapesThroughTheFrontEnd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
