// What every picture reader of the import makes: the 24-bit bottom-up work
// picture, within the bitmap class's caps. The readers of the formats that
// came after BMP and JPEG (PNG, GIF, WebP, HEIC, AVIF) keep the picture's
// own width; the JPEG readers round it up to a multiple of 4 with black
// columns, as the editor always has.
#pragma once

#include <cstddef>
#include <cstdint>

class CDIB;

namespace workpicture {

// The largest side read from any format.
inline constexpr std::uint64_t kMaxSide = 65535;

inline std::uint64_t RoundedWidth(std::uint64_t width) { return (width + 3) & ~std::uint64_t{3}; }

// True when a width × height picture, its width rounded when roundWidth,
// has sides of 1 to kMaxSide and pixels within the bitmap cap. Readers ask
// before their library allocates anything for the pixels.
bool Fits(std::uint64_t width, std::uint64_t height, bool roundWidth);

// Fits, and the picture's 8-bit RGBA (the form the libraries hand it over
// in) is within the bitmap cap too, as for PNG.
bool FitsRgba(std::uint64_t width, std::uint64_t height);

// Builds the work picture from rows of 8-bit red, green, blue (channels 3)
// or red, green, blue, alpha (channels 4, not premultiplied) pixels, top row
// first, stride bytes apart; alpha is laid on black (colour × alpha / 255,
// rounded), as the PNG reader does. False, out untouched, past the caps or
// when memory runs out.
bool FromRgb(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::size_t stride,
             int channels, CDIB& out);

}  // namespace workpicture
