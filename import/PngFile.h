// PNG pictures through libpng, for the editor's picture import and for
// kaocgtool. Every colour type and bit depth comes in as 8-bit red, green,
// blue, alpha (palette and transparency chunk expanded, grey widened, 16-bit
// samples rounded to 8), or as the 24-bit work picture with the transparent
// parts laid on black; pictures go out as 8-bit RGB or RGBA files with
// libpng's normal compression.
//
// Input is hostile: libpng's errors come back as a false result, never as a
// crash; the sides and the decoded size are capped before any pixel memory
// is allocated, and so is a picture whose compressed data is too short to
// hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/DibTypes.h"

class CDIB;

namespace pngfile {

inline constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The largest side read; the format allows 2^31 - 1.
inline constexpr std::uint32_t kMaxSide = 65535;
// The largest decoded picture, at 4 bytes a pixel: the bitmap class's cap.
inline constexpr std::uint64_t kMaxPixelBytes = dib::kMaxPictureBytes;

// True when data begins with the 8-byte PNG signature.
bool HasSignature(const std::uint8_t* data, std::size_t size);

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // red, green, blue, alpha; top row first, no padding
};

// Decodes a PNG file held in memory. On failure returns false with a
// one-line reason in why (when given) and leaves image as it was.
bool Decode(const std::uint8_t* data, std::size_t size, RgbaImage& image, std::string* why = nullptr);

// Decodes into a 24-bit bottom-up picture of the file's own size, each pixel
// composited on black: colour × alpha / 255, rounded. On failure picture
// stays as it was.
bool DecodeToDib(const std::uint8_t* data, std::size_t size, CDIB& picture, std::string* why = nullptr);

enum class Layout { kRgb = 3, kRgba = 4 };

// Encodes width × height pixels of 3 (RGB) or 4 (RGBA) bytes, rows top first
// without padding, as a non-interlaced 8-bit PNG. Replaces out; false (out
// emptied) for a side of 0 or above kMaxSide, or when libpng fails.
bool Encode(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, Layout layout,
            std::vector<std::uint8_t>& out, std::string* why = nullptr);

// A 24-bit picture as RGB, a 32-bit one (blue, green, red, alpha in memory)
// as RGBA; any other bit count is refused.
bool EncodeDib(const CDIB& picture, std::vector<std::uint8_t>& out, std::string* why = nullptr);

}  // namespace pngfile
