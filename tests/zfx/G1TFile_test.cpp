/*
 * Tests of the G1T texture file class: pictures are built as RGBA bytes, encoded through the same
 * call order the editor uses, written in two passes, and read back or checked field by field. Each
 * write first runs against a size-counting writer, then into a buffer of exactly that size, and
 * both passes must report the same byte count. A read returns the bytes it took, or 0 on failure.
 * Several tests share a file built by hand, with records, an extended header and a cube map, to
 * check that reading and writing again keeps every byte in either byte order.
 */
#include "zfx/G1TFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zfx/BinaryStream.h"
#include "zfx/Image.h"
#include "zfx/Messages.h"
#include "zfx/PixelFormat.h"

namespace zfx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes w × h × 4 bytes that differ between neighbouring channels and pixels, so channel swaps and
// misplaced pixels show up. For example, byte 0 is 5, byte 1 is 37 + 5 = 42, and byte 4 is 148 +
// 11 + 5 = 164.
Bytes Pattern(std::uint32_t w, std::uint32_t h) {
  // size_t{w} makes the multiplication happen in size_t rather than 32 bits.
  Bytes p(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = std::uint8_t(i * 37 + (i >> 2) * 11 + 5);
  return p;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions that
// return void.
CImage MakeImage(std::uint32_t w, std::uint32_t h, const Bytes& rgba) {
  CImage image;
  EXPECT_TRUE(image.Create(w, h, kImageDirect));
  EXPECT_TRUE(image.ImportBytes(rgba, kChannelAll));
  return image;
}

// The first pass only counts bytes. A size of 0 means the write failed, and the second pass must
// produce exactly as many bytes as the first.
Bytes WriteFile(CG1TFileImpl& file) {
  CBinaryWriterForUpdateSize counter;
  const std::uint32_t size = file.Write(counter);
  EXPECT_GT(size, 0u);
  Bytes out(size);
  CBinaryWriterToMemory writer(out.data(), size);
  EXPECT_EQ(file.Write(writer), size);
  return out;
}

// The editor's sequence for a new face, with a chosen platform and format.
Bytes EncodeFace(const CImage& image, std::int32_t platform, std::int32_t format, CG1TFileImpl* keep = nullptr) {
  // When `keep` is given, the caller can look at the file afterwards, for example at the codes it
  // reported or at the format Validate chose. Otherwise a local file is used and then discarded.
  CG1TFileImpl local;
  CG1TFileImpl& file = keep ? *keep : local;
  EXPECT_TRUE(file.SetPlatform(platform));
  EXPECT_TRUE(file.SetPixelFormat(format));
  EXPECT_TRUE(file.AddTexture());
  EXPECT_TRUE(file.SetImage(file.GetTexture(0), image));
  EXPECT_TRUE(file.GetTexture(0).SetFormats(format, TQR_PIXEL_FORMAT_NONE));
  // Validate can change the texture's format. On platform 0, RGBA8 comes out as BGRA8, so the
  // bytes written follow the repaired format.
  EXPECT_TRUE(file.Validate());
  return WriteFile(file);
}

// Returns the bytes the read consumed; 0 means the file was refused.
std::uint32_t ReadFile(CG1TFileImpl& file, const Bytes& data) {
  CBinaryReaderFromMemory reader(data.data(), std::uint32_t(data.size()));
  return file.Read(reader);
}

// Requires the whole buffer to be consumed and exactly one texture. It returns the first surface's
// pixels as RGBA bytes for comparison with the Pattern input.
Bytes DecodeFace(const Bytes& data) {
  CG1TFileImpl file;
  EXPECT_EQ(ReadFile(file, data), data.size());
  EXPECT_EQ(file.GetTextureCount(), 1u);
  CImage image;
  EXPECT_TRUE(file.GetImage(file.GetTexture(0), image));
  Bytes out;
  EXPECT_TRUE(image.ExportBytes(out, kChannelAll));
  return out;
}

// The top byte is cast before the shift by 24. Otherwise it would be promoted to int, and a byte
// of 128 or more would overflow a signed shift.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
// Same reason as Le32: the byte shifted by 24 is widened to uint32 first.
std::uint32_t Be32(const Bytes& b, std::size_t at) {
  return (std::uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}
// Overwrites four bytes in place, lowest byte first. The caller must make sure at + 4 does not run
// past the end.
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

TEST(G1TWrite, NewLargeFaceForPlatform0) {
  const Bytes rgba = Pattern(256, 256);
  CG1TFileImpl file;
  const Bytes data = EncodeFace(MakeImage(256, 256, rgba), 0, TQR_PIXEL_FORMAT_RGBA8, &file);
  // RGBA8 is not kept by platform 0: reported, and stored as BGRA8.
  EXPECT_EQ(file.GetReportedCodes(), std::vector<std::int32_t>{MSG_UNSUPPORTED_ON_PLATFORM});
  EXPECT_EQ(file.GetTexture(0).GetPixelFormat(), TQR_PIXEL_FORMAT_BGRA8);

  // 262188 = 44 + 256 × 256 × 4: a 32-byte file header, one 4-byte offset, an 8-byte texture
  // header, then the BGRA8 pixels.
  ASSERT_EQ(data.size(), 262188u);
  EXPECT_EQ(std::string(data.begin(), data.begin() + 8), "GT1G0600");
  EXPECT_EQ(Le32(data, 8), 262188u);   // file size
  EXPECT_EQ(Le32(data, 12), 32u);      // header size
  EXPECT_EQ(Le32(data, 16), 1u);       // texture count
  EXPECT_EQ(Le32(data, 20), 0u);       // platform
  EXPECT_EQ(Le32(data, 24), 0u);       // extra data size
  // The offset counts from the end of the header. 4 × 1 + 0 puts the texture right after the
  // offset table, at byte 36.
  EXPECT_EQ(Le32(data, 32), 4u);       // offset: 4 x count + extra data size
  const Bytes header(data.begin() + 36, data.begin() + 44);
  EXPECT_EQ(header, (Bytes{0x10, 0x01, 0x88, 0x00, 0x00, 0x10, 0x21, 0x00}));
  // Pixel 0 as B, G, R, A.
  EXPECT_EQ((Bytes(data.begin() + 44, data.begin() + 48)), (Bytes{rgba[2], rgba[1], rgba[0], rgba[3]}));

  // BGRA8 holds the same bytes reordered, so decoding gives back the input exactly.
  EXPECT_EQ(DecodeFace(data), rgba);
}

// A writer one byte short must make the whole write fail with 0, not produce a truncated file.
TEST(G1TWrite, WriterTooSmallFailsWithZero) {
  CG1TFileImpl file;
  const Bytes data = EncodeFace(MakeImage(4, 4, Pattern(4, 4)), 0, TQR_PIXEL_FORMAT_BGRA8, &file);
  Bytes small(data.size() - 1);
  CBinaryWriterToMemory writer(small.data(), std::uint32_t(small.size()));
  EXPECT_EQ(file.Write(writer), 0u);
  // Reading and writing again without changes gives the same bytes.
  CG1TFileImpl again;
  // Reading then writing again must give the same bytes: the read keeps every field the writer
  // needs.
  ASSERT_EQ(ReadFile(again, data), data.size());
  EXPECT_EQ(WriteFile(again), data);
}

// Platform 1 writes every field big-endian. The signature and version keep their bytes but
// reversed within each 4-byte group, compared with platform 0.
TEST(G1TWrite, BigEndianLayoutForPlatform1) {
  const Bytes rgba = Pattern(8, 4);
  const Bytes data = EncodeFace(MakeImage(8, 4, rgba), 1, TQR_PIXEL_FORMAT_RGBA8);
  // 44 bytes of headers plus 8 × 4 pixels of 4 bytes each.
  ASSERT_EQ(data.size(), 44u + 8 * 4 * 4);
  EXPECT_EQ(std::string(data.begin(), data.begin() + 8), "G1TG0060");
  EXPECT_EQ(Be32(data, 8), data.size());
  EXPECT_EQ(Be32(data, 12), 32u);
  EXPECT_EQ(Be32(data, 16), 1u);
  EXPECT_EQ(Be32(data, 20), 1u);
  EXPECT_EQ(Be32(data, 32), 4u);
  // Header nibbles exchanged except the format byte: 0x10 0x00 0x23 becomes 0x01 0x00 0x32.
  const Bytes header(data.begin() + 36, data.begin() + 44);
  EXPECT_EQ(header, (Bytes{0x01, 0x00, 0x32, 0x00, 0x00, 0x01, 0x12, 0x00}));
  // RGBA8 big-endian is A, B, G, R.
  EXPECT_EQ((Bytes(data.begin() + 44, data.begin() + 48)), (Bytes{rgba[3], rgba[2], rgba[1], rgba[0]}));
  // The big-endian byte order is undone on read, so the RGBA input comes back unchanged.
  EXPECT_EQ(DecodeFace(data), rgba);
}

// `exact` marks formats expected to decode to the input bytes. The other formats are only checked
// for stability.
struct PlatformFormat {
  std::int32_t platform;
  std::int32_t format;
  bool exact;
};

// Each case is a format the platform keeps: the test expects Validate to leave it unchanged and
// the file size to be the headers plus the format's encoded size.
TEST(G1TRoundTrip, FormatsOfEveryPlatformGroup) {
  const PlatformFormat cases[] = {
      {0, TQR_PIXEL_FORMAT_BGRA8, true},        {0, TQR_PIXEL_FORMAT_RGBA32F, true},
      {0, TQR_PIXEL_FORMAT_RGBA16F, false},     {0, TQR_PIXEL_FORMAT_DXT1, false},
      {0, TQR_PIXEL_FORMAT_B4G4R4A4, false},    {1, TQR_PIXEL_FORMAT_TILE_BGRA8, true},
      {1, TQR_PIXEL_FORMAT_TILE_DXT5, false},   {1, TQR_PIXEL_FORMAT_TILE_B5G5R5A1, false},
      {2, TQR_PIXEL_FORMAT_DXT5, false},        {2, TQR_PIXEL_FORMAT_RGB10FA2F, false},
      {3, TQR_PIXEL_FORMAT_TILE_BGRA8, true},   {3, TQR_PIXEL_FORMAT_TILE_DXT1, false},
      {3, TQR_PIXEL_FORMAT_TILE_B5G6R5, false}, {3, TQR_PIXEL_FORMAT_TILE_LA8, false},
      {4, TQR_PIXEL_FORMAT_RGBA8, true},        {4, TQR_PIXEL_FORMAT_DXT3, false},
      {4, TQR_PIXEL_FORMAT_R4G4B4A4, false},
  };
  const Bytes rgba = Pattern(16, 16);
  for (const PlatformFormat& c : cases) {
    // Names the format and platform in any failure, since the loop shares one test.
    SCOPED_TRACE(testing::Message() << GetPixelFormatInfo(c.format)->name << " on " << c.platform);
    CG1TFileImpl file;
    const Bytes data = EncodeFace(MakeImage(16, 16, rgba), c.platform, c.format, &file);
    EXPECT_EQ(file.GetTexture(0).GetPixelFormat(), c.format);
    ASSERT_EQ(data.size(), 44u + GetEncodedSize(16, 16, c.format));
    const Bytes decoded = DecodeFace(data);
    ASSERT_EQ(decoded.size(), rgba.size());
    if (c.exact) {
      EXPECT_EQ(decoded, rgba);
    } else {
      // Lossy formats: a second pass through the file changes nothing more
      // than the first, and the picture is not blank.
      EXPECT_NE(decoded, Bytes(rgba.size(), 0));
      CG1TFileImpl reread;
      ASSERT_EQ(ReadFile(reread, data), data.size());
      EXPECT_EQ(WriteFile(reread), data);
    }
  }
}

// A 20-byte header has no platform field. The test expects the platform to come from the byte
// order the file was read in: little-endian gives 0 and big-endian gives 1.
TEST(G1TRead, ShortHeaderGivesThePlatformByByteOrder) {
  for (bool be : {false, true}) {
    // A 20-byte header, one 1 x 1 BGRA8 texture.
    Bytes f;
    auto put32 = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) f.push_back(std::uint8_t(be ? v >> (24 - 8 * i) : v >> (8 * i)));
    };
    put32(kG1TSignature);
    put32(FourCC('0', '0', '5', '0'));
    // 20-byte header + one 4-byte offset + 8-byte texture header + one 4-byte pixel.
    put32(20 + 4 + 8 + 4);
    put32(20);
    put32(1);
    // The offset is relative to the end of the 20-byte header, so the texture starts at byte 24.
    put32(4);
    f.insert(f.end(), {0x10, 0x01, 0x00, 0x00, 0x00, 0x10, 0x21, 0x00});
    if (be) {
      // Exchanges the nibbles of every texture header byte except byte 1, the format byte, as a
      // big-endian writer does (see the big-endian write test).
      for (int i : {0, 2, 3, 4, 5, 6, 7}) f[24 + i] = std::uint8_t((f[24 + i] << 4) | (f[24 + i] >> 4));
      // The one BGRA8 pixel reversed for big-endian, matching the A, B, G, R order checked for
      // platform 1.
      f.insert(f.end(), {40, 30, 20, 10});
    } else {
      f.insert(f.end(), {10, 20, 30, 40});
    }
    CG1TFileImpl file;
    ASSERT_EQ(ReadFile(file, f), f.size()) << be;
    EXPECT_EQ(file.GetPlatform(), be ? 1 : 0);
    EXPECT_EQ(file.GetVersion(), "0050");
    EXPECT_EQ(file.GetHeaderSize(), 20u);
    CImage image;
    ASSERT_TRUE(file.GetImage(file.GetTexture(0), image));
    Bytes out;
    ASSERT_TRUE(image.ExportBytes(out, kChannelAll));
    // Stored B = 10, G = 20, R = 30, A = 40 decode as R, G, B, A = 30, 20, 10, 40 in both byte
    // orders.
    EXPECT_EQ(out, (Bytes{30, 20, 10, 40}));
  }
}

// A file made by hand: two textures, the first with an extended header and
// two extra records, the second a 1 x 1 cube map; little-endian, platform 0.
Bytes HandMadeFile() {
  // Space for the 36-byte file header. It is filled in at the end, once the sizes and offsets are
  // known.
  Bytes f(28 + 8, 0);
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f.push_back(std::uint8_t(v >> (8 * i)));
  };
  // One record header of 4 bytes with one 4-byte value, plus one with two values: 8 + 12 = 20
  // bytes of extra data.
  const std::uint32_t extra = (4 + 4) + (4 + 8);
  f.resize(36);
  // Two texture offsets at bytes 36 and 40. They are filled in once the textures' positions are
  // known.
  put32(0);  // offsets, patched below
  put32(0);
  // Extra records: tag 3 with one value, tag 9 with two.
  f.insert(f.end(), {3, 0, 1, 0});
  put32(1);
  f.insert(f.end(), {9, 0, 2, 0x7E});
  put32(0xAABBCCDD);
  put32(0x11223344);
  // The first texture starts at 36 + 8 + 20 = 64. The malformed-file patches at 44 + 20 rely on
  // this position.
  const std::size_t first = f.size();
  f.insert(f.end(), {0x10, 0x01, 0x11, 0x20, 0x01, 0x02, 0x03, 0x15});  // 2 x 2, 2 records, extended
  // The extended header's size word, 12, followed by the float and the bit-field word.
  put32(12);
  put32(0x3F800000);  // 1.0
  put32(0x01ABCDE5);  // colour-space flag 1 and lower bits carried through
  // 2 × 2 BGRA8 pixels with bytes 0, 10, …, 150. The big-endian test decodes these values.
  for (int i = 0; i < 16; ++i) f.push_back(std::uint8_t(i * 10));
  // 64 + 8 + 12 + 16 = 100.
  const std::size_t second = f.size();
  f.insert(f.end(), {0x11, 0x01, 0x00, 0x00, 0x00, 0x10, 0x21, 0x00});  // 1 x 1 cube map
  // Six 1 × 1 faces, each with its face number in the first byte, so the test can tell the
  // surfaces apart.
  for (int face = 0; face < 6; ++face) f.insert(f.end(), {std::uint8_t(face), 1, 2, 255});
  std::memcpy(f.data(), "GT1G0600", 8);
  // 100 + 8 + 24 = 132 bytes.
  PutLe32(f, 8, std::uint32_t(f.size()));
  PutLe32(f, 12, 36);
  PutLe32(f, 16, 2);
  PutLe32(f, 20, 0);
  PutLe32(f, 24, extra);
  PutLe32(f, 28, 0);  // attribute words
  PutLe32(f, 32, 2);
  // Offsets are relative to the 36-byte header: 64 − 36 = 28 = 4 × 2 + 20, which is the value the
  // test checks.
  PutLe32(f, 36, std::uint32_t(first - 36));
  PutLe32(f, 40, std::uint32_t(second - 36));
  return f;
}

