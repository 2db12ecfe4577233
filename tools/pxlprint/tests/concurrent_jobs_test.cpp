// Twenty print jobs at once on one printer: each its own process of the
// print host, all on one state folder, each into its own output. Each comes
// out whole and separate, as the same job printed alone does; the first
// time on a state folder where the sample printer is not yet set up (the
// hosts find it missing together), and again on the printer set up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "host_run.h"
#include "printed_job.h"
#include "testing/state_dir.h"

namespace pxlprint {
namespace {

constexpr int kJobs = 20;

// Starts every host before it reads what any of them says.
std::vector<HostRun> RunHostsAtOnce(const std::vector<std::string>& args) {
  std::vector<FILE*> pipes;
  for (const std::string& a : args) pipes.push_back(::popen((std::string(PXLPRINT_PATH) + " " + a + " 2>&1").c_str(), "r"));
  std::vector<HostRun> runs(args.size());
  for (size_t i = 0; i < pipes.size(); ++i) {
    if (pipes[i] == nullptr) continue;
    std::array<char, 512> buf;
    while (size_t n = std::fread(buf.data(), 1, buf.size(), pipes[i])) runs[i].out.append(buf.data(), n);
    const int raw = ::pclose(pipes[i]);
    runs[i].status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  return runs;
}

TEST(ConcurrentJobs, TwentyJobsAtOnceOnOnePrinterEachComeOutAsTheJobPrintedAlone) {
  pxltest::ScopedStateDir state;
  const std::string document = state.path() + "/busy.doc";
  WriteBusyDocument(document);
  auto output = [&](int round, int n) {
    return state.path() + "/job-" + std::to_string(round) + "-" + std::to_string(n) + ".pxl";
  };
  std::vector<std::vector<HostRun>> rounds;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> args;
    for (int n = 0; n < kJobs; ++n) args.push_back("--document " + document + " --output " + output(round, n));
    rounds.push_back(RunHostsAtOnce(args));
  }
  const HostRun alone = RunHost("--document " + document + " --output " + state.path() + "/alone.pxl");
  ASSERT_EQ(alone.status, 0) << alone.out;
  const std::vector<std::string> expected = PrintedJob(ReadFile(state.path() + "/alone.pxl"));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the printer set up by the first" : "the printer set up");
    for (int n = 0; n < kJobs; ++n) {
      SCOPED_TRACE(n);
      const HostRun& run = rounds[size_t(round)][size_t(n)];
      const std::string job = ReadFile(output(round, n));
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(run.out, "wrote " + output(round, n) + ": 3 pages, " + std::to_string(job.size()) + " bytes\n");
      if (run.status == 0) {
        EXPECT_EQ(PrintedJob(job), expected);
      }
    }
  }
}

}  // namespace
}  // namespace pxlprint
