// Blocks for big pictures: mapped on their own on 2 MiB boundaries where
// that is done, from the heap otherwise, and freed the way they came.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "import/DIB.h"
#include "import/LargePages.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(LargeBlockTest, EverySizeGivesAWritableBlockThatFreesTheWayItCame) {
  for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{4097}, 2 * kMiB - 1, 2 * kMiB,
                                  2 * kMiB + 1, 12 * kMiB + 12345}) {
    SCOPED_TRACE(bytes);
    std::unique_ptr<std::uint8_t[], largeblock::Deleter> block(largeblock::Allocate(bytes),
                                                               largeblock::Deleter{bytes});
    ASSERT_NE(block, nullptr);
    for (std::size_t i = 0; i < bytes; i += 4096) block[i] = static_cast<std::uint8_t>(i >> 12);
    if (bytes > 0) block[bytes - 1] = 0xA5;
    for (std::size_t i = 0; i + 1 < bytes; i += 4096) EXPECT_EQ(block[i], static_cast<std::uint8_t>(i >> 12));
    if (bytes > 0) EXPECT_EQ(block[bytes - 1], 0xA5);
    if (largeblock::Mapped(bytes))
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % (2 * kMiB), 0u);
  }
}

#if defined(__linux__)
TEST(LargeBlockTest, AMappedBlockStartsOnALargePageAndReadsAsZeros) {
  // Mapped directly: builds under AddressSanitizer take blocks from its heap.
  for (const std::size_t bytes : {std::size_t{1}, 2 * kMiB, 5 * kMiB + 3}) {
    SCOPED_TRACE(bytes);
    std::uint8_t* block = largeblock::Map(bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 * kMiB), 0u);
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < bytes; i += 512) nonZero += block[i] != 0;
    EXPECT_EQ(block[bytes - 1], 0);
    EXPECT_EQ(nonZero, 0u);
    block[0] = 1;
    block[bytes - 1] = 2;
    largeblock::Unmap(block);
  }
  EXPECT_EQ(largeblock::Map(0), nullptr);
  EXPECT_EQ(largeblock::Map(~std::size_t{0}), nullptr);
}
#endif

TEST(LargeBlockTest, ABigPictureToOverwriteMovesAndFreesItsBlock) {
  // 24-bit 2000 x 1000: 6 MB, big enough for a block of its own.
  CDIB picture;
  ASSERT_TRUE(picture.CreateToOverwrite(2000, 1000, 24));
  ASSERT_TRUE(picture.OwnsBits());
  std::uint8_t* bits = picture.GetBits();
  const std::size_t bytes = picture.GetStride() * 1000;
  bits[0] = 7;
  bits[bytes - 1] = 9;
  CDIB work;
  work.TakeOver(picture);
  EXPECT_EQ(picture.GetBits(), nullptr);
  ASSERT_EQ(work.GetBits(), bits);
  EXPECT_EQ(work.GetBits()[0], 7);
  EXPECT_EQ(work.GetBits()[bytes - 1], 9);
  // Replaced by a small picture: the big block goes the way it came.
  ASSERT_TRUE(work.CreateToOverwrite(4, 4, 24));
  EXPECT_NE(work.GetBits(), nullptr);
}

}  // namespace