TEST(G1TRead, RecordsExtendedHeadersAndCubeMaps) {
  const Bytes f = HandMadeFile();
  CG1TFileImpl file;
  ASSERT_EQ(ReadFile(file, f), f.size());
  ASSERT_EQ(file.GetTextureCount(), 2u);
  EXPECT_EQ(file.GetExtraDataSize(), 20u);
  EXPECT_EQ(file.GetAttributeWords(), (std::vector<std::uint32_t>{0, 2}));
  // The first offset skips the two offset words and the 20 bytes of extra data.
  EXPECT_EQ(file.GetOffsets()[0], 4u * 2 + 20);

  const CG1TTexture& t0 = file.GetTexture(0);
  ASSERT_TRUE(t0.HasExtendedHeader());
  EXPECT_EQ(t0.GetExtendedHeader().value, 1.0f);
  // The flag comes from the top byte of the bit-field word 0x01ABCDE5.
  EXPECT_EQ(t0.GetColorSpaceFlag(), 1u);
  ASSERT_EQ(t0.GetExtraRecords().size(), 2u);
  EXPECT_EQ(t0.GetExtraRecords()[1].tag, 9);
  EXPECT_EQ(t0.GetExtraRecords()[1].reserved, 0x7E);
  EXPECT_EQ(t0.GetExtraRecords()[1].values, (std::vector<std::uint32_t>{0xAABBCCDD, 0x11223344}));

  const CG1TTexture& t1 = file.GetTexture(1);
  EXPECT_TRUE(t1.IsCubeMap());
  ASSERT_EQ(t1.GetSurfaces().size(), 6u);
  // Face 5's stored bytes start with its face number, so this shows the faces are kept in file
  // order.
  EXPECT_EQ(t1.GetSurfaces()[5].levels[0].stored, (Bytes{5, 1, 2, 255}));
  EXPECT_EQ(t1.GetSurfaces()[1].attribute, 2u);
  CImage image;
  ASSERT_TRUE(file.GetImage(t1, image));
  Bytes out;
  ASSERT_TRUE(image.ExportBytes(out, kChannelAll));
  // For a cube map, GetImage gives face 0. Its stored B, G, R, A = 0, 1, 2, 255 becomes R, G, B, A
  // = 2, 1, 0, 255.
  EXPECT_EQ(out, (Bytes{2, 1, 0, 255}));

  // Written again without changes: every byte, records included, survives.
  EXPECT_EQ(WriteFile(file), f);
}

