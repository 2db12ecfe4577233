// bench_render's main: the runs, then how a document name's time grows with
// its length (50,000 characters against 5,000; 10 would be linear, 1 means
// the name is converted no further than its fields need).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

#include "median_reporter.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  pxlbench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* row : {"BM_DocumentNameToField", "BM_JobDocumentName"}) {
    const std::string name = row;
    if (std::optional<double> r = reporter.ratio(name + "/50000", name + "/5000", pxlbench::MedianReporter::kCpu)) {
      std::printf("%s: 50,000 characters take %.2f times the time of 5,000 (median CPU times)\n", row, *r);
    }
  }
  benchmark::Shutdown();
  return 0;
}
