// The structures of a G1T texture file as they lie on disk. Multi-byte fields
// are in the file's own byte order and are read and written field by field
// through the binary streams, never by casting file bytes onto these structs;
// the structs fix the field order and the sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zfx {

// Four characters held as one 32-bit value: a little-endian file stores
// "G1TG" as the bytes "GT1G", a big-endian one as "G1TG".
constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return (std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16) |
         (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d));
}
inline constexpr std::uint32_t kG1TSignature = FourCC('G', '1', 'T', 'G');
inline constexpr std::uint32_t kG1TVersion0060 = FourCC('0', '0', '6', '0');
inline constexpr std::uint32_t kG1TPaletteSignature = FourCC('G', '1', 'T', 'L');
inline constexpr std::uint32_t kG1TPaletteVersion = FourCC('0', '0', '0', '0');

// File header. platform is present when headerSize > 20, extraDataSize when
// the version is "0050" or later and headerSize > 24; one attribute word per
// texture fills the rest of the header.
struct G1TFileHeader {
  std::uint32_t signature;
  std::uint32_t version;
  std::uint32_t fileSize;
  std::uint32_t headerSize;
  std::uint32_t textureCount;
  std::int32_t platform;
  std::uint32_t extraDataSize;
};
static_assert(sizeof(G1TFileHeader) == 28);
inline constexpr std::uint32_t kG1THeaderSizeNoPlatform = 20;
inline constexpr std::uint32_t kG1THeaderSizeNoExtra = 24;
inline constexpr std::uint32_t kG1THeaderSizeFull = 28;
// The platform of a header too short to name one, by the file's byte order.
inline constexpr std::int32_t kG1TShortHeaderPlatformLittleEndian = 0;
inline constexpr std::int32_t kG1TShortHeaderPlatformBigEndian = 1;

// Texture header, 8 bytes. In a big-endian file the two nibbles of every
// byte except the format byte are exchanged; the fields here hold the bytes
// as a little-endian file stores them.
struct G1TTextureHeader {
  std::uint8_t mipsAndKind;   // high nibble: mip count; low: 0 plain, 1 cube map
  std::uint8_t format;        // pixel format code
  std::uint8_t sizeLog2;      // low nibble: log2 width; high: log2 height
  std::uint8_t extraCount;    // high nibble: extra records of this texture
  std::uint8_t flags[3];      // carried through unchanged
  std::uint8_t extendedFlag;  // high nibble 1: the extended header follows

  constexpr std::uint32_t MipCount() const { return mipsAndKind >> 4; }
  constexpr bool IsCubeMap() const { return (mipsAndKind & 0x0F) == 1; }
  constexpr std::uint32_t Log2Width() const { return sizeLog2 & 0x0Fu; }
  constexpr std::uint32_t Log2Height() const { return sizeLog2 >> 4; }
  constexpr std::uint32_t ExtraRecordCount() const { return extraCount >> 4; }
  constexpr bool HasExtendedHeader() const { return (extendedFlag >> 4) == 1; }

  // The setters keep the other nibble of their byte; counts above 15 are
  // cut to what a nibble holds.
  constexpr void SetMipCount(std::uint32_t mips) { mipsAndKind = HighNibble(mips, mipsAndKind); }
  constexpr void SetLog2Size(std::uint32_t log2Width, std::uint32_t log2Height) {
    sizeLog2 = std::uint8_t((log2Width & 0x0F) | ((log2Height & 0x0F) << 4));
  }
  constexpr void SetExtraRecordCount(std::uint32_t count) { extraCount = HighNibble(count, extraCount); }
  constexpr void SetExtendedHeader(bool on) { extendedFlag = HighNibble(on ? 1 : 0, extendedFlag); }
  constexpr void SetCubeMap(bool cube) { mipsAndKind = std::uint8_t((mipsAndKind & 0xF0) | (cube ? 1 : 0)); }

 private:
  static constexpr std::uint8_t HighNibble(std::uint32_t value, std::uint8_t keepLow) {
    return std::uint8_t(((value > 15 ? 15 : value) << 4) | (keepLow & 0x0F));
  }
};
static_assert(sizeof(G1TTextureHeader) == 8);
inline constexpr std::size_t kG1TTextureHeaderSize = 8;

// The header of a new texture, whose format is set later.
inline constexpr G1TTextureHeader kG1TNewTextureHeader = {0x13, 64, 0, 0, {0, 0x10, 0x21}, 0};

// A header byte as the file's byte order stores it; the exchange of the
// nibbles is its own inverse.
constexpr std::uint8_t TextureHeaderByte(std::uint8_t b, bool bigEndian) {
  return bigEndian ? std::uint8_t((b << 4) | (b >> 4)) : b;
}

// The header from its stored bytes, and back.
constexpr G1TTextureHeader DecodeTextureHeader(const std::uint8_t (&bytes)[kG1TTextureHeaderSize],
                                               bool bigEndian) {
  auto field = [bigEndian](std::uint8_t b) { return TextureHeaderByte(b, bigEndian); };
  return {field(bytes[0]), bytes[1], field(bytes[2]), field(bytes[3]),
          {field(bytes[4]), field(bytes[5]), field(bytes[6])}, field(bytes[7])};
}
constexpr void EncodeTextureHeader(const G1TTextureHeader& h, bool bigEndian,
                                   std::uint8_t (&bytes)[kG1TTextureHeaderSize]) {
  bytes[0] = TextureHeaderByte(h.mipsAndKind, bigEndian);
  bytes[1] = h.format;
  bytes[2] = TextureHeaderByte(h.sizeLog2, bigEndian);
  bytes[3] = TextureHeaderByte(h.extraCount, bigEndian);
  for (int i = 0; i < 3; ++i) bytes[4 + i] = TextureHeaderByte(h.flags[i], bigEndian);
  bytes[7] = TextureHeaderByte(h.extendedFlag, bigEndian);
}

// Extended texture header, 12 bytes. The bit-field word holds fields of 4,
// 20 and 8 bits from the least significant; the 8-bit field is the colour-
// space flag (1 sRGB, 0 linear).
struct G1TExtendedHeader {
  std::uint32_t size;  // 12
  float value;
  std::uint32_t bits;
};
static_assert(sizeof(G1TExtendedHeader) == 12);
inline constexpr std::uint32_t kG1TExtendedHeaderSize = 12;

// Palette list ("G1TL") header, 16 bytes, then one G1TPaletteEntry per
// palette, then the palettes' colours.
struct G1TPaletteListHeader {
  std::uint32_t signature;
  std::uint32_t version;
  std::uint32_t headerSize;  // 16
  std::uint16_t paletteCount;
  std::uint16_t platform;    // 1 to 3 make the list big-endian
};
static_assert(sizeof(G1TPaletteListHeader) == 16);

struct G1TPaletteEntry {
  std::uint8_t colourBits;  // the palette has 1 << colourBits colours
  std::uint8_t colourFormat;
};
static_assert(sizeof(G1TPaletteEntry) == 2);

// One extra record: tag, value count, one more byte, then count 32-bit
// values. Tag 0 keeps the writer off the colour-space flag, tag 3 marks a
// normal map, tag 5 links a texture to palettes of the palette list.
struct CG1TExtraRecord {
  std::uint16_t tag = 0;
  std::uint8_t count = 0;
  std::uint8_t reserved = 0;
  std::vector<std::uint32_t> values;
};
inline constexpr std::uint16_t kExtraTagKeepColourSpace = 0;
inline constexpr std::uint16_t kExtraTagNormalMap = 3;
inline constexpr std::uint16_t kExtraTagPalette = 5;

}  // namespace zfx