// The same file written for platform 1: every 32-bit field, the records and
// the extended header's bit-field word (fields of 4, 20 and 8 bits, laid out
// from the most significant bit) in big-endian form.
TEST(G1TWrite, BigEndianRecordsAndBitFieldWord) {
  CG1TFileImpl file;
  ASSERT_EQ(ReadFile(file, HandMadeFile()), HandMadeFile().size());
  // Changing only the platform must turn the whole file big-endian and keep its size.
  ASSERT_TRUE(file.SetPlatform(1));
  const Bytes be = WriteFile(file);
  ASSERT_EQ(be.size(), HandMadeFile().size());
  EXPECT_EQ(std::string(be.begin(), be.begin() + 8), "G1TG0060");
  EXPECT_EQ(Be32(be, 24), 20u);
  // The first record: its 16-bit tag 3, count 1 and reserved 0, then the value 1 as a big-endian
  // word.
  EXPECT_EQ((Bytes(be.begin() + 44, be.begin() + 52)), (Bytes{0, 3, 1, 0, 0, 0, 0, 1}));
  // The first texture header with each byte's nibbles exchanged, except byte 1.
  EXPECT_EQ((Bytes(be.begin() + 64, be.begin() + 72)), (Bytes{0x01, 0x01, 0x11, 0x02, 0x10, 0x20, 0x30, 0x51}));
  EXPECT_EQ(Be32(be, 72), 12u);
  EXPECT_EQ(Be32(be, 76), 0x3F800000u);
  // The fields of 0x01ABCDE5 are 5 in the low 4 bits, 0xABCDE in the middle 20 and 0x01 in the top
  // 8. In big-endian form their order is reversed, giving 0x5ABCDE01.
  EXPECT_EQ(Be32(be, 80), 0x5ABCDE01u);
  // Read back, it is the same texture.
  CG1TFileImpl back;
  ASSERT_EQ(ReadFile(back, be), be.size());
  EXPECT_EQ(back.GetPlatform(), 1);
  // On read, the bit-field word comes back in its little-endian form, so the value held in memory
  // does not depend on the platform.
  EXPECT_EQ(back.GetTexture(0).GetExtendedHeader().bits, 0x01ABCDE5u);
  EXPECT_EQ(back.GetTexture(0).GetExtraRecords()[1].values, (std::vector<std::uint32_t>{0xAABBCCDD, 0x11223344}));
  CImage image;
  ASSERT_TRUE(back.GetImage(back.GetTexture(0), image));
  Bytes out;
  ASSERT_TRUE(image.ExportBytes(out, kChannelAll));
  // The first pixel is stored as 0, 10, 20, 30 (B, G, R, A) and decodes to R, G, B, A = 20, 10, 0,
  // 30. The other three pixels follow the same pattern.
  EXPECT_EQ(out, (Bytes{20, 10, 0, 30, 60, 50, 40, 70, 100, 90, 80, 110, 140, 130, 120, 150}));
}

