/*
 * Holds the property table and the per-platform substitution table of the pixel formats, and the
 * lookups built on them. Both tables are indexed directly by format code, and compile-time checks
 * keep each row at its code's position. GetPixelFormatInfo bounds-checks a code, and every other
 * function goes through it, so an unknown code yields null, NONE, false or 0 instead of an
 * out-of-range read. IsFormatSupported and GetPalettePlatformFormat read one platform's column and
 * turn the S marker back into the format itself. The two size functions work in 64 bits from bits
 * per pixel or from counted half bytes.
 */
#include "zfx/PixelFormat.h"

#include <array>

#include "zfx/CodeTable.h"

namespace zfx {
namespace {

// The INDEX32 rows use the largest 32-bit value as their entry count; it is nonzero, so
// IsIndexedFormat treats them as indexed like the other index formats.
constexpr std::uint32_t kAll32 = 0xFFFFFFFFu;

// Rows name their format once: FORMAT(RGBA8) stands for the code and the
// enumerator's name.
#define FORMAT(name) TQR_PIXEL_FORMAT_##name, "TQR_PIXEL_FORMAT_" #name

// Bits per pixel are used instead of bytes so that the half-byte formats
// stay integers; the counting pass's size is in half bytes for the same reason.
constexpr PixelFormatInfo kFormats[] = {
    // format, short name, bits per pixel, block, tiled, palette entries,
    // palette class, counted half bytes
    {FORMAT(RGBA8), "RGBA8", 32, false, false, 0, 1, 8},
    {FORMAT(BGRA8), "BGRA8", 32, false, false, 0, 0, 8},
    {FORMAT(R32F), "R32F", 32, false, false, 0, 0, 8},
    {FORMAT(RGBA16F), "RGBA16F", 64, false, false, 0, 0, 16},
    {FORMAT(RGBA32F), "RGBA32F", 128, false, false, 0, 0, 32},
    {FORMAT(Z24S8), "Z24S8", 32, false, false, 0, 0, 8},
    {FORMAT(DXT1), "DXT1", 4, true, false, 0, 0, 1},
    {FORMAT(DXT3), "DXT3", 8, true, false, 0, 0, 2},
    {FORMAT(DXT5), "DXT5", 8, true, false, 0, 0, 2},
    {FORMAT(TILE_RGBA8), "TILE_RGBA8", 32, false, true, 0, 0, 8},
    {FORMAT(TILE_BGRA8), "TILE_BGRA8", 32, false, true, 0, 0, 8},
    {FORMAT(TILE_R32F), "TILE_R32F", 32, false, true, 0, 0, 8},
    {FORMAT(TILE_RGBA16F), "TILE_RGBA16F", 64, false, true, 0, 0, 16},
    {FORMAT(TILE_RGBA32F), "TILE_RGBA32F", 128, false, true, 0, 0, 32},
    {FORMAT(RGB10FA2F), "RGB10FA2F", 32, false, false, 0, 0, 8},
    {FORMAT(A8), "A8", 8, false, false, 0, 0, 2},
    {FORMAT(TILE_DXT1), "TILE_DXT1", 4, true, true, 0, 0, 1},
    {FORMAT(TILE_DXT3), "TILE_DXT3", 8, true, true, 0, 0, 2},
    {FORMAT(TILE_DXT5), "TILE_DXT5", 8, true, true, 0, 0, 2},
    {FORMAT(TILE_Z24S8), "TILE_Z24S8", 32, false, true, 0, 0, 8},
    {FORMAT(Z16), "Z16", 16, false, false, 0, 0, 4},
    {FORMAT(TILE_Z16), "TILE_Z16", 16, false, true, 0, 0, 4},
    {FORMAT(R16), "R16", 16, false, false, 0, 0, 4},
    {FORMAT(TILE_R16), "TILE_R16", 16, false, true, 0, 0, 4},
    {FORMAT(TILE_A8), "TILE_A8", 8, false, true, 0, 0, 2},
    {FORMAT(B5G6R5), "B5G6R5", 16, false, false, 0, 0, 4},
    {FORMAT(B5G5R5A1), "B5G5R5A1", 16, false, false, 0, 0, 4},
    {FORMAT(B4G4R4A4), "B4G4R4A4", 16, false, false, 0, 0, 4},
    {FORMAT(TILE_B5G6R5), "TILE_B5G6R5", 16, false, true, 0, 1, 4},
    {FORMAT(TILE_B5G5R5A1), "TILE_B5G5R5A1", 16, false, true, 0, 0, 4},
    {FORMAT(TILE_B4G4R4A4), "TILE_B4G4R4A4", 16, false, true, 0, 0, 4},
    {FORMAT(Z24FS8), "Z24FS8", 32, false, false, 0, 0, 8},
    {FORMAT(TILE_Z24FS8), "TILE_Z24FS8", 32, false, true, 0, 0, 8},
    {FORMAT(BGRX8), "BGRX8", 32, false, false, 0, 0, 8},
    {FORMAT(TILE_BGRX8), "TILE_BGRX8", 32, false, true, 0, 0, 8},
    {FORMAT(GR16), "GR16", 32, false, false, 0, 0, 8},
    {FORMAT(TILE_GR16), "TILE_GR16", 32, false, true, 0, 0, 8},
    {FORMAT(TILE_B5G5R5A3), "TILE_B5G5R5A3", 16, false, true, 0, 1, 4},
    {FORMAT(TILE_BG8), "TILE_BG8", 16, false, true, 0, 2, 4},
    {FORMAT(TILE_RA8), "TILE_RA8", 16, false, true, 0, 1, 4},
    {FORMAT(TILE_B8), "TILE_B8", 8, false, true, 0, 0, 2},
    {FORMAT(TILE_G8), "TILE_G8", 8, false, true, 0, 0, 2},
    {FORMAT(TILE_R8), "TILE_R8", 8, false, true, 0, 0, 2},
    {FORMAT(TILE_L4), "TILE_L4", 4, false, true, 0, 0, 1},
    {FORMAT(TILE_L8), "TILE_L8", 8, false, true, 0, 0, 2},
    {FORMAT(TILE_LA4), "TILE_LA4", 8, false, true, 0, 0, 2},
    {FORMAT(TILE_LA8), "TILE_LA8", 16, false, true, 0, 1, 4},
    {FORMAT(TILE_Z4), "TILE_Z4", 4, false, true, 0, 0, 1},
    {FORMAT(TILE_Z8), "TILE_Z8", 8, false, true, 0, 0, 2},
    // The stored short name of code 49 has always lacked its "I".
    {FORMAT(TILE_INDEX4), "TILE_NDEX4", 4, false, true, 16, 0, 1},
    {FORMAT(TILE_INDEX8), "TILE_INDEX8", 8, false, true, 256, 0, 2},
    {FORMAT(TILE_INDEX14X2), "TILE_INDEX14X2", 16, false, true, 16384, 0, 4},
    {FORMAT(R5G6B5), nullptr, 16, false, false, 0, 1, 4},
    {FORMAT(R5G5B5A1), nullptr, 16, false, false, 0, 1, 4},
    {FORMAT(R4G4B4A4), nullptr, 16, false, false, 0, 1, 4},
    {FORMAT(INDEX4), nullptr, 4, false, false, 16, 0, 1},
    {FORMAT(INDEX8), nullptr, 8, false, false, 256, 0, 2},
    {FORMAT(INDEX16), nullptr, 16, false, false, 65536, 0, 4},
    {FORMAT(INDEX32), nullptr, 32, false, false, kAll32, 0, 8},
    {FORMAT(TILE_R5G6B5), nullptr, 16, false, true, 0, 1, 4},
    {FORMAT(TILE_R5G5B5A1), nullptr, 16, false, true, 0, 0, 4},
    {FORMAT(TILE_R4G4B4A4), nullptr, 16, false, true, 0, 0, 4},
    {FORMAT(TILE_INDEX16), nullptr, 16, false, true, 65536, 0, 4},
    {FORMAT(TILE_INDEX32), nullptr, 32, false, true, kAll32, 0, 8},
};
#undef FORMAT
// One row per code 0 to 63, so a code added to the enum without a row stops the build here.
static_assert(std::size(kFormats) == kPixelFormatCount);

// GetPixelFormatInfo returns &kFormats[format], so the row at position i must describe code i; a
// row inserted out of order would give another format's properties.
static_assert(RowsInCodeOrder(kFormats), "the format table is indexed by code");

// Substitution tables: one row per format, the format each platform stores
// instead, then the palette colour format each platform stores instead.
// S: the platform stores the format itself; X: it has no equivalent.
constexpr std::int32_t S = -1;
// X is NONE (64), the value IsFormatSupported stores when there is no equivalent, while S is -1,
// which no format code uses, so the two markers can never be mistaken for a real substitute.
constexpr std::int32_t X = TQR_PIXEL_FORMAT_NONE;
#define F(name) TQR_PIXEL_FORMAT_##name

// One format's row: its code, then one entry per platform number for the stored pixel format and
// one for the stored palette colour format.
struct SubstitutionRow {
  // Lookups go by row position, not by this field; it is what lets the table be checked against
  // its codes.
  std::int32_t code;
  std::int32_t platform[kPlatformCount];
  std::int32_t palette[kPlatformCount];
};

// Reading a row: TILE_RGBA16F on platform 3 is stored as TILE_BGRA8, while on platform 1 its S
// keeps it; as a palette format, TILE_B5G5R5A1 on platform 3 becomes TILE_B5G6R5.
constexpr SubstitutionRow kSubstitutions[] = {
    {F(RGBA8), {F(BGRA8), S, S, F(TILE_BGRA8), S}, {X, X, X, X, S}},
    {F(BGRA8), {S, S, S, F(TILE_BGRA8), F(RGBA8)}, {X, X, X, X, F(RGBA8)}},
    {F(R32F), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(RGBA16F), {S, S, S, F(TILE_BGRA8), F(RGBA8)}, {X, X, X, X, X}},
    {F(RGBA32F), {S, S, S, F(TILE_BGRA8), F(RGBA8)}, {X, X, X, X, X}},
    {F(Z24S8), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(DXT1), {S, S, S, F(TILE_DXT1), S}, {X, X, X, X, X}},
    {F(DXT3), {S, S, S, X, S}, {X, X, X, X, X}},
    {F(DXT5), {S, S, S, X, S}, {X, X, X, X, X}},
    {F(TILE_RGBA8), {F(BGRA8), S, S, F(TILE_BGRA8), S}, {X, X, X, X, F(RGBA8)}},
    {F(TILE_BGRA8), {F(BGRA8), S, S, S, F(TILE_RGBA8)}, {X, X, X, X, F(RGBA8)}},
    {F(TILE_R32F), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_RGBA16F), {F(RGBA16F), S, S, F(TILE_BGRA8), F(TILE_RGBA8)}, {X, X, X, X, X}},
    {F(TILE_RGBA32F), {F(RGBA32F), S, S, F(TILE_BGRA8), F(TILE_RGBA8)}, {X, X, X, X, X}},
    {F(RGB10FA2F), {F(BGRA8), F(RGBA8), S, X, F(RGBA8)}, {X, X, X, X, X}},
    {F(A8), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_DXT1), {F(DXT1), S, S, S, F(DXT1)}, {X, X, X, X, X}},
    {F(TILE_DXT3), {F(DXT3), S, S, X, F(DXT3)}, {X, X, X, X, X}},
    {F(TILE_DXT5), {F(DXT5), S, S, X, F(DXT5)}, {X, X, X, X, X}},
    {F(TILE_Z24S8), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(Z16), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_Z16), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(R16), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_R16), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_A8), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(B5G6R5), {S, S, S, X, F(R5G6B5)}, {X, X, X, X, F(R5G6B5)}},
    {F(B5G5R5A1), {S, S, S, X, F(R5G5B5A1)}, {X, X, X, X, F(R5G5B5A1)}},
    {F(B4G4R4A4), {S, S, S, X, F(R4G4B4A4)}, {X, X, X, X, F(R4G4B4A4)}},
    {F(TILE_B5G6R5), {F(B5G6R5), S, S, S, F(TILE_R5G6B5)}, {X, X, X, S, F(R5G6B5)}},
    {F(TILE_B5G5R5A1), {F(B5G5R5A1), S, S, F(TILE_B5G6R5), F(TILE_R5G5B5A1)},
     {X, X, X, F(TILE_B5G6R5), F(R5G5B5A1)}},
    {F(TILE_B4G4R4A4), {F(B4G4R4A4), S, S, F(TILE_B5G6R5), F(TILE_R4G4B4A4)},
     {X, X, X, F(TILE_B5G6R5), F(R4G4B4A4)}},
    {F(Z24FS8), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_Z24FS8), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(BGRX8), {S, S, X, F(TILE_BGRX8), X}, {X, X, X, X, X}},
    {F(TILE_BGRX8), {F(BGRX8), S, X, S, X}, {X, X, X, X, X}},
    {F(GR16), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_GR16), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_B5G5R5A3), {X, X, X, S, X}, {X, X, X, S, X}},
    {F(TILE_BG8), {X, X, X, X, X}, {X, X, X, S, X}},
    {F(TILE_RA8), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_B8), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_G8), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_R8), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_L4), {X, X, X, S, X}, {X, X, X, X, X}},
    {F(TILE_L8), {X, X, X, S, X}, {X, X, X, X, X}},
    {F(TILE_LA4), {X, X, X, S, X}, {X, X, X, X, X}},
    {F(TILE_LA8), {X, X, X, S, X}, {X, X, X, X, X}},
    {F(TILE_Z4), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_Z8), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_INDEX4), {X, X, X, S, S}, {X, X, X, X, X}},
    {F(TILE_INDEX8), {X, X, X, S, S}, {X, X, X, X, X}},
    {F(TILE_INDEX14X2), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(R5G6B5), {F(B5G6R5), F(B5G6R5), X, F(TILE_B5G6R5), S}, {X, X, X, F(TILE_B5G6R5), S}},
    {F(R5G5B5A1), {F(B5G5R5A1), F(B5G5R5A1), X, F(TILE_B5G6R5), S}, {X, X, X, F(TILE_B5G6R5), S}},
    {F(R4G4B4A4), {F(B4G4R4A4), F(B4G4R4A4), X, F(TILE_B5G6R5), S}, {X, X, X, F(TILE_B5G6R5), S}},
    {F(INDEX4), {X, X, X, F(TILE_INDEX4), S}, {X, X, X, X, X}},
    {F(INDEX8), {X, X, X, F(TILE_INDEX8), S}, {X, X, X, X, X}},
    {F(INDEX16), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(INDEX32), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_R5G6B5), {F(B5G6R5), F(TILE_B5G6R5), X, F(TILE_B5G6R5), S}, {X, X, X, F(TILE_B5G6R5), F(R5G6B5)}},
    {F(TILE_R5G5B5A1), {F(B5G5R5A1), F(TILE_B5G5R5A1), X, F(TILE_B5G6R5), S},
     {X, X, X, F(TILE_B5G6R5), F(R5G5B5A1)}},
    {F(TILE_R4G4B4A4), {F(B4G4R4A4), F(TILE_B4G4R4A4), X, F(TILE_B5G6R5), S},
     {X, X, X, F(TILE_B5G6R5), F(R4G4B4A4)}},
    {F(TILE_INDEX16), {X, X, X, X, X}, {X, X, X, X, X}},
    {F(TILE_INDEX32), {X, X, X, X, X}, {X, X, X, X, X}},
};
#undef F
// As with kFormats, one row per code, so the two tables cannot drift apart in length.
static_assert(std::size(kSubstitutions) == kPixelFormatCount);

