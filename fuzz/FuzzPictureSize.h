// Keeps the picture fuzzers fast: inputs whose headers claim a picture of
// more than kFuzzMaxPixels are skipped, since decoding them is only slow
// (every reader would allocate and fill up to the bitmap cap from a few
// bytes). Pictures past the cap are refused before decoding; the import
// tests cover that with tiny files that claim them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace fuzzsize {

inline constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t{1} << 18;

inline bool Small(std::uint64_t width, std::uint64_t height) { return width * height <= kFuzzMaxPixels; }

// Every frame header of a JPEG file, found by walking its segments (and,
// past a segment that runs off the end, nowhere else).
inline bool JpegFramesSmall(const std::uint8_t* d, std::size_t n) {
  std::size_t at = 2;
  while (n >= 4 && at + 4 <= n) {
    if (d[at] != 0xFF) {
      ++at;  // entropy-coded data: look for the next marker
      continue;
    }
    const std::uint8_t m = d[at + 1];
    if (m == 0xFF || m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD9)) {
      at += m == 0xFF ? 1 : 2;
      continue;
    }
    const std::size_t length = (std::size_t{d[at + 2]} << 8) | d[at + 3];
    const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (frame && at + 9 <= n && !Small((std::uint64_t{d[at + 7]} << 8) | d[at + 8], (std::uint64_t{d[at + 5]} << 8) | d[at + 6]))
      return false;
    at += 2 + (m == 0xDA ? 0 : length);
  }
  return true;
}

// A GIF's logical screen and every frame descriptor before the first
// frame's data.
inline bool GifFramesSmall(const std::uint8_t* d, std::size_t n) {
  if (n < 13) return true;
  const auto le16 = [&](std::size_t at) { return std::uint64_t{d[at]} | (std::uint64_t{d[at + 1]} << 8); };
  const std::uint64_t screenWidth = le16(6), screenHeight = le16(8);
  if (!Small(screenWidth, screenHeight)) return false;
  std::size_t at = 13 + ((d[10] & 0x80) ? 3u << ((d[10] & 7) + 1) : 0);
  while (at < n) {
    if (d[at] == 0x21) {
      at += 2;
      while (at < n && d[at] != 0) at += 1 + d[at];
      ++at;
    } else if (d[at] == 0x2C) {
      // The reader's canvas is the screen grown to hold the frame.
      return at + 9 > n || Small(std::max(screenWidth, le16(at + 1) + le16(at + 5)),
                                 std::max(screenHeight, le16(at + 3) + le16(at + 7)));
    } else {
      return true;
    }
  }
  return true;
}

}  // namespace fuzzsize