// A texture index that does not exist gives one shared placeholder. It is not initialized, counts
// as fixed, refuses format and image changes, and is the same object for index 0 and index 7.
TEST(G1TRead, PlaceholderForMissingTextures) {
  CG1TFileImpl file;
  CG1TTexture& missing = file.GetTexture(0);
  EXPECT_FALSE(missing.IsInitialized());
  EXPECT_TRUE(missing.IsFixed());
  EXPECT_FALSE(missing.SetPixelFormat(0));
  CImage image;
  EXPECT_FALSE(file.GetImage(missing, image));
  EXPECT_FALSE(file.SetImage(missing, MakeImage(4, 4, Pattern(4, 4))));
  EXPECT_EQ(&file.GetTexture(7), &missing);
}

// Every prefix of a valid file, and files whose header fields claim more than
// they hold, fail with 0 and leave no texture behind.
TEST(G1TRead, MalformedFilesFailCleanly) {
  // Every length short of the full file must be refused, from the empty buffer up to one byte
  // short.
  const Bytes good = HandMadeFile();
  for (std::size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(n));
    CG1TFileImpl file;
    EXPECT_EQ(ReadFile(file, cut), 0u) << n;
    EXPECT_EQ(file.GetTextureCount(), 0u) << n;
    // The same prefix with its file size field claiming only what is there.
    if (n >= 12) {
      PutLe32(cut, 8, std::uint32_t(n));
      EXPECT_EQ(ReadFile(file, cut), 0u) << n;
    }
  }

  // Each patch overwrites bytes of the hand-made file. Offset 64 (44 + 20) is the first texture
  // header and 72 is its extended header size, following the layout in HandMadeFile.
  struct Patch {
    const char* what;
    std::size_t at;
    std::vector<std::uint8_t> bytes;
  } patches[] = {
      {"signature", 0, {'G', 'T', '1', 'X'}},
      {"version not decimal", 4, {'0', '6', 'x', '0'}},
      {"file size beyond the buffer", 8, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"header size beyond the file", 12, {0x00, 0x10, 0x00, 0x00}},
      {"header size below 20", 12, {19, 0, 0, 0}},
      {"texture count of 4 billion", 16, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"texture count one too many", 16, {3, 0, 0, 0}},
      {"extra data size beyond the file", 24, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"extra data too short for the records", 24, {8, 0, 0, 0}},
      {"size nibbles of 15", 44 + 20 + 2, {0xFF}},
      {"mip count beyond the size", 44 + 20, {0x30}},
      {"record count beyond the extra data", 44 + 20 + 3, {0xF0}},
      {"extended header size beyond the file", 44 + 20 + 8, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"extended header size below 12", 44 + 20 + 8, {4, 0, 0, 0}},
      {"record value count beyond the extra data", 44 + 2, {0xFF}},
      {"cube map instead of plain", 44 + 20, {0x11}},
  };
  for (const Patch& p : patches) {
    Bytes bad = good;
    std::copy(p.bytes.begin(), p.bytes.end(), bad.begin() + std::ptrdiff_t(p.at));
    CG1TFileImpl file;
    EXPECT_EQ(ReadFile(file, bad), 0u) << p.what;
    // A refused file must also leave no textures behind from a partial read.
    EXPECT_EQ(file.GetTextureCount(), 0u) << p.what;
  }
}

