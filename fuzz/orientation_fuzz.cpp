// The EXIF orientation step: the tag readers over arbitrary bytes (as a
// JPEG file and as EXIF data), and the turn itself on a small picture made
// from the input, which the opposite turn must bring back exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "import/DIB.h"
#include "import/Orientation.h"

namespace {

// The orientation that undoes each one: the quarter turns undo each other,
// every other value undoes itself.
constexpr int kUndo[9] = {0, 1, 2, 3, 4, 5, 8, 7, 6};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fromJpeg = orientation::FromJpeg(data, size);
  const int fromExif = orientation::FromExif(data, size);
  if (fromJpeg < 1 || fromJpeg > 8 || fromExif < 1 || fromExif > 8) std::abort();
  if (size < 3) return 0;
  const int width = 1 + data[0] % 9, height = 1 + data[1] % 7;
  const int turn = 1 + data[2] % 8;
  CDIB stored;
  if (!stored.Create(width, -height, nullptr, 24)) std::abort();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = 3 + (static_cast<std::size_t>(y) * width + x) % (size > 3 ? size - 3 : 1);
      std::uint8_t* p = stored.GetPixelAddress(x, y);
      p[0] = i < size ? data[i] : 0;
      p[1] = static_cast<std::uint8_t>(x);
      p[2] = static_cast<std::uint8_t>(y);
    }
  CDIB turned;
  if (!turned.Copy(stored) || !orientation::Apply(turned, width, height, turn, false)) std::abort();
  if (!orientation::Apply(turned, turned.GetWidth(), turned.GetHeight(), kUndo[turn], false)) std::abort();
  if (turned.GetWidth() != width || turned.GetHeight() != height) std::abort();
  for (int y = 0; y < height; ++y)
    if (std::memcmp(turned.GetPixelAddress(0, y), stored.GetPixelAddress(0, y), static_cast<std::size_t>(width) * 3))
      std::abort();
  return 0;
}
