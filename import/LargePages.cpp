#include "import/LargePages.h"

#if defined(__linux__)
#include <sys/mman.h>

#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

namespace largeblock {
namespace {

constexpr std::size_t kPage = 4096;

// Freed blocks kept for reuse.  The system clears every page of a fresh
// mapping before its first touch, which cost a decode of a 12-megapixel
// photo as much as a tenth of its time; a picture decoded after another
// (the next file chosen for import, the next face) writes into the pages
// of the last one instead.  Few blocks and a cap on their bytes bound what
// stays mapped: no more than the C library's heap may keep of freed memory
// of its own (twice its largest threshold for mapping blocks apart).
constexpr int kKeptBlocks = 4;
constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

struct Kept {
  std::mutex mutex;
  std::uint8_t* blocks[kKeptBlocks] = {};  // oldest first, nulls last
  std::size_t total = 0;                  // block bytes of those kept
};

Kept& TheKept() {
  // Never destroyed: blocks may be freed by other static objects' ends.
  static Kept* kept = new Kept;
  return *kept;
}

// The mapping's length, stored in the page before the block.
std::size_t MappedBytes(const std::uint8_t* block) {
  std::size_t bytes = 0;
  std::memcpy(&bytes, block - kPage, sizeof bytes);
  return bytes;
}

std::size_t BlockBytesOf(std::size_t bytes) { return (bytes + kLarge - 1) & ~(kLarge - 1); }

void Release(std::uint8_t* block) { munmap(block - kPage, MappedBytes(block)); }

// A kept block of blockBytes up to half as much again, the smallest such;
// null when none fits.
std::uint8_t* TakeKept(std::size_t blockBytes) {
  Kept& k = TheKept();
  std::lock_guard<std::mutex> lock(k.mutex);
  int best = -1;
  std::size_t bestBytes = 0;
  for (int i = 0; i < kKeptBlocks && k.blocks[i] != nullptr; ++i) {
    const std::size_t have = MappedBytes(k.blocks[i]) - kPage;
    if (have >= blockBytes && have - blockBytes <= blockBytes / 2 && (best < 0 || have < bestBytes)) {
      best = i;
      bestBytes = have;
    }
  }
  if (best < 0) return nullptr;
  std::uint8_t* block = k.blocks[best];
  for (int i = best; i + 1 < kKeptBlocks; ++i) k.blocks[i] = k.blocks[i + 1];
  k.blocks[kKeptBlocks - 1] = nullptr;
  k.total -= bestBytes;
  return block;
}

}  // namespace

std::uint8_t* Map(std::size_t bytes) noexcept {
  if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() / 2 - 2 * kLarge) return nullptr;
  const std::size_t blockBytes = BlockBytesOf(bytes);
  if (std::uint8_t* kept = TakeKept(blockBytes)) return kept;
  // Room to move the block's start up to the next boundary past the page
  // that holds the length.
  const std::size_t mappedBytes = kPage + blockBytes + kLarge;
  void* raw = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto base = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t block = (base + kPage + kLarge - 1) & ~std::uintptr_t{kLarge - 1};
  const std::uintptr_t head = block - kPage;
  const std::uintptr_t end = block + blockBytes;
  // The slack before the length page and after the block goes back.
  if (head > base) munmap(raw, head - base);
  if (base + mappedBytes > end) munmap(reinterpret_cast<void*>(end), base + mappedBytes - end);
  madvise(reinterpret_cast<void*>(block), blockBytes, MADV_HUGEPAGE);
  const std::size_t keptBytes = kPage + blockBytes;
  std::memcpy(reinterpret_cast<void*>(head), &keptBytes, sizeof keptBytes);
  return reinterpret_cast<std::uint8_t*>(block);
}

void Unmap(std::uint8_t* block) noexcept {
  if (block == nullptr) return;
  const std::size_t blockBytes = MappedBytes(block) - kPage;
  if (blockBytes > kKeptBytes) {
    Release(block);
    return;
  }
  // Kept, its pages are the system's to take back whenever it runs short;
  // until then the next picture writes into them without a fault.
  madvise(block, blockBytes, MADV_FREE);
  std::uint8_t* dropped[kKeptBlocks] = {};
  int droppedCount = 0;
  {
    Kept& k = TheKept();
    std::lock_guard<std::mutex> lock(k.mutex);
    // The oldest make room.
    while (k.blocks[0] != nullptr && (k.blocks[kKeptBlocks - 1] != nullptr || k.total + blockBytes > kKeptBytes)) {
      dropped[droppedCount++] = k.blocks[0];
      k.total -= MappedBytes(k.blocks[0]) - kPage;
      for (int i = 0; i + 1 < kKeptBlocks; ++i) k.blocks[i] = k.blocks[i + 1];
      k.blocks[kKeptBlocks - 1] = nullptr;
    }
    int free = 0;
    while (k.blocks[free] != nullptr) ++free;
    k.blocks[free] = block;
    k.total += blockBytes;
  }
  for (int i = 0; i < droppedCount; ++i) Release(dropped[i]);
}

void DropKept() noexcept {
  std::uint8_t* dropped[kKeptBlocks] = {};
  {
    Kept& k = TheKept();
    std::lock_guard<std::mutex> lock(k.mutex);
    for (int i = 0; i < kKeptBlocks; ++i) dropped[i] = std::exchange(k.blocks[i], nullptr);
    k.total = 0;
  }
  for (std::uint8_t* block : dropped)
    if (block != nullptr) Release(block);
}

}  // namespace largeblock
#endif