// The file starts at byte 7 of a larger buffer. Read starts at the reader's current position. The
// test expects the reader to be left little-endian after a big-endian file and to end just past
// the file.
TEST(G1TRead, ReaderOriginAndByteOrderAreThoseOfTheCaller) {
  const Bytes face = EncodeFace(MakeImage(4, 4, Pattern(4, 4)), 1, TQR_PIXEL_FORMAT_BGRA8);
  Bytes buffer(7, 0xEE);
  buffer.insert(buffer.end(), face.begin(), face.end());
  CBinaryReaderFromMemory reader(buffer.data(), std::uint32_t(buffer.size()));
  reader.SetPosition(7);
  CG1TFileImpl file;
  EXPECT_EQ(file.Read(reader), face.size());
  EXPECT_FALSE(reader.IsBigEndian());
  EXPECT_EQ(reader.GetPosition(), buffer.size());
}

// Non-capturing lambdas convert to this function pointer, so each case can build its own file
// state.
struct ValidateCase {
  const char* what;
  void (*setup)(CG1TFileImpl&);
  bool result;
  std::vector<std::int32_t> codes;
};

// Return values are ignored on purpose, so cases can set up files that Validate must then refuse.
// The image is blank, side × side.
void AddFace(CG1TFileImpl& f, std::int32_t platform, std::int32_t format, std::uint32_t side) {
  f.SetPlatform(platform);
  f.AddTexture();
  CImage image;
  image.Create(side, side, kImageDirect);
  f.SetImage(f.GetTexture(0), image);
  f.GetTexture(0).SetFormats(format, TQR_PIXEL_FORMAT_NONE);
}

// Each case gives the expected Validate result and the exact list of codes it reports, in order. A
// case can pass with a code, when Validate repairs or reports but accepts the file.
TEST(G1TValidate, Codes) {
  const ValidateCase cases[] = {
      {"no textures", [](CG1TFileImpl& f) { f.SetPlatform(0); }, false, {MSG_NO_TEXTURES}},
      {"file platform not set", [](CG1TFileImpl& f) { f.AddTexture(); }, false, {MSG_INVALID_HEADER_PLATFORM}},
      {"texture on another platform",
       [](CG1TFileImpl& f) {
         AddFace(f, 0, TQR_PIXEL_FORMAT_BGRA8, 4);
         f.GetTexture(0).SetPlatform(1);
       },
       false, {MSG_PLATFORM_MISMATCH}},
      {"texture without faces",
       [](CG1TFileImpl& f) {
         f.SetPlatform(0);
         f.AddTexture();
       },
       false, {MSG_NO_TEXTURES}},
      {"fixed texture",
       [](CG1TFileImpl& f) {
         AddFace(f, 0, TQR_PIXEL_FORMAT_BGRA8, 4);
         f.GetTexture(0).SetFixed(true);
       },
       false, {MSG_FIXED_TYPE}},
      {"format 64",
       [](CG1TFileImpl& f) { AddFace(f, 0, TQR_PIXEL_FORMAT_NONE, 4); }, false, {MSG_INVALID_PIXEL_FORMAT}},
      {"small TILE_DXT1 on platform 2",
       [](CG1TFileImpl& f) { AddFace(f, 2, TQR_PIXEL_FORMAT_TILE_DXT1, 64); }, false,
       {MSG_XB2_TILE_DXT_TOO_SMALL}},
      {"128 x 128 TILE_DXT1 on platform 2",
       [](CG1TFileImpl& f) { AddFace(f, 2, TQR_PIXEL_FORMAT_TILE_DXT1, 128); }, true, {}},
      {"RGBA8 on platform 0 is repaired",
       [](CG1TFileImpl& f) { AddFace(f, 0, TQR_PIXEL_FORMAT_RGBA8, 4); }, true, {MSG_UNSUPPORTED_ON_PLATFORM}},
      {"DXT3 on platform 3 has no substitute",
       [](CG1TFileImpl& f) { AddFace(f, 3, TQR_PIXEL_FORMAT_DXT3, 4); }, true, {MSG_UNSUPPORTED_ON_PLATFORM}},
      {"palette format on platform 0",
       [](CG1TFileImpl& f) {
         AddFace(f, 0, TQR_PIXEL_FORMAT_BGRA8, 4);
         f.GetTexture(0).SetPaletteFormat(TQR_PIXEL_FORMAT_RGBA8);
       },
       true, {MSG_UNSUPPORTED_ON_PLATFORM}},
      {"palette format without palettes",
       [](CG1TFileImpl& f) {
         AddFace(f, 4, TQR_PIXEL_FORMAT_INDEX8, 4);
         f.GetTexture(0).SetPaletteFormat(TQR_PIXEL_FORMAT_RGBA8);
       },
       false, {MSG_DIRECT_TO_INDEXED}},
  };
  for (const ValidateCase& c : cases) {
    CG1TFileImpl file;
    c.setup(file);
    EXPECT_EQ(file.Validate(), c.result) << c.what;
    EXPECT_EQ(file.GetReportedCodes(), c.codes) << c.what;
  }
}

// On platform 0, TILE_RGBA16F is replaced by its plain RGBA16F counterpart.
TEST(G1TValidate, RepairKeepsFormatPairsConsistent) {
  CG1TFileImpl file;
  AddFace(file, 0, TQR_PIXEL_FORMAT_TILE_RGBA16F, 4);
  EXPECT_TRUE(file.Validate());
  EXPECT_EQ(file.GetTexture(0).GetPixelFormat(), TQR_PIXEL_FORMAT_RGBA16F);
  // An indexed format would go without its palette format after the
  // repair: the texture is left as it is.
  CG1TFileImpl other;
  AddFace(other, 3, TQR_PIXEL_FORMAT_INDEX8, 4);
  ASSERT_TRUE(other.GetTexture(0).SetPaletteFormat(TQR_PIXEL_FORMAT_RGBA8));
  // The result is ignored. The test only checks that the indexed format and its palette format are
  // both kept.
  other.Validate();
  EXPECT_EQ(other.GetTexture(0).GetPixelFormat(), TQR_PIXEL_FORMAT_INDEX8);
  EXPECT_EQ(other.GetTexture(0).GetPaletteFormat(), TQR_PIXEL_FORMAT_RGBA8);
}

