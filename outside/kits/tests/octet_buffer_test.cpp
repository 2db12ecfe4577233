/*
 * Checks CVrsOctetBuffer content rules. A new buffer has no data, and text is stored with a zero
 * byte after its length. Comparisons go by bytes, and null or zero-length appends add nothing. A
 * failed allocation reports eOutOfMemory, keeps the old content and leaves a clone output null.
 */
#include <gtest/gtest.h>

#include "basekit/memory.h"
#include "basekit/octet_buffer.h"

namespace {

TEST(OctetBuffer, KeepsATrailingZeroAndComparesByContent) {
  CVrsOctetBuffer* b = CVrsOctetBuffer::create();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->data(), nullptr);
  EXPECT_TRUE(b->equals(nullptr, 0)) << "an empty buffer equals 0 bytes";
  ASSERT_EQ(b->set_text("abc"), NVrcResult::eOk);
  EXPECT_FALSE(b->equals("abc", 0)) << "0 bytes equal only an empty buffer";
  EXPECT_EQ(b->data()[3], 0);
  ASSERT_EQ(b->append("de", 2), NVrcResult::eOk);
  ASSERT_EQ(b->append("zz", 0), NVrcResult::eOk);
  EXPECT_TRUE(b->equals_text("abcde"));
  EXPECT_FALSE(b->equals_text(nullptr));
  EXPECT_FALSE(b->equals_buffer(nullptr));
  ASSERT_EQ(b->append_text(nullptr), NVrcResult::eOk);
  EXPECT_EQ(b->length(), 5u);
  b->release();
}

TEST(OctetBuffer, FailedAllocationsReportOutOfMemoryAndChangeNothing) {
  CVrsOctetBuffer* b = CVrsOctetBuffer::create();
  ASSERT_EQ(b->set_text("keep"), NVrcResult::eOk);
  {
    vrc::ScopedAllocationFailure fail(0);
    EXPECT_EQ(b->set_text("other"), NVrcResult::eOutOfMemory);
    EXPECT_EQ(b->append_text("more"), NVrcResult::eOutOfMemory);
  }
  EXPECT_TRUE(b->equals_text("keep"));
  // The output is preset to a non-null value, so the check after the failed clone proves that
  // clone clears it.
  CVrsOctetBuffer* copy = reinterpret_cast<CVrsOctetBuffer*>(1);
  {
    // The copy object can be made, its bytes cannot: a failure, not an empty copy.
    vrc::ScopedAllocationFailure fail(1);
    EXPECT_EQ(b->clone(&copy), NVrcResult::eOutOfMemory);
  }
  EXPECT_EQ(copy, nullptr);
  ASSERT_EQ(b->clone(&copy), NVrcResult::eOk);
  EXPECT_TRUE(copy->equals_buffer(b));
  copy->release();
  b->release();
}

}  // namespace
