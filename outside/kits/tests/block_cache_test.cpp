#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "basekit/memory.h"

namespace {

template <size_t N>
struct Blob : vrc::Cached {
  unsigned char bytes[N];
};

// Fills every byte it was given, so that a block smaller than its size
// class would be seen by the address sanitizer.
template <size_t N>
void churn(std::vector<void*>& out, int n) {
  for (int i = 0; i < n; ++i) {
    auto* b = vrc::create<Blob<N>>();
    ASSERT_NE(b, nullptr);
    std::memset(b->bytes, 0xA5, N);
    out.push_back(b);
  }
}

template <size_t N>
void release_all(std::vector<void*>& blocks) {
  for (void* b : blocks) delete static_cast<Blob<N>*>(b);
  blocks.clear();
}

TEST(BlockCache, BlocksTravelBetweenThreadsAndOutliveThem) {
  bool was = vrc::use_block_cache(true);
  std::vector<void*> small, medium, large;
  // Made on one thread, released on another, made again on a third.
  std::thread maker([&] {
    churn<24>(small, 300);
    churn<200>(medium, 300);
    churn<300>(large, 10);  // beyond the cached sizes
  });
  maker.join();
  std::thread releaser([&] {
    release_all<24>(small);
    release_all<200>(medium);
    release_all<300>(large);
  });
  releaser.join();
  // A block of 17 bytes lands in the class of 32: later asks for 32 bytes get it.
  std::thread mixer([&] {
    std::vector<void*> odd, even;
    churn<17>(odd, 200);
    release_all<17>(odd);
    churn<32>(even, 200);
    release_all<32>(even);
  });
  mixer.join();
  churn<24>(small, 50);
  release_all<24>(small);
  vrc::use_block_cache(was);
}

TEST(BlockCache, HonoursTheFailureHook) {
  vrc::ScopedAllocationFailure fail(0);
  EXPECT_EQ(vrc::create<Blob<24>>(), nullptr);
}

}  // namespace