// For each second name, checks whether the written texture has an extended header and what
// colour-space flag it carries.
TEST(G1TWrite, ColourSpaceFromTheSecondName) {
  struct Case {
    const wchar_t* name;
    bool extended;
    std::uint32_t flag;
  } cases[] = {
      {L"", false, 0},
      {L"DxTexture_Face", true, 1},
      {L"ColorSpace_sRGB", true, 1},
      {L"ColorSpace_LINEAR", true, 0},
      {L"COLOR_MAP", true, 1},
      {L"AlphaSpecularMap", true, 1},
      {L"Mask", true, 0},
  };
  for (const Case& c : cases) {
    CG1TFileImpl file;
    AddFace(file, 0, TQR_PIXEL_FORMAT_BGRA8, 4);
    file.GetTexture(0).SetSecondName(c.name);
    const Bytes data = WriteFile(file);
    ASSERT_GE(data.size(), 44u);
    // With no records, the texture header starts at byte 36, so byte 43 is its last byte. The high
    // nibble of that byte marks the extended header.
    EXPECT_EQ(data[43] >> 4, c.extended ? 1 : 0);
    if (c.extended) {
      // 44 bytes of headers, a 12-byte extended header, then 4 × 4 × 4 pixel bytes.
      ASSERT_EQ(data.size(), 56u + 64);
      EXPECT_EQ(Le32(data, 44), 12u);
      // Byte 55 is the top byte of the bit-field word at 52. That byte holds the flag, as in the
      // hand-made file.
      EXPECT_EQ(data[55], c.flag) << std::string(c.name, c.name + std::wcslen(c.name));
    }
  }
  // A tag 0 record keeps the writer off the flag.
  CG1TFileImpl file;
  AddFace(file, 0, TQR_PIXEL_FORMAT_BGRA8, 4);
  file.GetTexture(0).SetExtraRecords({{kExtraTagKeepColourSpace, 0, 0, {}}});
  file.GetTexture(0).SetSecondName(L"DxTexture_Face");
  const Bytes data = WriteFile(file);
  // The empty record moves the texture header to byte 40, so the record count and extended flag
  // are read from bytes 43 and 47.
  EXPECT_EQ(data[24], 4u);           // extra data size: one empty record
  EXPECT_EQ(data[32], 8u);           // offset: 4 + 4
  EXPECT_EQ(data[40 + 3] >> 4, 1);   // one record
  EXPECT_EQ(data[40 + 7] >> 4, 0);   // no extended header
}

// `*` matches any run of characters, including none, and `?` matches exactly one. Matching is
// case-sensitive, so COLOR* does not match color. The last case needs the first `*` to try more
// than one split.
TEST(G1TWrite, Wildcards) {
  EXPECT_TRUE(MatchWildcard(L"a*c", L"abbbc"));
  EXPECT_TRUE(MatchWildcard(L"a?c", L"abc"));
  EXPECT_FALSE(MatchWildcard(L"a?c", L"ac"));
  EXPECT_TRUE(MatchWildcard(L"*", L""));
  EXPECT_FALSE(MatchWildcard(L"COLOR*", L"color"));
  EXPECT_TRUE(MatchWildcard(L"*b*b", L"abab"));
}

TEST(G1TWrite, OldVersionsDropTheSecondNameAndExtendedHeader) {
  CG1TFileImpl file;
  // With an older version set, the second name is cleared and the texture is written without an
  // extended header: 44 header bytes plus 64 pixel bytes.
  ASSERT_TRUE(file.SetVersion("0050"));
  AddFace(file, 0, TQR_PIXEL_FORMAT_BGRA8, 4);
  file.GetTexture(0).SetSecondName(L"DxTexture_Face");
  const Bytes data = WriteFile(file);
  EXPECT_EQ(std::string(data.begin() + 4, data.begin() + 8), "0500");
  EXPECT_EQ(data.size(), 44u + 64);
  EXPECT_TRUE(file.GetTexture(0).GetSecondName().empty());
}

// DXT3 has no substitute on platform 3. The texture is dropped, but the file header, attribute
// word and offset are still written big-endian.
TEST(G1TWrite, UnsupportedTexturesAreLeftOut) {
  CG1TFileImpl file;
  AddFace(file, 3, TQR_PIXEL_FORMAT_DXT3, 8);
  const Bytes data = WriteFile(file);
  // Header, attribute word and offset only: no texture header, no data.
  EXPECT_EQ(data.size(), 36u);
  EXPECT_EQ(Be32(data, 8), 36u);
  EXPECT_EQ(Be32(data, 32), 4u);
}

// Each channel averages (0 + 255 + 255 + 0) / 4 = 127 in integer division, and alpha stays 255.
TEST(G1TWrite, MipLevelsAreAveraged) {
  // 2 x 2: black, white, white, black (opaque), then 1 x 1 mid-grey.
  const Bytes rgba = {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255};
  CG1TFileImpl file;
  file.SetPlatform(0);
  file.AddTexture();
  ASSERT_TRUE(file.SetImage(file.GetTexture(0), MakeImage(2, 2, rgba)));
  file.GetTexture(0).SetFormats(TQR_PIXEL_FORMAT_BGRA8, TQR_PIXEL_FORMAT_NONE);
  ASSERT_TRUE(file.GetTexture(0).SetMipCount(2));
  // A 2 × 2 texture has only two levels, 2 × 2 and 1 × 1, so a third is refused.
  EXPECT_FALSE(file.GetTexture(0).SetMipCount(3));
  const Bytes data = WriteFile(file);
  ASSERT_EQ(data.size(), 44u + 16 + 4);
  // The high nibble of the first texture header byte holds the mip count.
  EXPECT_EQ(data[36] >> 4, 2);
  EXPECT_EQ((Bytes(data.begin() + 60, data.end())), (Bytes{127, 127, 127, 255}));
  CG1TFileImpl back;
  ASSERT_EQ(ReadFile(back, data), data.size());
  EXPECT_EQ(back.GetTexture(0).GetSurfaces()[0].levels.size(), 2u);
}

