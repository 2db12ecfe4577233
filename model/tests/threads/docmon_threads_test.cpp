// Jobs of several printers on their own threads, each with its own
// connection to the document-monitor client, while probes come and go: the
// loader's table, module and count stay consistent (ThreadSanitizer watches
// the accesses) and everything is given back at the end.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "docmon_fixture.h"

namespace docmontest {
namespace {

TEST_F(DocmonTest, JobsOnSeveralThreadsShareTheClient) {
  ASSERT_TRUE(pxltest::docmon::InstallInto(state_.path()));
  constexpr int kThreads = 4;
  constexpr int kJobs = 15;
  std::atomic<int> registered{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int j = 0; j < kJobs; ++j) {
        HANDLE session = VtqLoadWendle(0);
        if (session == nullptr) continue;
        char client[VTQ_ID_BUFFER_BYTES] = {};
        char job[VTQ_ID_BUFFER_BYTES] = {};
        VTQJOBRECORD record{};
        record.job.cbSize = sizeof record.job;
        record.job.cDestinations = 1;
        record.job.dwFirstDestination = sizeof record.job;
        if (WendleCreateClientId(session, client) && WendleCreateJobId(session, job) &&
            WendleHasVtqDataEx() && WendleSetVtqDataEx(session, &record.job) && WendleExec(session)) {
          ++registered;
        }
        VtqUnloadWendle(session);
      }
    });
  }
  // A property sheet probing the client now and then.
  std::thread probe([&] {
    while (!stop) ProbeDocumentMonitor();
  });
  for (std::thread& t : threads) t.join();
  stop = true;
  probe.join();
  EXPECT_EQ(registered, kThreads * kJobs);
  ExpectNothingLoaded();
}

}  // namespace
}  // namespace docmontest
