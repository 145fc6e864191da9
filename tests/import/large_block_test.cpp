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
    std::size_t wrong = 0;
    for (std::size_t i = 0; i + 1 < bytes; i += 4096) wrong += block[i] != static_cast<std::uint8_t>(i >> 12);
    EXPECT_EQ(wrong, 0u);
    if (bytes > 0) {
      EXPECT_EQ(block[bytes - 1], 0xA5);
    }
    if (largeblock::Mapped(bytes)) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % (2 * kMiB), 0u);
    }
  }
}

#if defined(__linux__)
TEST(LargeBlockTest, AFreshMappedBlockStartsOnALargePageAndReadsAsZeros) {
  // Mapped directly: builds under AddressSanitizer take blocks from its heap.
  largeblock::DropKept();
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
    largeblock::DropKept();
  }
  EXPECT_EQ(largeblock::Map(0), nullptr);
  EXPECT_EQ(largeblock::Map(~std::size_t{0}), nullptr);
}

TEST(LargeBlockTest, AFreedBlockServesTheNextOfLikeSizeOnly) {
  largeblock::DropKept();
  std::uint8_t* first = largeblock::Map(12 * kMiB);
  ASSERT_NE(first, nullptr);
  first[12 * kMiB - 1] = 0x5A;
  largeblock::Unmap(first);
  // Twice the size does not fit; much less would waste it.
  std::uint8_t* bigger = largeblock::Map(24 * kMiB);
  std::uint8_t* smaller = largeblock::Map(4 * kMiB);
  EXPECT_NE(bigger, first);
  EXPECT_NE(smaller, first);
  std::uint8_t* again = largeblock::Map(12 * kMiB - 5);
  EXPECT_EQ(again, first);
  // Kept, not cleared: its user overwrites it whole. The system may have
  // taken a kept page back, which then reads as zeros.
  if (again == first) {
    EXPECT_TRUE(again[12 * kMiB - 1] == 0x5A || again[12 * kMiB - 1] == 0) << int{again[12 * kMiB - 1]};
  }
  for (std::uint8_t* b : {bigger, smaller, again}) largeblock::Unmap(b);
  largeblock::DropKept();
  // Many blocks freed at once: some are kept, the rest go back, and every
  // kept one can be taken again.
  std::uint8_t* blocks[8];
  for (auto& b : blocks) {
    b = largeblock::Map(30 * kMiB);
    ASSERT_NE(b, nullptr);
  }
  for (auto* b : blocks) largeblock::Unmap(b);
  int reused = 0;
  for (auto& b : blocks) {
    std::uint8_t* taken = largeblock::Map(30 * kMiB);
    ASSERT_NE(taken, nullptr);
    for (auto* old : blocks) reused += taken == old;
    taken[0] = 1;
    taken[30 * kMiB - 1] = 1;
    b = taken;
  }
  // A cap of a few such pictures: never all eight.
  EXPECT_GE(reused, 1);
  EXPECT_LE(reused, 4);
  for (auto* b : blocks) largeblock::Unmap(b);
  largeblock::DropKept();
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
