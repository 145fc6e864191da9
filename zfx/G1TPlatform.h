// The five target platforms of G1T textures and what sets each apart: byte
// order, converter set, pixel order of the TILE_ formats, block byte order,
// cube map layout and size limits. The converters, the tiling and the G1T
// reader and writer ask this table; nothing else tests a platform code.
// Which formats a platform stores is the substitution table's business
// (zfx/PixelFormat.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "zfx/CodeTable.h"

namespace zfx {

// Platform codes 0 to 4; 5 means "not set". Platform 2 is the one the
// messages call XB2.
inline constexpr std::int32_t kPlatformCount = 5;
inline constexpr std::int32_t kPlatformNotSet = 5;

// Which of the three converter sets decodes and encodes a platform's pixels.
enum class ConverterGroup : std::uint8_t { kShared, kPlatform3, kPlatform4 };
inline constexpr std::size_t kConverterGroupCount = 3;

// How a platform stores the pixels of a TILE_ format.
enum class TileOrder : std::uint8_t {
  kRowOrder,        // no TILE_ format is ever stored, data is taken as it is
  kZOrderBlocks,    // square blocks in Z-order
  kRowMajorTiles,   // row-major tiles of a size set by the bits per pixel
  kNotAvailable,    // the vendor's tiling or reordering, which we lack
};

// How a platform keeps the bytes of DXT blocks, relative to libsquish.
enum class BlockByteOrder : std::uint8_t {
  kAsIs,
  kSwap16,        // the bytes of every 16-bit unit exchanged
  kSwap32Halves,  // the two 32-bit halves of every 8-byte unit exchanged
};

// The order of a cube map's levels in the file.
enum class CubeLayout : std::uint8_t {
  kLevelsOfFaces,  // for each level, the six faces
  kFacesOfLevels,  // for each face, its levels
  kNoLevelData,    // the file holds no level data for cube maps
};

struct PlatformInfo {
  std::int32_t code;
  bool bigEndian;                // byte order of the file and of its pixel data
  bool paletteColoursBigEndian;  // byte order of the palette list's colours
  ConverterGroup converters;
  TileOrder tileOrder;
  BlockByteOrder blockByteOrder;
  CubeLayout cubeLayout;
  // Tiled formats need at least this many pixels a side; 0 for no limit.
  std::uint32_t minTiledSide;
};

inline constexpr PlatformInfo kPlatforms[] = {
    {0, false, false, ConverterGroup::kShared, TileOrder::kRowOrder, BlockByteOrder::kAsIs,
     CubeLayout::kLevelsOfFaces, 0},
    {1, true, false, ConverterGroup::kShared, TileOrder::kZOrderBlocks, BlockByteOrder::kAsIs,
     CubeLayout::kFacesOfLevels, 0},
    {2, true, false, ConverterGroup::kShared, TileOrder::kNotAvailable, BlockByteOrder::kSwap16,
     CubeLayout::kLevelsOfFaces, 128},
    {3, true, true, ConverterGroup::kPlatform3, TileOrder::kRowMajorTiles, BlockByteOrder::kAsIs,
     CubeLayout::kNoLevelData, 0},
    {4, false, false, ConverterGroup::kPlatform4, TileOrder::kNotAvailable, BlockByteOrder::kSwap32Halves,
     CubeLayout::kNoLevelData, 0},
};
static_assert(std::size(kPlatforms) == kPlatformCount);

static_assert(RowsInCodeOrder(kPlatforms), "the platform table is indexed by code");

// The properties of a platform code, or null for a code outside 0 to 4.
constexpr const PlatformInfo* GetPlatformInfo(std::int32_t platform) {
  return platform >= 0 && platform < kPlatformCount ? &kPlatforms[platform] : nullptr;
}

// Data for platforms 1, 2 and 3 is big-endian, for 0 and 4 little-endian;
// a code outside 0 to 4 counts as little-endian.
constexpr bool IsBigEndianPlatform(std::int32_t platform) {
  const PlatformInfo* info = GetPlatformInfo(platform);
  return info && info->bigEndian;
}

}  // namespace zfx