// The attribute word picks the averaging: plain, or colour weighted by
// alpha fully (1) or half way (2).
TEST(G1TWrite, MipAveragingByAttributeWord) {
  // One opaque red pixel and three transparent black ones. Plain averaging gives red 255 / 4 = 63
  // and alpha 63. With full alpha weighting, only the opaque pixel counts, so red stays 255.
  const Bytes rgba = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    std::uint32_t attribute;
    std::uint8_t red;
  } cases[] = {{0, 63}, {1, 255}, {2, 102}, {3, 63}};
  for (const Case& c : cases) {
    Bytes base = EncodeFace(MakeImage(2, 2, rgba), 0, TQR_PIXEL_FORMAT_BGRA8);
    // The attribute word at byte 28 is changed in the encoded file. The test expects it to survive
    // the read and the rewrite.
    PutLe32(base, 28, c.attribute);
    CG1TFileImpl file;
    ASSERT_EQ(ReadFile(file, base), base.size());
    ASSERT_TRUE(file.SetImage(file.GetTexture(0), MakeImage(2, 2, rgba)));
    ASSERT_TRUE(file.GetTexture(0).SetMipCount(2));
    const Bytes data = WriteFile(file);
    EXPECT_EQ(Le32(data, 28), c.attribute);
    ASSERT_EQ(data.size(), 44u + 16 + 4);
    // Written as B, G, R, A, so red is the third byte and alpha is 255 / 4 = 63 in every case.
    EXPECT_EQ((Bytes(data.begin() + 60, data.end())), (Bytes{0, 0, c.red, 63})) << c.attribute;
  }
}

TEST(G1TIndexed, PalettesTravelThroughThePaletteList) {
  // A 16-colour picture on platform 3 with TILE_B5G6R5 palettes.
  CIndexedData data;
  // An 8 × 8 picture with a 16-colour palette.
  ASSERT_TRUE(data.Create(8, 8, 16));
  for (std::size_t i = 0; i < data.indices.size(); ++i) data.indices[i] = std::uint8_t(i % 16);
  for (int c = 0; c < 16; ++c) data.palettes[0][c] = {std::uint8_t(c * 8), std::uint8_t(c * 12), 248, 255};
  CImage image;
  ASSERT_TRUE(image.SetIndexedData(data));

  CG1TFileImpl file;
  file.SetPlatform(3);
  file.AddTexture();
  ASSERT_TRUE(file.SetImage(file.GetTexture(0), image));
  // For a 16-colour picture on platform 3, SetImage chooses TILE_INDEX4.
  EXPECT_EQ(file.GetTexture(0).GetPixelFormat(), TQR_PIXEL_FORMAT_TILE_INDEX4);
  ASSERT_TRUE(file.GetTexture(0).SetPaletteFormat(TQR_PIXEL_FORMAT_TILE_B5G6R5));
  EXPECT_FALSE(file.GetTexture(0).SetPaletteFormat(TQR_PIXEL_FORMAT_BGRA8));
  EXPECT_TRUE(file.Validate());
  const Bytes bytes = WriteFile(file);
  // Header, one tag 5 record, texture, palette list of one 16-colour palette.
  EXPECT_EQ(bytes.size(), 32u + 4 + 8 + 8 + 32 + 16 + 2 + 32);
  EXPECT_EQ(Be32(bytes, 24), 8u);
  // The palette list takes up the last 50 bytes of the file.
  const std::size_t list = bytes.size() - 50;
  EXPECT_EQ(std::string(bytes.begin() + std::ptrdiff_t(list), bytes.begin() + std::ptrdiff_t(list) + 4), "G1TL");

  CG1TFileImpl back;
  ASSERT_EQ(ReadFile(back, bytes), bytes.size());
  const CG1TTexture& t = back.GetTexture(0);
  ASSERT_EQ(t.GetExtraRecords().size(), 1u);
  EXPECT_EQ(t.GetExtraRecords()[0].tag, kExtraTagPalette);
  EXPECT_EQ(t.GetExtraRecords()[0].values[0], 0u);  // texture 0, first palette 0
  EXPECT_EQ(t.GetPaletteFormat(), TQR_PIXEL_FORMAT_TILE_B5G6R5);
  CImage decoded;
  ASSERT_TRUE(back.GetImage(t, decoded));
  ASSERT_TRUE(decoded.IsIndexed());
  CIndexedData out;
  ASSERT_TRUE(decoded.GetIndexedData(out));
  EXPECT_EQ(out.indices, data.indices);
  ASSERT_EQ(out.palettes.size(), 1u);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(out.palettes[0][c][0], c * 8) << c;
    // B5G6R5 keeps the six high bits of green, so green loses its two low bits. Red c × 8 is
    // already a multiple of 8, and blue 248 fits five bits exactly.
    EXPECT_EQ(out.palettes[0][c][1], (c * 12) & ~3) << c;
    EXPECT_EQ(out.palettes[0][c][2], 248) << c;
  }
}

// Only one AddTexture succeeds here. The image and format setters return false for what the
// texture cannot hold, and leave it unchanged.
TEST(G1TOperations, SetImageAndFormatsRefuseWhatTheyCannotHold) {
  CG1TFileImpl file;
  file.SetPlatform(0);
  ASSERT_TRUE(file.AddTexture());
  EXPECT_FALSE(file.AddTexture());
  EXPECT_EQ(file.GetTextureCount(), 1u);
  EXPECT_FALSE(file.SetImage(file.GetTexture(0), MakeImage(6, 4, Pattern(6, 4))));
  EXPECT_FALSE(file.SetPixelFormat(TQR_PIXEL_FORMAT_INDEX8));
  // 64 is the format value Validate reports as invalid.
  EXPECT_FALSE(file.SetPixelFormat(64));
  EXPECT_TRUE(file.SetPixelFormat(TQR_PIXEL_FORMAT_DXT1));
  EXPECT_EQ(file.GetTexture(0).GetPixelFormat(), TQR_PIXEL_FORMAT_DXT1);
  EXPECT_TRUE(file.SetImage(file.GetTexture(0), MakeImage(8, 4, Pattern(8, 4))));
  // For 8 × 4, header byte 2 holds the size exponents 2 and 3, as 0x88 does for 256 × 256.
  EXPECT_EQ(file.GetTexture(0).GetHeader()[2], 0x23);
  // Renaming goes through the file's callback once reading is done.
  EXPECT_TRUE(file.GetTexture(0).SetName(L"face"));
  EXPECT_EQ(file.GetTexture(0).GetName(), L"face");
}

// A classic image gets its pixels back as RGBA bytes equal to the input.
TEST(G1TOperations, ByteImagesDecodeAsBytes) {
  const Bytes rgba = Pattern(4, 4);
  const Bytes data = EncodeFace(MakeImage(4, 4, rgba), 0, TQR_PIXEL_FORMAT_BGRA8);
  CG1TFileImpl file;
  ASSERT_EQ(ReadFile(file, data), data.size());
  CClassicImage image;
  ASSERT_TRUE(file.GetImage(file.GetTexture(0), image));
  Bytes out;
  ASSERT_TRUE(image.GetPixels(out));
  EXPECT_EQ(out, rgba);
}

