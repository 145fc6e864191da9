// Large pages under big blocks of pixels that are about to be written
// whole.  A 12-megapixel picture's 36 MB otherwise costs some 9000 page
// faults on first touch, most of the time of the touch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Asks for the whole 2 MiB pages inside the fresh block [p, p + bytes) to
// be backed by large pages.  Only a hint; nothing changes where the system
// declines it.
inline void PreferLargePages(void* p, std::size_t bytes) {
#if defined(__linux__)
  constexpr std::uintptr_t kLarge = std::uintptr_t{1} << 21;
  const auto begin = (reinterpret_cast<std::uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kLarge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

#if defined(__SANITIZE_ADDRESS__)
#define KAOCG_LARGEBLOCK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAOCG_LARGEBLOCK_ASAN 1
#endif
#endif
#if !defined(KAOCG_LARGEBLOCK_ASAN)
#define KAOCG_LARGEBLOCK_ASAN 0
#endif

namespace largeblock {

// Blocks from this size up are mapped on their own; smaller ones come from
// the heap, where a mapping per block would cost more than it saves.
constexpr std::size_t kMappedFrom = std::size_t{2} << 20;

#if defined(__linux__)
constexpr std::size_t kLarge = std::size_t{1} << 21;

// A mapping whose block starts on a 2 MiB boundary and covers whole 2 MiB
// pages, so that the system can back all of it with large pages (a block
// from the heap keeps only the large pages that happen to lie wholly
// inside it, and touching the others costs a fault every 4 KiB).  A block
// that Unmap kept for reuse is taken where one fits (see LargePages.cpp);
// otherwise the bytes are fresh and read as zeros.  Null when there is no
// such mapping to be had.
std::uint8_t* Map(std::size_t bytes) noexcept;
// Frees a block of Map, or keeps it for the next Map of like size.
void Unmap(std::uint8_t* block) noexcept;
// Gives every kept block back to the system: for the end of a piece of
// picture work (an import), after which nothing is decoded for a while.
void DropKept() noexcept;
#else
inline void DropKept() noexcept {}
#endif

// Whether blocks of bytes are mapped on their own.  Under AddressSanitizer
// they never are: blocks from its heap keep every byte past the end
// checked, where a mapping rounded up to whole pages would not.
constexpr bool Mapped(std::size_t bytes) {
#if defined(__linux__) && !KAOCG_LARGEBLOCK_ASAN
  return bytes >= kMappedFrom;
#else
  (void)bytes;
  return false;
#endif
}

// A block of bytes for pixels that are about to be written whole, with
// large pages under it where the system gives them; null when memory runs
// out.  Free it with Free and the same size, which tells a mapped block
// from one of the heap.
inline std::uint8_t* Allocate(std::size_t bytes) noexcept {
#if defined(__linux__)
  if (Mapped(bytes)) return Map(bytes);
#endif
  std::uint8_t* block = new (std::nothrow) std::uint8_t[bytes == 0 ? 1 : bytes];
  if (block != nullptr && bytes >= kMappedFrom) PreferLargePages(block, bytes);
  return block;
}

// Frees a block of Allocate(bytes).
inline void Free(std::uint8_t* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
#if defined(__linux__)
  if (Mapped(bytes)) {
    Unmap(block);
    return;
  }
#endif
  (void)bytes;
  delete[] block;
}

// Owns a block of Allocate, for std::unique_ptr.
struct Deleter {
  std::size_t bytes = 0;
  void operator()(std::uint8_t* block) const noexcept { Free(block, bytes); }
};

}  // namespace largeblock
