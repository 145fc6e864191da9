// The outside reader of kaocgtool's RGB PNG output for the picture tests:
// the reference decoder of support/PictureOracles.h, which checks every
// chunk's CRC and the zlib stream, behind a check that the file is exactly
// the 8-bit RGB, non-interlaced kind the tool writes for a 24-bit picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/FileBytes.h"
#include "support/PictureOracles.h"

namespace pngtest {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // rows top first, 3 bytes a pixel
  bool operator==(const RgbPicture&) const = default;
};

inline bool HavePython() { return kaocg_test::HavePython(); }

// Refuses anything but an 8-bit RGB, non-interlaced PNG that is correct in
// every chunk.
inline bool DecodeWithPython(const std::string& png, const std::string& scratch, RgbPicture& picture) {
  const std::vector<std::uint8_t> head = kaocg_test::ReadBytes(png, 0, 29);
  if (head.size() != 29 || head[24] != 8 || head[25] != 2 || head[28] != 0) return false;
  kaocg_test::RgbaPicture rgba;
  if (!kaocg_test::DecodeRgbaWithPython(png, scratch, rgba)) return false;
  picture.width = rgba.width;
  picture.height = rgba.height;
  picture.rgb.clear();
  for (std::size_t i = 0; i < rgba.rgba.size(); i += 4) {
    if (rgba.rgba[i + 3] != 0xFF) return false;
    picture.rgb.insert(picture.rgb.end(), rgba.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                       rgba.rgba.begin() + static_cast<std::ptrdiff_t>(i + 3));
  }
  return true;
}

}  // namespace pngtest
