// The document name of a job, converted to the ANSI code page and cut to its
// fields, for names from one that fits to one two hundred times the field:
// the header's field alone, and the whole identity step (the header's field
// and the text the document monitor judges). Each name is converted once,
// and no further than its fields need.
#include <benchmark/benchmark.h>

#include <string>

#include "job/job_identity.h"
#include "job/pjl_text.h"

namespace {

void BM_DocumentNameToField(benchmark::State& state) {
  const std::u16string name(static_cast<size_t>(state.range(0)), u'n');
  char field[260];
  for (auto _ : state) {
    WideToAnsiField(name.c_str(), field, sizeof field);
    benchmark::DoNotOptimize(field);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DocumentNameToField)->Arg(200)->Arg(5000)->Arg(50000);

void BM_JobDocumentName(benchmark::State& state) {
  const std::u16string name(static_cast<size_t>(state.range(0)), u'n');
  char field[260];
  std::string monitor;
  for (auto _ : state) {
    GetJobDocumentName(name.c_str(), field, &monitor);
    benchmark::DoNotOptimize(field);
    benchmark::DoNotOptimize(monitor.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JobDocumentName)->Arg(200)->Arg(5000)->Arg(50000);

}  // namespace
