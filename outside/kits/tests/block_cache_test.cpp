#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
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

// Objects of a shared block, each filled with its number.
struct Made {
  std::vector<unsigned char*> objects;
  static constexpr size_t kBytes = 40;
  bool intact(size_t i) const {
    for (size_t k = 0; k < kBytes; ++k) {
      if (objects[i][k] != static_cast<unsigned char>(i)) return false;
    }
    return true;
  }
};

TEST(SharedBlock, TheLastObjectReleasedOnAnyThreadFreesTheBlock) {
  for (bool cache : {false, true}) {
    SCOPED_TRACE(cache ? "block cache on" : "block cache off");
    bool was = vrc::use_block_cache(cache);
    const long base = vrc::shared_blocks_alive();

    // Nothing made, or all released before the seal: the seal frees it.
    vrc::SharedBlock* empty = vrc::SharedBlock::create(64);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(vrc::shared_blocks_alive(), base + 1);
    empty->seal();
    EXPECT_EQ(vrc::shared_blocks_alive(), base);
    vrc::SharedBlock* early = vrc::SharedBlock::create(3 * vrc::SharedBlock::room_for(24));
    void* a = early->take(24);
    void* b = early->take(17);
    void* c = early->take(24);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    EXPECT_EQ(early->take(1), nullptr) << "no more room than asked for";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % vrc::SharedBlock::kAlign, 0u);
    early->drop(a);
    early->drop(b);
    early->drop(c);
    EXPECT_EQ(vrc::shared_blocks_alive(), base + 1) << "the maker still holds it";
    early->seal();
    EXPECT_EQ(vrc::shared_blocks_alive(), base);

    // Some released by the maker before the seal, most on four threads
    // while it seals, the last ones by the maker afterwards.
    constexpr size_t kObjects = 400, kBefore = 50, kThreads = 4, kEach = 80;
    vrc::SharedBlock* block = vrc::SharedBlock::create(kObjects * vrc::SharedBlock::room_for(Made::kBytes));
    ASSERT_NE(block, nullptr);
    Made made;
    for (size_t i = 0; i < kObjects; ++i) {
      auto* object = static_cast<unsigned char*>(block->take(Made::kBytes));
      ASSERT_NE(object, nullptr);
      std::memset(object, static_cast<int>(i & 0xFF), Made::kBytes);
      made.objects.push_back(object);
    }
    for (size_t i = 0; i < kBefore; ++i) block->drop(made.objects[i]);
    std::atomic<bool> go{false};
    std::atomic<size_t> spoiled{0};
    std::vector<std::thread> releasers;
    for (size_t t = 0; t < kThreads; ++t) {
      releasers.emplace_back([&, t] {
        while (!go.load()) std::this_thread::yield();
        for (size_t i = kBefore + t * kEach; i < kBefore + (t + 1) * kEach; ++i) {
          if (!made.intact(i)) spoiled.fetch_add(1);
          block->drop(made.objects[i]);
        }
      });
    }
    go.store(true);
    block->seal();
    for (std::thread& t : releasers) t.join();
    EXPECT_EQ(spoiled.load(), 0u);
    EXPECT_EQ(vrc::shared_blocks_alive(), base + 1);
    for (size_t i = kBefore + kThreads * kEach; i < kObjects; ++i) {
      EXPECT_TRUE(made.intact(i)) << i;
      block->drop(made.objects[i]);
    }
    EXPECT_EQ(vrc::shared_blocks_alive(), base);
    vrc::use_block_cache(was);
  }
}

TEST(BlockCache, HonoursTheFailureHook) {
  vrc::ScopedAllocationFailure fail(0);
  EXPECT_EQ(vrc::create<Blob<24>>(), nullptr);
  EXPECT_EQ(vrc::SharedBlock::create(64), nullptr);
}

}  // namespace
