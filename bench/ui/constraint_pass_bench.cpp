// The constraint pass a page activation makes on the sample model: every
// option of every setting the model describes is checked against the
// current settings, each into the option's own constraint state. Reports
// the time per pass and the model records decoded per pass.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "constraints/constraint_engine.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "model/modeldb.h"
#include "model/option_lists.h"

namespace {

struct Option {
  ITEMID item;
  WORD type;
  ITEMVALUE value;
  CONSTRAINTRESULT* state;
};

void BM_PageActivationConstraintPass(benchmark::State& state) {
  std::string path = PXL_MODEL_FILE;
  std::u16string wide(path.begin(), path.end());
  MODELDB model{};
  if (OpenModelFile(wide.c_str(), &model.named, &model.linked) != MODEL_OK) {
    state.SkipWithError("sample model missing");
    return;
  }
  DRVDEVMODE dm{};
  PRINTERDATA pd{};
  BuildDefaultSettings(&model, &dm, &pd, u"Bench");
  // The options of the bound settings, as the lists give them.
  std::vector<Option> options;
  ITEMENTRY* rows = ItemEntries();
  for (int i = 0; i < ITEMENTRY_COUNT; ++i) {
    if (rows[i].desc != nullptr) continue;
    OPTIONLIST* list = GetItemOptionList(&model, rows[i].id, nullptr);
    if (list == nullptr) continue;
    for (WORD n = 0; n < list->count; ++n)
      options.push_back({rows[i].id, list->entries[n].type, list->entries[n].value,
                         CreateConstraintResult()});
  }
  unsigned long long decoded = 0;
  for (auto _ : state) {
    unsigned long long before = ModelRecordsDecoded();
    for (Option& o : options) {
      benchmark::DoNotOptimize(CheckItemChange(PHASE_INTERACTIVE, &model, &dm, &pd, nullptr, o.item,
                                               o.type, &o.value, o.state, nullptr));
    }
    decoded = ModelRecordsDecoded() - before;
  }
  state.counters["options"] = static_cast<double>(options.size());
  state.counters["records_per_pass"] = static_cast<double>(decoded);
  for (Option& o : options) FreeConstraintResult(o.state);
  FreeAllOptionLists();
  CloseModelFiles(&model.named, &model.linked);
}
BENCHMARK(BM_PageActivationConstraintPass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
