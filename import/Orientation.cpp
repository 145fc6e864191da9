/*
 * Reads the EXIF orientation out of raw bytes and turns a 24-bit picture to match it. FromJpeg
 * walks a JPEG's segments to the first Exif APP1 segment and hands the TIFF structure inside it to
 * FromTiff, which reads the first image directory in the byte order its header names; FromExif
 * only strips an optional "Exif\0\0" prefix before doing the same. Apply copies pixels into a new
 * picture through a per-orientation mapping and swaps it in with TakeOver only at the end, so a
 * failed Create leaves the original picture as it was.
 */
#include "import/Orientation.h"

#include <cstring>

#include "import/DIB.h"
#include "import/WorkPicture.h"

namespace orientation {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::size_t kEntryBytes = 12;
constexpr std::uint8_t kExifMarker[6] = {'E', 'x', 'i', 'f', 0, 0};

// TIFF fields in the structure's own byte order; p must have the bytes.
struct ByteOrder {
  bool little;
  std::uint16_t U16(const std::uint8_t* p) const {
    return static_cast<std::uint16_t>(little ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1]);
  }
  std::uint32_t U32(const std::uint8_t* p) const {
    return little ? std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                        (std::uint32_t{p[3]} << 24)
                  : (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  }
};

}  // namespace

int FromTiff(const std::uint8_t* tiff, std::size_t size) {
  if (!tiff || size < 8) return kAsStored;
  ByteOrder order{};
  if (std::memcmp(tiff, "II*\0", 4) == 0)
    order.little = true;
  else if (std::memcmp(tiff, "MM\0*", 4) == 0)
    order.little = false;
  else
    return kAsStored;
  const std::uint32_t ifd = order.U32(tiff + 4);
  // ifd > size is tested first so that size - ifd cannot wrap; the second test makes sure the
  // two-byte entry count is there. With size 8 and ifd 8, size - ifd is 0 and the result is 1.
  if (ifd > size || size - ifd < 2) return kAsStored;
  const std::size_t count = order.U16(tiff + ifd);
  // room caps the entries read to those lying wholly within the bytes, whatever count claims: with
  // 30 bytes after the count, room is 2, so a count of 500 still reads only two entries.
  const std::size_t room = (size - ifd - 2) / kEntryBytes;
  for (std::size_t i = 0; i < count && i < room; ++i) {
    const std::uint8_t* entry = tiff + ifd + 2 + i * kEntryBytes;
    if (order.U16(entry) != kOrientationTag) continue;
    // The first Orientation entry decides the result; a wrong type or a value count other than one
    // gives 1 without looking for another entry.
    if (order.U16(entry + 2) != kTypeShort || order.U32(entry + 4) != 1) return kAsStored;
    const int value = order.U16(entry + 8);  // a single short sits at the start of the value field
    return value >= 1 && value <= 8 ? value : kAsStored;
  }
  return kAsStored;
}

int FromExif(const std::uint8_t* exif, std::size_t size) {
  if (exif && size >= sizeof kExifMarker && std::memcmp(exif, kExifMarker, sizeof kExifMarker) == 0)
    return FromTiff(exif + sizeof kExifMarker, size - sizeof kExifMarker);
  return FromTiff(exif, size);
}

int FromJpeg(const std::uint8_t* data, std::size_t size) {
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return kAsStored;
  std::size_t at = 2;
  // Four bytes cover the marker and the two length bytes. at never passes size, because a segment
  // that does not fit ends the walk before at moves past it.
  while (size - at >= 4) {
    if (data[at] != 0xFF) return kAsStored;
    const std::uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return kAsStored;  // scan data or the end: no more headers
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    const std::size_t length = (std::size_t{data[at + 2]} << 8) | data[at + 3];
    if (length < 2) return kAsStored;
    const std::size_t payload = at + 4;
    // A segment cut short by the file's end counts with the bytes there are.
    const std::size_t held = size - payload < length - 2 ? size - payload : length - 2;
    // Only an APP1 segment whose data opens with the Exif marker is read; other APP1 segments are
    // skipped by their length like any other segment.
    if (marker == 0xE1 && held >= sizeof kExifMarker && std::memcmp(data + payload, kExifMarker, 6) == 0)
      return FromTiff(data + payload + sizeof kExifMarker, held - sizeof kExifMarker);
    // A segment running past the end stops the walk, but an Exif segment has already been read
    // from the bytes it holds.
    if (length - 2 > size - payload) return kAsStored;
    at = payload + (length - 2);
  }
  return kAsStored;
}

bool Apply(CDIB& picture, int width, int height, int orientation, bool roundWidth) {
  // Orientation 1 and values outside 1 to 8 succeed with the picture unchanged.
  if (orientation <= kAsStored || orientation > 8) return true;
  if (picture.GetBitCount() != 24 || width <= 0 || height <= 0 || width > picture.GetWidth() ||
      height > picture.GetHeight())
    return false;
  // Orientations 5 to 8 swap the sides: a 4000×3000 stored picture with orientation 6 becomes 3000
  // wide and 4000 high.
  const bool swaps = orientation >= 5;
  const int outWidth = swaps ? height : width;
  const int outHeight = swaps ? width : height;
  if (!workpicture::Fits(static_cast<std::uint64_t>(outWidth), static_cast<std::uint64_t>(outHeight), roundWidth))
    return false;
  // storedWidth is only the row length allocated; the loop below writes just the first outWidth
  // pixels of each row.
  const int storedWidth =
      roundWidth ? static_cast<int>(workpicture::RoundedWidth(static_cast<std::uint64_t>(outWidth))) : outWidth;
  CDIB turned;
  if (!turned.Create(storedWidth, -outHeight, nullptr, 24)) return false;
  // Where shown pixel (x, y) of the turned picture comes from in the stored
  // one, with w and h the stored picture's sides.
  const int w = width, h = height;
  // For orientation 6 with w = 4 and h = 3, the output is 3 wide and 4 high, and shown pixel (0,
  // 0) takes stored pixel (0, 2), since sy = h - 1 - x.
  const auto source = [&](int x, int y, int& sx, int& sy) {
    switch (orientation) {
      case 2: sx = w - 1 - x, sy = y; break;
      case 3: sx = w - 1 - x, sy = h - 1 - y; break;
      case 4: sx = x, sy = h - 1 - y; break;
      case 5: sx = y, sy = x; break;
      case 6: sx = y, sy = h - 1 - x; break;
      case 7: sx = w - 1 - y, sy = h - 1 - x; break;
      default: sx = w - 1 - y, sy = x; break;  // 8
    }
  };
  for (int y = 0; y < outHeight; ++y) {
    std::uint8_t* out = turned.GetPixelAddress(0, y);
    for (int x = 0; x < outWidth; ++x, out += 3) {
      int sx = 0, sy = 0;
      source(x, y, sx, sy);
      // Every case keeps sx within 0..w-1 and sy within 0..h-1, and the check at the top ensures
      // those lie inside the picture.
      std::memcpy(out, picture.GetPixelAddress(sx, sy), 3);
    }
  }
  picture.TakeOver(turned);
  return true;
}

}  // namespace orientation
