// JPEG pictures the editor's own baseline decoder refuses for their coding
// process (progressive, arithmetic-coded, extended sequential) or their
// colour model (CMYK, YCCK), decoded by libjpeg-turbo through the libjpeg
// API. 12-bit and lossless files are beyond the library as Debian builds
// it and stay refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CDIB;

namespace jpegturbo {

// True when the first frame header before the first scan is one the own
// decoder refuses and the library may read: any frame type but baseline
// (SOF0), or a baseline frame of other than 1 or 3 components. Walks the
// segments by their lengths; false when it finds no frame header.
bool FrameIsForLibrary(const std::uint8_t* data, std::size_t size);

enum class Result { kRead, kHeaderFailed, kDecodeFailed };

// Decodes into a 24-bit bottom-up picture with its width rounded up to a
// multiple of 4 (black columns), as the own decoder's reader makes it; the
// EXIF orientation is not applied here. CMYK is converted as Adobe writes
// it (inverted) when the file has Adobe's marker, as plain ink amounts
// otherwise. A file that ends before its last row is refused. picture is
// replaced only on kRead.
Result Decode(const std::uint8_t* data, std::size_t size, CDIB& picture, int& width, int& height);

}  // namespace jpegturbo
