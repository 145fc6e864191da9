// The one reader of DIB pixel rows: every place that turns stored pixels of
// any bit count into colours (the bitmap class's conversions, the BMP reader,
// the range selection and the window system's pictures) unpacks them here,
// so that all of them widen narrow channels the same way.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "import/DibTypes.h"

class CDIB;

namespace dib {

// A channel narrower than 8 bits is widened by repeating its bits from the
// top down, so that its largest value becomes 255 (5 bits: 31 -> 255, 16 ->
// 132); a wider channel keeps its top 8 bits.
constexpr std::uint8_t WidenChannel(std::uint32_t value, int width) {
  if (width <= 0) return 0;
  if (width >= 8) return static_cast<std::uint8_t>(value >> (width - 8));
  std::uint32_t bits = value;
  int filled = width;
  while (filled < 8) {
    bits = (bits << width) | value;
    filled += width;
  }
  return static_cast<std::uint8_t>(bits >> (filled - 8));
}
static_assert(WidenChannel(31, 5) == 255 && WidenChannel(1, 5) == 8 && WidenChannel(16, 5) == 132);

// WidenChannel of every value of every width up to 8, looked up by the row
// unpacker instead of computed once a pixel.
inline constexpr auto kWidenedChannels = [] {
  std::array<std::array<std::uint8_t, 256>, 9> t{};
  for (int width = 1; width <= 8; ++width)
    for (std::uint32_t v = 0; v < (1u << width); ++v) t[width][v] = WidenChannel(v, width);
  return t;
}();

// Where one colour channel of a 16- or 32-bit pixel lies: the bits of its
// mask, read as one field from the lowest set bit to the highest.
struct ChannelMask {
  std::uint32_t mask = 0;
  int shift = 0;
  int width = 0;

  constexpr ChannelMask() = default;
  constexpr explicit ChannelMask(std::uint32_t m)
      : mask(m), shift(m ? std::countr_zero(m) : 0), width(m ? 32 - std::countl_zero(m >> std::countr_zero(m)) : 0) {}

  constexpr std::uint8_t Get(std::uint32_t pixel) const {
    const std::uint32_t field = (pixel & mask) >> shift;
    return width <= 8 ? kWidenedChannels[width][field] : static_cast<std::uint8_t>(field >> (width - 8));
  }
  friend constexpr bool operator==(const ChannelMask&, const ChannelMask&) = default;
};

struct ChannelMasks {
  ChannelMask red, green, blue;
  friend constexpr bool operator==(const ChannelMasks&, const ChannelMasks&) = default;
};

// The usual layouts: 16 bits as 5-5-5 (bit 15 unused) or 5-6-5, 32 bits as
// blue, green and red bytes and an unused one.
inline constexpr ChannelMasks kMasks555{ChannelMask(0x7C00), ChannelMask(0x03E0), ChannelMask(0x001F)};
inline constexpr ChannelMasks kMasks565{ChannelMask(0xF800), ChannelMask(0x07E0), ChannelMask(0x001F)};
inline constexpr ChannelMasks kMasks888{ChannelMask(0xFF0000), ChannelMask(0x00FF00), ChannelMask(0x0000FF)};

// How the pixels of a row are stored.
struct RowFormat {
  int bitCount = 0;                // 1, 4, 8, 16, 24 or 32
  const RGBQUAD* table = nullptr;  // the colour table of 1-, 4- and 8-bit rows
  std::uint32_t tableCount = 0;    // its entries; indices past them read as black
  ChannelMasks masks = kMasks555;  // 16- and 32-bit rows
};

// The rows of a picture: its colour table, 16 bits as 5-5-5, 32 bits as
// blue, green, red and an unused byte.
RowFormat RowFormatOf(const CDIB& picture);

// The place of pixel x in the byte that holds it (GetPixelAddress gives that
// byte), counted from the most significant bits: the first pixel to unpack
// from such an address.
constexpr std::size_t PixelInByte(int x, int bitCount) {
  return bitCount < 8 && bitCount > 0 ? static_cast<std::size_t>(x) % static_cast<std::size_t>(8 / bitCount) : 0;
}

// The stored value of pixel x of the row starting at row, least significant
// byte first: a colour table index for 1, 4 and 8 bits (leftmost pixel in the
// most significant bits), the word, the three bytes or the four bytes.
// Inline, so that a copy of one bit count compiles to its own loop.
inline std::uint32_t PixelValue(const std::uint8_t* row, int bitCount, std::size_t x) {
  switch (bitCount) {
    case 1:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      return (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
    case 8:
      return row[x];
    case 16:
      return Le16(row + 2 * x);
    case 24: {
      const std::uint8_t* p = row + 3 * x;
      return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
    }
    case 32:
      return Le32(row + 4 * x);
    default:
      return 0;
  }
}

// The value a pixel is compared with for transparency: the colour table
// index (4 and 8 bits), the word (16 bits) or blue << 16 | green << 8 | red
// (24 bits); -1 for bit counts that have none.
inline std::int64_t TransparencyKey(const std::uint8_t* row, int bitCount, std::size_t x) {
  switch (bitCount) {
    case 4:
    case 8:
    case 16:
      return PixelValue(row, bitCount, x);
    case 24: {
      const std::uint32_t v = PixelValue(row, 24, x);
      return (std::int64_t{v & 0xFF} << 16) | (v & 0xFF00) | (v >> 16);
    }
    default:
      return -1;
  }
}

// Unpacks n pixels, from pixel `first` of the row starting at row, into out
// as colours (a colour table entry as it is, otherwise blue, green, red and a
// zero byte). False, with nothing written, for a bit count other than 1, 4,
// 8, 16, 24 and 32.
bool UnpackRow(const RowFormat& format, const std::uint8_t* row, std::size_t first, std::size_t n, RGBQUAD* out);

}  // namespace dib