// Both lookup functions read kSubstitutions[format] by position, so order matters here as much as
// in kFormats.
static_assert(RowsInCodeOrder(kSubstitutions), "the substitution table is indexed by code");

// Only S is replaced; any other entry, including X, passes through unchanged. Resolve(S, 25) is
// 25, and Resolve(X, 25) is 64.
constexpr std::int32_t Resolve(std::int32_t entry, std::int32_t format) { return entry == S ? format : entry; }

}  // namespace

// Negative codes and 64 (NONE) both fall outside the table, so NONE has no properties and callers
// must handle null.
const PixelFormatInfo* GetPixelFormatInfo(std::int32_t format) {
  if (format < 0 || format >= kPixelFormatCount) return nullptr;
  return &kFormats[format];
}

// Indexed means a nonzero palette entry count, which holds for codes 49 to 51, 55 to 58, 62 and
// 63; an unknown code gives false.
bool IsIndexedFormat(std::int32_t format) {
  const PixelFormatInfo* info = GetPixelFormatInfo(format);
  return info && info->paletteEntries != 0;
}

// format is both input and output. On an unknown format or platform it is set to NONE and the
// result is false. For example, RGB10FA2F (14) on platform 1 becomes RGBA8 (0) and returns false,
// while on platform 2 its S keeps 14 and returns true; an X entry sets format to 64 and returns
// false.
bool IsFormatSupported(std::int32_t& format, std::int32_t platform) {
  if (!GetPixelFormatInfo(format) || !GetPlatformInfo(platform)) {
    format = TQR_PIXEL_FORMAT_NONE;
    return false;
  }
  // The entry is read and compared with the incoming code before format is overwritten; comparing
  // after the assignment would always report the format as kept.
  const std::int32_t substitute = Resolve(kSubstitutions[format].platform[platform], format);
  const bool kept = substitute == format;
  format = substitute;
  return kept;
}

