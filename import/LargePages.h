// Large pages under big blocks of pixels that are about to be written
// whole.  A 12-megapixel picture's 36 MB otherwise costs some 9000 page
// faults on first touch, most of the time of the touch.
#pragma once

#include <cstddef>
#include <cstdint>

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
