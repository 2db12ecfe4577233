// The document name of a job's PJL header, converted to the ANSI code page
// and cut to its field, for names from one that fits to one two hundred
// times the field: the conversion is made once, linear in the name.
#include <benchmark/benchmark.h>

#include <string>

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

}  // namespace
