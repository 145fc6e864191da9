/*
 * Checks picture sizes against the caps and turns 8-bit RGB or RGBA rows into the 24-bit work
 * picture. Fits bounds the 24-bit rows. FitsRgba also bounds the 4-bytes-per-pixel buffer a
 * decoder fills. FromRgb runs Fits again itself and builds a separate picture, handing it to out
 * only once every row is done.
 */
#include "import/WorkPicture.h"

#include "import/DIB.h"

namespace workpicture {

bool Fits(std::uint64_t width, std::uint64_t height, bool roundWidth) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  // The stride comes from dib::StrideOf at 24 bits. With roundWidth, RoundedWidth is used first,
  // so a width of 5 counts as 8. Sides of at most kMaxSide keep the product well inside 64 bits.
  return dib::StrideOf(static_cast<std::int64_t>(roundWidth ? RoundedWidth(width) : width), 24) * height <=
         dib::kMaxPictureBytes;
}

bool FitsRgba(std::uint64_t width, std::uint64_t height) {
  // This runs only after Fits has passed, so both sides are at most 65535 and width × height × 4
  // stays below 2^34.
  return Fits(width, height, false) && width * height * 4 <= dib::kMaxPictureBytes;
}

bool FromRgb(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::size_t stride,
             int channels, CDIB& out) {
  if (!pixels || (channels != 3 && channels != 4) || !Fits(width, height, false)) return false;
  CDIB picture;
  if (!picture.Create(static_cast<int>(width), -static_cast<int>(height), nullptr, 24)) return false;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = pixels + std::size_t{y} * stride;
    std::uint8_t* bgr = picture.GetPixelAddress(0, static_cast<int>(y));
    if (channels == 3) {
      for (std::uint32_t x = 0; x < width; ++x, in += 3, bgr += 3) {
        bgr[0] = in[2];
        bgr[1] = in[1];
        bgr[2] = in[0];
      }
    } else {
      for (std::uint32_t x = 0; x < width; ++x, in += 4, bgr += 3) {
        const unsigned alpha = in[3];
        // Each pixel is written blue, green, red from red, green, blue. For example, red 200 with
        // alpha 128 gives (200 × 128 + 127) / 255 = 100.
        for (int c = 0; c < 3; ++c) bgr[2 - c] = static_cast<std::uint8_t>((in[c] * alpha + 127) / 255);
      }
    }
  }
  out.TakeOver(picture);
  return true;
}

}  // namespace workpicture
