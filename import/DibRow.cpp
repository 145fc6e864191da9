/*
 * Turns stored DIB pixel rows into colours. RowFormatOf captures a picture's bit count, colour
 * table and channel masks, and UnpackRow uses that format to fill `out` with n colours. Indexed
 * rows look their colours up in the table. 16-bit rows, and 32-bit rows whose masks are not 8-8-8,
 * go through the masks. 24-bit and plain 32-bit rows copy their bytes.
 */
#include "import/DibRow.h"

#include "import/DIB.h"

namespace dib {
namespace {

constexpr RGBQUAD kBlack{0, 0, 0, 0};

RGBQUAD FromMasks(const ChannelMasks& m, std::uint32_t pixel) {
  return RGBQUAD{m.blue.Get(pixel), m.green.Get(pixel), m.red.Get(pixel), 0};
}

}  // namespace

RowFormat RowFormatOf(const CDIB& picture) {
  RowFormat f;
  f.bitCount = picture.GetBitCount();
  f.table = picture.GetColorTable();
  // With no colour table the count is 0, so every index falls past it and reads as black.
  f.tableCount = f.table ? picture.GetColorCount() : 0;
  // 16-bit pictures are always read as 5-5-5 here; this function never picks 5-6-5.
  f.masks = f.bitCount == 32 ? kMasks888 : kMasks555;
  return f;
}

bool UnpackRow(const RowFormat& format, const std::uint8_t* row, std::size_t first, std::size_t n, RGBQUAD* out) {
  const int bits = format.bitCount;
  switch (bits) {
    case 1:
    case 4:
    case 8:
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t index = PixelValue(row, bits, first + i);
        out[i] = index < format.tableCount ? format.table[index] : kBlack;
      }
      return true;
    case 16:
      for (std::size_t i = 0; i < n; ++i) out[i] = FromMasks(format.masks, PixelValue(row, bits, first + i));
      return true;
    case 24:
    case 32: {
      // Blue, green and red bytes need no masks: every stored face comes
      // this way, so it is spared the field arithmetic.
      if (bits == 32 && !(format.masks == kMasks888)) {
        for (std::size_t i = 0; i < n; ++i) out[i] = FromMasks(format.masks, PixelValue(row, bits, first + i));
        return true;
      }
      // Bytes per pixel is 3 or 4. For example, first = 2 at 24 bits starts at byte 6, and the
      // fourth byte of a 32-bit pixel is skipped.
      const std::size_t step = static_cast<std::size_t>(bits / 8);
      const std::uint8_t* p = row + step * first;
      for (std::size_t i = 0; i < n; ++i, p += step) out[i] = RGBQUAD{p[0], p[1], p[2], 0};
      return true;
    }
    default:
      return false;
  }
}

}  // namespace dib
