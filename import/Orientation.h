// EXIF orientation: how a camera says its picture is to be turned for
// viewing. One step turns the work picture for every format that carries
// the tag (JPEG through both of its decoders, WebP); HEIC and AVIF turn
// their pictures in libheif by their own container boxes.
//
// The tag readers take hostile bytes: every offset and count is checked
// against the bytes given, and anything they cannot read is orientation 1.
#pragma once

#include <cstddef>
#include <cstdint>

class CDIB;

namespace orientation {

// EXIF's values: 1 as stored, 2 mirrored left to right, 3 turned 180°,
// 4 mirrored top to bottom, 5 mirrored along the main diagonal (transpose),
// 6 turned 90° clockwise, 7 mirrored along the other diagonal, 8 turned 90°
// anticlockwise.
inline constexpr int kAsStored = 1;

// The Orientation tag (0x0112) of the first image directory of a TIFF
// structure (EXIF data after its "Exif\0\0" marker); 1 when there is none
// or it is not one of 1 to 8.
int FromTiff(const std::uint8_t* tiff, std::size_t size);

// The same for EXIF data that may still begin with "Exif\0\0" (WebP's
// EXIF chunk is written both ways).
int FromExif(const std::uint8_t* exif, std::size_t size);

// The orientation a JPEG file's first "Exif" APP1 segment before its first
// scan gives; 1 without one. Walks the segments by their lengths.
int FromJpeg(const std::uint8_t* data, std::size_t size);

// Turns the top-left width × height pixels of a 24-bit picture as the
// orientation says into a new bottom-up 24-bit picture that replaces it;
// its width is rounded up to a multiple of 4 with black columns when
// roundWidth is set. Orientation 1 (and any value outside 1 to 8) leaves
// the picture as it is. False, the picture untouched, when the turned
// picture is past the caps or memory runs out.
bool Apply(CDIB& picture, int width, int height, int orientation, bool roundWidth);

}  // namespace orientation
