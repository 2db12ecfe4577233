// The stream encoder hands the router a few bytes at a time. Recorded into a
// temp spool file, those bytes wait in the file's write-behind buffer; the
// second case puts each write on the disk at once, as a file without the
// buffer would.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "kernel/heap.h"
#include "render/pdev.h"
#include "render/temp_spool.h"

namespace {

struct RecordingPdev {
  RecordingPdev() {
    state = "/tmp/pxl-bench-render-XXXXXX";
    if (::mkdtemp(state.data()) == nullptr) std::abort();
    ::setenv("PXL_STATE_DIR", state.c_str(), 1);
    HANDLE heap = HeapCreate(0, 8192, 0);
    pdev = static_cast<PDEV*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(PDEV)));
    pdev->hHeap = heap;
    pdev->dwSignature = pdev->dwSignatureEnd = PDEV_SIGNATURE;
    pdev->reorder.pFile = CreateTempSpool();
    // The job's first page begins, as DrvStartPage records it: bytes before
    // it (the PJL header) never go to the file.
    if (pdev->reorder.pFile == nullptr || !RecordReorderPage(pdev, FALSE)) std::abort();
  }
  ~RecordingPdev() {
    CloseReorderSpool(pdev);
    HeapDestroy(pdev->hHeap);
    std::string remove = "rm -rf " + state;
    if (std::system(remove.c_str()) != 0) std::abort();
  }
  std::string state;
  PDEV* pdev;
};

constexpr int kWritesPerIteration = 4096;
const BYTE kOperator[3] = {0xC0, 0x01, 0x41};

void BM_RecordSmallWrites(benchmark::State& state) {
  RecordingPdev job;
  const bool writeThrough = state.range(0) != 0;
  for (auto _ : state) {
    for (int i = 0; i < kWritesPerIteration; ++i) {
      if (WriteOutput(job.pdev, kOperator, sizeof(kOperator)) != 3) std::abort();
      if (writeThrough && !FlushTempSpool(job.pdev->reorder.pFile)) std::abort();
    }
  }
  state.SetBytesProcessed(state.iterations() * kWritesPerIteration * sizeof(kOperator));
}
BENCHMARK(BM_RecordSmallWrites)->ArgName("write_through")->Arg(0)->Arg(1);

}  // namespace