// Reading without copying the levels takes and refuses exactly the files a
// read takes, whole, cut short anywhere or with any header byte changed,
// and finds every level's bytes where the copying read took them from.
TEST(G1TRead, LeavingTheLevelsTakesTheSameFiles) {
  // A 16 × 16 DXT1 face on platform 1 with three mip levels, so the comparison covers more than
  // one level.
  CG1TFileImpl mips;
  const Bytes withMips = [&] {
    EncodeFace(MakeImage(16, 16, Pattern(16, 16)), 1, TQR_PIXEL_FORMAT_DXT1, &mips);
    EXPECT_TRUE(mips.GetTexture(0).SetMipCount(3));
    return WriteFile(mips);
  }();
  const Bytes files[] = {HandMadeFile(), EncodeFace(MakeImage(8, 8, Pattern(8, 8)), 0, TQR_PIXEL_FORMAT_BGRA8),
                         withMips};
  int read = 0;
  for (const Bytes& good : files) {
    std::vector<Bytes> variants;
    // Every prefix, up to and including the whole file.
    for (std::size_t n = 0; n <= good.size(); ++n) variants.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(n));
    // Changes each of the first 72 header bytes to 0, to 0xFF, and to the value with one bit
    // flipped in each nibble (XOR 0x11).
    for (std::size_t at = 0; at < std::min<std::size_t>(good.size(), 72); ++at) {
      for (const std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0xFF}, std::uint8_t(good[at] ^ 0x11)}) {
        variants.push_back(good);
        variants.back()[at] = value;
      }
    }
    for (const Bytes& bytes : variants) {
      CG1TFileImpl copied, left;
      CBinaryReaderFromMemory r1(bytes.data(), std::uint32_t(bytes.size())), r2(bytes.data(), std::uint32_t(bytes.size()));
      const std::uint32_t n = copied.Read(r1);
      // Both reads must accept or refuse the same files, with the same byte count and texture
      // count.
      ASSERT_EQ(left.ReadLeavingLevels(r2), n) << bytes.size();
      ASSERT_EQ(left.GetTextureCount(), copied.GetTextureCount());
      if (n == 0) continue;
      ++read;
      for (std::uint32_t t = 0; t < copied.GetTextureCount(); ++t) {
        const auto& a = copied.GetTexture(std::int32_t(t)).GetSurfaces();
        const auto& b = left.GetTexture(std::int32_t(t)).GetSurfaces();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t f = 0; f < a.size(); ++f) {
          ASSERT_EQ(a[f].levels.size(), b[f].levels.size());
          for (std::size_t l = 0; l < a[f].levels.size(); ++l) {
            const CG1TLevel& level = b[f].levels[l];
            // The level is not copied: storedAt and storedSize point into the caller's buffer, and
            // must cover the same bytes the copying read took.
            EXPECT_TRUE(level.stored.empty());
            ASSERT_EQ(level.storedSize, a[f].levels[l].stored.size());
            ASSERT_LE(std::uint64_t{level.storedAt} + level.storedSize, bytes.size());
            EXPECT_TRUE(std::equal(a[f].levels[l].stored.begin(), a[f].levels[l].stored.end(),
                                   bytes.begin() + level.storedAt));
          }
        }
      }
    }
  }
  // Makes sure the checks on level positions ran for many accepted files, not only for refused
  // ones.
  EXPECT_GT(read, 100);
}

// The image's bytes decoded into the caller's memory are those of a byte
// image, from a copying read or from the buffer a read left them in; the
// file without its levels' bytes gives no image and is not written.
TEST(G1TRead, ImageBytesStraightFromTheStoredLevel) {
  for (const std::int32_t format : {TQR_PIXEL_FORMAT_RGBA8, TQR_PIXEL_FORMAT_BGRA8, TQR_PIXEL_FORMAT_DXT5,
                                    TQR_PIXEL_FORMAT_TILE_DXT1, TQR_PIXEL_FORMAT_B5G6R5}) {
    // TILE_DXT1 is encoded on platform 1; the other formats on platform 0.
    const std::int32_t platform = format == TQR_PIXEL_FORMAT_TILE_DXT1 ? 1 : 0;
    const Bytes data = EncodeFace(MakeImage(16, 8, Pattern(16, 8)), platform, format);
    CG1TFileImpl copied, left;
    ASSERT_EQ(ReadFile(copied, data), data.size());
    CBinaryReaderFromMemory reader(data.data(), std::uint32_t(data.size()));
    ASSERT_EQ(left.ReadLeavingLevels(reader), data.size());
    CClassicImage image;
    ASSERT_TRUE(copied.GetImage(copied.GetTexture(0), image));
    Bytes expected;
    ASSERT_TRUE(image.GetPixels(expected));
    // blueFirst asks for B, G, R, A instead of R, G, B, A, which swaps bytes 0 and 2 of each
    // pixel.
    for (const bool blueFirst : {false, true}) {
      Bytes want = expected;
      if (blueFirst)
        for (std::size_t i = 0; i < want.size(); i += 4) std::swap(want[i], want[i + 2]);
      Bytes a(16 * 8 * 4), b(16 * 8 * 4);
      // The copying read has its levels in memory, so it is passed an empty source span. The other
      // read must be given the file buffer.
      EXPECT_TRUE(copied.GetImageBytes(copied.GetTexture(0), {}, a, blueFirst)) << format;
      EXPECT_TRUE(left.GetImageBytes(left.GetTexture(0), data, b, blueFirst)) << format;
      EXPECT_EQ(a, want) << format;
      EXPECT_EQ(b, want) << format;
    }
    Bytes wrongSize(16 * 8 * 4 - 4), whole(16 * 8 * 4);
    // The output must be exactly width × height × 4 bytes.
    EXPECT_FALSE(left.GetImageBytes(left.GetTexture(0), data, wrongSize, false));
    // A buffer that does not hold the level is refused, not read past.
    EXPECT_FALSE(left.GetImageBytes(left.GetTexture(0), std::span(data).first(data.size() - 1), whole, false));
    // Without copied level bytes, the file can give neither a full image nor a write, and Write
    // returns 0.
    EXPECT_FALSE(left.GetImage(left.GetTexture(0), image));
    CBinaryWriterForUpdateSize counter;
    EXPECT_EQ(left.Write(counter), 0u);
  }
}

}  // namespace
}  // namespace zfx
