// A console reporter that keeps, for each benchmark, its median time per
// iteration, so that a program can compare two benchmarks at the end of one
// run. It reads the median aggregate of a benchmark's repetitions when the
// library reports one, and otherwise takes the median of the runs it saw
// (one run without repetitions), so it works with and without
// --benchmark_repetitions and with aggregates reported alone.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pxlbench {

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  // Wall-clock time, or the time the benchmark's thread was on a processor
  // (steadier on a machine that others load).
  enum Clock { kReal = 0, kCpu = 1 };

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
      const double seconds[2] = {run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit};
      Times& t = times_[key_of(run)];
      for (int c = kReal; c <= kCpu; ++c) {
        if (run.run_type == Run::RT_Aggregate) {
          if (run.aggregate_name == "median") t.median[c] = seconds[c];
        } else {
          t.runs[c].push_back(seconds[c]);
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median time per iteration in seconds of a benchmark named as
  // registered, with its arguments ("BM_Encode", "BM_Compress/2"); none when
  // it did not run or failed.
  std::optional<double> median(const std::string& name, Clock clock) const {
    auto it = times_.find(name);
    if (it == times_.end()) return std::nullopt;
    if (it->second.median[clock]) return it->second.median[clock];
    std::vector<double> runs = it->second.runs[clock];
    if (runs.empty()) return std::nullopt;
    std::sort(runs.begin(), runs.end());
    const size_t n = runs.size();
    return n % 2 == 1 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
  }

  // How many times faster `ours` ran than `theirs` (their median over ours);
  // none unless both ran.
  std::optional<double> ratio(const std::string& theirs, const std::string& ours, Clock clock) const {
    std::optional<double> t = median(theirs, clock), o = median(ours, clock);
    if (!t || !o || *o <= 0) return std::nullopt;
    return *t / *o;
  }

 private:
  struct Times {
    std::optional<double> median[2];
    std::vector<double> runs[2];
  };

  static std::string key_of(const Run& run) {
    const std::string& args = run.run_name.args;
    return run.run_name.function_name + (args.empty() ? "" : "/" + args);
  }

  std::map<std::string, Times> times_;
};

}  // namespace pxlbench