// Reads the palette column instead of the pixel column. For example, platform 4 with BGRA8 gives
// RGBA8, and platform 3 with TILE_B5G6R5 has S, so it gives 28 unchanged. An unknown code or
// platform gives NONE.
std::int32_t GetPalettePlatformFormat(std::int32_t platform, std::int32_t paletteFormat) {
  if (!GetPixelFormatInfo(paletteFormat) || !GetPlatformInfo(platform)) return TQR_PIXEL_FORMAT_NONE;
  return Resolve(kSubstitutions[paletteFormat].palette[platform], paletteFormat);
}

// Widened to 64 bits before multiplying so that large sides cannot overflow. A block format raises
// each side below 4 to 4, so DXT1 at 2 x 2 gives 4 x 4 x 4 / 8 = 8 bytes, one block. A non-block
// half-byte format truncates: TILE_L4 at 3 x 1 gives 12 / 8 = 1 byte.
std::uint64_t GetEncodedSize(std::uint32_t width, std::uint32_t height, std::int32_t format) {
  const PixelFormatInfo* info = GetPixelFormatInfo(format);
  if (!info) return 0;
  std::uint64_t w = width, h = height;
  if (info->block) {
    if (w < 4) w = 4;
    if (h < 4) h = 4;
  }
  return w * h * info->bitsPerPixel / 8;
}

// There is no block rounding here. DXT1 at 2 x 2 counts 4 x 1 / 2 = 2 bytes where GetEncodedSize
// gives 8, and TILE_L4 at 3 x 1 counts 3 / 2 = 1.
std::uint64_t GetCountedSize(std::int32_t format, std::uint32_t width, std::uint32_t height) {
  const PixelFormatInfo* info = GetPixelFormatInfo(format);
  if (!info) return 0;
  return std::uint64_t{width} * height * info->countedHalfBytes / 2;
}

}  // namespace zfx
