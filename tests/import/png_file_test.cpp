// The PNG module: every colour type and bit depth against the outside
// decoders, its writer read back by them and by itself, hostile files
// refused without a crash, and the import's reading of PNG files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "import/DIB.h"
#include "import/PictureReader.h"
#include "import/PngFile.h"
#include "res/strings.h"
#include "support/FileBytes.h"
#include "support/PictureOracles.h"
#include "support/ScopedLanguage.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using kaocg_test::ShellQuote;

// CRC-32 of PNG chunks (ISO 3309), bit by bit.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  // The loop is the bitwise form of the reflected CRC-32: the register starts at all ones, and
  // each byte is XORed into its low end.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // `0u - (crc & 1u)` is all ones when the low bit is 1 and zero when it is 0, so the polynomial
    // is XORed in only after shifting out a 1. This avoids a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  // The final complement is part of the PNG CRC; a CRC without it would not match any decoder's
  // check.
  return ~crc;
}

// PNG stores every integer most significant byte first, so 13 is written as 00 00 00 0D.
void PutBe32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts only the data, not the type; the CRC covers type and data but not the length.
// `Chunk("IEND", {})` gives 12 bytes: four zero length bytes, the type, then its CRC.
Bytes Chunk(const char* type, const Bytes& data) {
  Bytes out;
  PutBe32(out, static_cast<std::uint32_t>(data.size()));
  // Type and data are joined into one buffer because the CRC has to run over exactly these bytes,
  // in this order.
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBe32(out, Crc32(body.data(), body.size()));
  return out;
}

// The 13 data bytes end with compression, filter and interlace methods all zero. After the 8-byte
// signature plus length and type, width sits at offset 16, depth at 24, colour type at 25,
// interlace at 28, and the CRC at 29–32. That is why the tests check sizes against 33 and read
// bytes 24, 25 and 28.
Bytes Ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType) {
  Bytes data;
  PutBe32(data, width);
  PutBe32(data, height);
  data.insert(data.end(), {depth, colourType, 0, 0, 0});
  return Chunk("IHDR", data);
}

// A file of the signature and the given chunks, then IEND.
Bytes Png(std::initializer_list<Bytes> chunks) {
  // Whatever chunks are given, the result starts with the module's own signature and ends with an
  // IEND chunk. A test only has to build the chunks that matter to it.
  Bytes out(std::begin(pngfile::kSignature), std::end(pngfile::kSignature));
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  const Bytes end = Chunk("IEND", {});
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

// Distinct values for every pixel and channel of a small picture.
Bytes Pattern(std::uint32_t width, std::uint32_t height, int channels) {
  // Pixels run row by row with their channels side by side, and each value wraps modulo 256. Pixel
  // (1, 1) channel 0 is 37 + 101 + 0 + 1 = 139; the x*y term keeps the rows from being shifted
  // copies of each other.
  Bytes p;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) p.push_back(static_cast<std::uint8_t>(x * 37 + y * 101 + c * 67 + x * y));
  return p;
}

// EXPECT rather than ASSERT, since gtest's fatal assertions can only be used in functions
// returning void. After a failed Encode the returned buffer is whatever Encode left in `out`.
Bytes Encoded(const Bytes& pixels, std::uint32_t width, std::uint32_t height, pngfile::Layout layout) {
  Bytes out;
  std::string why;
  EXPECT_TRUE(pngfile::Encode(pixels.data(), width, height, layout, out, &why)) << why;
  return out;
}

// Each RGB triple gains an alpha of 0xFF, the RGBA form an opaque RGB file decodes to. The input
// size is taken to be a multiple of 3.
Bytes WithAlpha(const Bytes& rgb) {
  Bytes rgba;
  for (std::size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 0xFF});
  return rgba;
}

// The colour of an RGBA pixel laid on black, as a blue, green, red triple.
Bytes OnBlack(const std::uint8_t* rgba) {
  // Each colour is scaled by alpha/255 and rounded to the nearest value; red at index 0 lands at
  // index 2. Red 200 with alpha 128 gives 200 * 128 / 255 = 100.39, so 100.
  Bytes bgr(3);
  for (int c = 0; c < 3; ++c)
    bgr[static_cast<std::size_t>(2 - c)] = static_cast<std::uint8_t>(std::lround(rgba[c] * rgba[3] / 255.0));
  return bgr;
}

// The DIB must be 24-bit, the image's size and bottom-up. Each DIB pixel (x, y) must hold the
// three bytes OnBlack gives for row y, column x of the RGBA image.
void ExpectDibIsCompositedOnBlack(const CDIB& dib, const pngfile::RgbaImage& image) {
  ASSERT_EQ(dib.GetBitCount(), 24);
  ASSERT_EQ(dib.GetWidth(), static_cast<int>(image.width));
  ASSERT_EQ(dib.GetHeight(), static_cast<int>(image.height));
  EXPECT_FALSE(dib.IsTopDown());  // the work picture's own orientation
  // Every mismatch is counted, but only the first three are reported, so one wrong picture does
  // not flood the log.
  int wrong = 0;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = dib.GetPixelAddress(static_cast<int>(x), static_cast<int>(y));
      const Bytes expected = OnBlack(&image.pixels[(std::size_t{y} * image.width + x) * 4]);
      // `++wrong` runs only when the pixel differs, because `&&` short-circuits; from the fourth
      // mismatch on, the count still grows but nothing is printed.
      if (!std::equal(expected.begin(), expected.end(), p) && ++wrong <= 3)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(wrong, 0);
}

// One file ImageMagick is to make, with the IHDR depth, colour type and interlace flag, and the
// tRNS presence the file must show.
struct GoodCase {
  const char* name;
  const char* picture;  // ImageMagick's arguments that make it
  int depth;
  int colourType;
  bool interlaced;
  bool transparency;  // a tRNS chunk
};

// Grey ramps and plasma have a different value in nearly every pixel; the
// alpha ramps run against the colour.
const GoodCase kGoodCases[] = {
    {"grey 1-bit", "-size 23x11 pattern:checkerboard -define png:color-type=0 -define png:bit-depth=1 PNG:", 1, 0,
     false, false},
    {"grey 2-bit", "-size 23x11 gradient:white-black -define png:color-type=0 -define png:bit-depth=2 PNG:", 2, 0,
     false, false},
    {"grey 4-bit", "-size 23x11 gradient:white-black -define png:color-type=0 -define png:bit-depth=4 PNG:", 4, 0,
     false, false},
    {"grey 8-bit", "-size 23x11 gradient:white-black -define png:color-type=0 -define png:bit-depth=8 PNG:", 8, 0,
     false, false},
    {"grey 16-bit", "-size 23x11 gradient:white-gray40 -define png:color-type=0 -define png:bit-depth=16 PNG:", 16,
     0, false, false},
    {"grey and alpha 8-bit",
     "-size 23x11 gradient:white-black ( -size 23x11 gradient:black-white -rotate 90 -resize 23x11! ) -alpha off "
     "-compose CopyOpacity -composite -define png:color-type=4 -define png:bit-depth=8 PNG:",
     8, 4, false, false},
    {"grey and alpha 16-bit",
     "-size 23x11 gradient:white-black ( -size 23x11 gradient:black-white ) -alpha off -compose CopyOpacity "
     "-composite -define png:color-type=4 -define png:bit-depth=16 PNG:",
     16, 4, false, false},
    {"palette 2-bit",
     "-size 23x11 xc:red -fill blue -draw 'rectangle 3,3 9,7' -fill lime -draw 'point 15,4' -define "
     "png:color-type=3 -define png:bit-depth=2 PNG:",
     2, 3, false, false},
    {"palette 8-bit with transparency",
     "-size 23x11 xc:red -fill blue -draw 'rectangle 3,3 9,7' -fill lime -draw 'point 15,4' -transparent red PNG8:",
     8, 3, false, true},
    {"RGB 8-bit", "-seed 4 -size 23x11 plasma: -depth 8 PNG24:", 8, 2, false, false},
    {"RGB 16-bit", "-seed 4 -size 23x11 plasma: PNG48:", 16, 2, false, false},
    {"RGB with a transparent colour",
     "-size 23x11 xc:red -fill blue -draw 'rectangle 3,3 9,7' -transparent red -define png:color-type=2 PNG:", 8, 2,
     false, true},
    {"RGBA 8-bit",
     "-seed 5 -size 23x11 plasma: ( -size 23x11 gradient:white-black ) -alpha off -compose CopyOpacity -composite "
     "-depth 8 PNG32:",
     8, 6, false, false},
    {"RGBA 16-bit",
     "-seed 5 -size 23x11 plasma: ( -size 23x11 gradient:white-black ) -alpha off -compose CopyOpacity -composite "
     "PNG64:",
     16, 6, false, false},
    {"RGB interlaced", "-seed 6 -size 23x11 plasma: -depth 8 -interlace PNG PNG24:", 8, 2, true, false},
};

// Files made by ImageMagick; decoded as the Python reference decodes them,
// and for 8 bits and fewer as ImageMagick itself does.
TEST(PngDecode, EveryColourTypeAndDepthAsTheOraclesDecodeIt) {
  // Both outside decoders are needed for every case, so without either tool the whole test is
  // skipped rather than partly run.
  if (!kaocg_test::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  if (!kaocg_test::HavePython()) GTEST_SKIP() << "python3 with zlib is not installed";
  kaocg_test::TempDir dir;
  for (const GoodCase& c : kGoodCases) {
    SCOPED_TRACE(c.name);
    // Every case writes over the same file in the temporary directory.
    const std::string file = (dir.path() / "good.png").string();
    std::string arguments = c.picture;
    // The parentheses of the arguments go to ImageMagick, not to the shell.
    for (std::size_t at = 0; (at = arguments.find_first_of("()", at)) != std::string::npos; at += 2)
      arguments.insert(at, "\\");
    ASSERT_TRUE(kaocg_test::RunImageMagick(arguments + ShellQuote(file)));
    const Bytes bytes = kaocg_test::ReadFileBytes(file);
    // 33 bytes cover the signature and the whole IHDR chunk, so the offsets read below lie inside
    // the file.
    ASSERT_GT(bytes.size(), 33u);
    // The file is the case it claims to be.
    EXPECT_EQ(bytes[24], c.depth);
    EXPECT_EQ(bytes[25], c.colourType);
    EXPECT_EQ(bytes[28], c.interlaced ? 1 : 0);
    // `std::end("tRNS") - 1` leaves out the literal's terminating NUL, so just the four letters
    // are searched for, anywhere in the file.
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("tRNS"), std::end("tRNS") - 1) != bytes.end(),
              c.transparency);

    kaocg_test::RgbaPicture reference;
    ASSERT_TRUE(kaocg_test::DecodeRgbaWithPython(file, (dir.path() / "python").string(), reference));
    pngfile::RgbaImage image;
    std::string why;
    ASSERT_TRUE(pngfile::Decode(bytes.data(), bytes.size(), image, &why)) << why;
    EXPECT_EQ(static_cast<int>(image.width), reference.width);
    EXPECT_EQ(static_cast<int>(image.height), reference.height);
    // The bytes must match exactly, so 16-bit samples have to be brought down to 8 bits just as
    // the Python reference brings them down.
    EXPECT_TRUE(image.pixels == reference.rgba);
    if (c.depth <= 8) {
      kaocg_test::RgbaPicture magick;
      ASSERT_TRUE(kaocg_test::DecodeRgbaWithImageMagick(file, (dir.path() / "magick").string(), magick));
      EXPECT_TRUE(magick == reference);
    }

    CDIB dib;
    // The same file is then decoded straight into a bitmap, which must equal the RGBA result laid
    // on black.
    ASSERT_TRUE(pngfile::DecodeToDib(bytes.data(), bytes.size(), dib, &why)) << why;
    ExpectDibIsCompositedOnBlack(dib, image);
  }
}

struct WriterCase {
  std::uint32_t width, height;
  pngfile::Layout layout;
};

TEST(PngEncode, ReadsBackAsWrittenInBothLayouts) {
  // The cases cover a single pixel in both layouts, a wide and a tall strip, a 256-wide RGBA
  // picture of 1024-byte rows, and a larger RGB one.
  const WriterCase cases[] = {{1, 1, pngfile::Layout::kRgb},    {37, 5, pngfile::Layout::kRgb},
                              {5, 37, pngfile::Layout::kRgba},  {1, 1, pngfile::Layout::kRgba},
                              {256, 3, pngfile::Layout::kRgba}, {130, 60, pngfile::Layout::kRgb}};
  const bool magick = kaocg_test::HaveImageMagick(), python = kaocg_test::HavePython();
  kaocg_test::TempDir dir;
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // The test takes the layout's numeric value as bytes per pixel, so kRgb must be 3 and kRgba 4.
    const int channels = static_cast<int>(c.layout);
    const Bytes pixels = Pattern(c.width, c.height, channels);
    const Bytes png = Encoded(pixels, c.width, c.height, c.layout);
    ASSERT_GT(png.size(), 33u);
    // Encode is expected to write 8-bit, non-interlaced files of colour type 6 for four channels
    // and 2 for three.
    EXPECT_EQ(png[24], 8);                          // depth
    EXPECT_EQ(png[25], channels == 4 ? 6 : 2);      // colour type
    EXPECT_EQ(png[28], 0);                          // not interlaced
    // An RGB picture must read back with an alpha of 0xFF in every pixel.
    const Bytes rgba = channels == 4 ? pixels : WithAlpha(pixels);

    pngfile::RgbaImage image;
    ASSERT_TRUE(pngfile::Decode(png.data(), png.size(), image));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_TRUE(image.pixels == rgba);

    const std::string file = (dir.path() / "written.png").string();
    kaocg_test::WriteFile(file, png);
    const kaocg_test::RgbaPicture expected{static_cast<int>(c.width), static_cast<int>(c.height), rgba};
    kaocg_test::RgbaPicture read;
    // Each outside decoder checks the file only if it is installed; the same `read` is refilled by
    // each.
    if (magick) {
      ASSERT_TRUE(kaocg_test::DecodeRgbaWithImageMagick(file, (dir.path() / "magick").string(), read));
      EXPECT_EQ(read, expected);
    }
    if (python) {
      ASSERT_TRUE(kaocg_test::DecodeRgbaWithPython(file, (dir.path() / "python").string(), read));
      EXPECT_EQ(read, expected);
    }
  }
}

TEST(PngEncode, CompressesAsUsual) {
  // A smooth picture of 196,608 bytes: stored blocks would keep them all.
  Bytes pixels;
  // The 256 × 256 × 3 pixels must shrink below a tenth of their size, 19,660 bytes.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) pixels.insert(pixels.end(), {std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y)});
  const Bytes png = Encoded(pixels, 256, 256, pngfile::Layout::kRgb);
  EXPECT_LT(png.size(), pixels.size() / 10);
}

TEST(PngEncode, RefusesWhatItCannotWrite) {
  // One zeroed buffer, shared by every refused size, so no refusal can come from a null or short
  // pixel pointer.
  const Bytes pixel(4 * 70000, 0);
  const WriterCase refused[] = {{0, 1, pngfile::Layout::kRgb},
                                {1, 0, pngfile::Layout::kRgba},
                                {pngfile::kMaxSide + 1, 1, pngfile::Layout::kRgba},
                                {1, pngfile::kMaxSide + 1, pngfile::Layout::kRgb}};
  for (const WriterCase& c : refused) {
    // `out` starts non-empty to show that a refusal clears it rather than leaving old bytes
    // behind.
    Bytes out = {1, 2, 3};
    std::string why;
    EXPECT_FALSE(pngfile::Encode(pixel.data(), c.width, c.height, c.layout, out, &why)) << c.width << " x " << c.height;
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(why.empty());
  }
  Bytes out;
  // A null pixel pointer is refused even for a 1 × 1 picture.
  EXPECT_FALSE(pngfile::Encode(nullptr, 1, 1, pngfile::Layout::kRgb, out));
}

TEST(PngEncode, PicturesOfTheBitmapClass) {
  for (int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    CDIB dib;
    ASSERT_TRUE(dib.Create(7, -3, nullptr, bits));  // bottom-up
    const int channels = bits / 8;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x)
        for (int c = 0; c < channels; ++c) dib.GetPixelAddress(x, y)[c] = static_cast<std::uint8_t>(10 * x + 3 * y + 70 * c);
    Bytes png;
    ASSERT_TRUE(pngfile::EncodeDib(dib, png));
    pngfile::RgbaImage image;
    ASSERT_TRUE(pngfile::Decode(png.data(), png.size(), image));
    ASSERT_EQ(image.width, 7u);
    ASSERT_EQ(image.height, 3u);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 7; ++x) {
        const std::uint8_t* in = dib.GetPixelAddress(x, y);
        const std::uint8_t* out = &image.pixels[(static_cast<std::size_t>(y) * 7 + static_cast<std::size_t>(x)) * 4];
        // Bitmap pixels hold blue, green, red (then alpha); the PNG gives red, green, blue, alpha,
        // so the first and third bytes swap.
        EXPECT_EQ(out[0], in[2]);
        EXPECT_EQ(out[1], in[1]);
        EXPECT_EQ(out[2], in[0]);
        EXPECT_EQ(out[3], bits == 32 ? in[3] : 0xFF);
      }
    }
  }
  // Only 24- and 32-bit bitmaps can be written; an 8-bit one and an empty default bitmap are both
  // refused.
  CDIB indexed;
  ASSERT_TRUE(indexed.Create(4, 4, nullptr, 8));
  Bytes png;
  EXPECT_FALSE(pngfile::EncodeDib(indexed, png));
  EXPECT_FALSE(pngfile::EncodeDib(CDIB(), png));
}

// Refused, with a reason, the picture given untouched.
void ExpectRefused(const Bytes& file, const std::string& reason = {}) {
  pngfile::RgbaImage image;
  // 99 is a marker: if Decode wrote into the image before failing, the width would change.
  image.width = 99;
  std::string why;
  EXPECT_FALSE(pngfile::Decode(file.data(), file.size(), image, &why));
  EXPECT_FALSE(why.empty());
  if (!reason.empty()) {
    // The reason is matched as a substring and only when one is given; every refusal must still
    // carry some text.
    EXPECT_NE(why.find(reason), std::string::npos) << why;
  }
  EXPECT_EQ(image.width, 99u);
  CDIB dib;
  // The 2 × 2 bitmap must also survive a failed DecodeToDib with its width intact.
  ASSERT_TRUE(dib.Create(2, 2, nullptr, 24));
  EXPECT_FALSE(pngfile::DecodeToDib(file.data(), file.size(), dib));
  EXPECT_EQ(dib.GetWidth(), 2);
}

TEST(PngDecode, RefusesEveryCutOfAFile) {
  const Bytes whole = Encoded(Pattern(9, 7, 4), 9, 7, pngfile::Layout::kRgba);
  // Every prefix is tried, from the empty file up to the one missing only the last CRC byte of
  // IEND.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    ExpectRefused(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
  }
}

TEST(PngDecode, RefusesDamagedChunks) {
  const Bytes whole = Encoded(Pattern(9, 7, 3), 9, 7, pngfile::Layout::kRgb);
  // `idat` is the offset of the IDAT type, so its data starts at `idat + 4`, and `idat - 1` is the
  // low byte of its big-endian length.
  const std::size_t idat = static_cast<std::size_t>(
      std::search(whole.begin(), whole.end(), std::begin("IDAT"), std::end("IDAT") - 1) - whole.begin());
  const std::size_t places[] = {
      16,          // IHDR width: its CRC no longer matches
      29,          // IHDR's CRC itself
      idat + 6,    // inside the compressed data
      idat - 1,    // IDAT's length
  };
  for (std::size_t at : places) {
    SCOPED_TRACE(at);
    Bytes damaged = whole;
    // XOR with 0x40 flips a single bit, the smallest damage a CRC or a length check must catch.
    damaged[at] ^= 0x40;
    ExpectRefused(damaged);
  }
  {
    // The reasons are compared as English words, so the language is fixed for this block and
    // restored at its end.
    const kaocg_test::ScopedLanguage english(res::Language::English);
    ExpectRefused({}, "not a PNG");
    // Ten bytes that start with a bitmap file's letters must fail on the signature.
    ExpectRefused({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, "not a PNG");
  }
  // Pairs of colour type and depth the format does not have.
  const Bytes data = Chunk("IDAT", Bytes(64, 0));
  // Depth 16 with colour type 3, then depth 4 with colour type 2, then a width of zero.
  ExpectRefused(Png({Ihdr(4, 4, 16, 3), data}));
  ExpectRefused(Png({Ihdr(4, 4, 4, 2), data}));
  ExpectRefused(Png({Ihdr(0, 4, 8, 2), data}));
  // A palette picture without its palette.
  ExpectRefused(Png({Ihdr(4, 4, 8, 3), data}));
}

TEST(PngDecode, RefusesHugeClaimedSizesBeforeAllocating) {
  const kaocg_test::ScopedLanguage english(res::Language::English);  // the reasons' words are checked
  // Sides beyond the cap, which the format itself allows.
  ExpectRefused(Png({Ihdr(pngfile::kMaxSide + 1, 1, 8, 6), Chunk("IDAT", Bytes(300, 0))}));
  // 0x7FFFFFFF is the largest side PNG allows.
  ExpectRefused(Png({Ihdr(1, 0x7FFFFFFF, 8, 0), Chunk("IDAT", Bytes(300, 0))}));
  // Sides within it, a picture beyond the decoded-size cap: 20000 x 20000 x
  // 4 bytes, with as much compressed data as could inflate to it.
  ExpectRefused(Png({Ihdr(20000, 20000, 8, 6), Chunk("IDAT", Bytes(1600000, 0))}), "limit");
  // A gigabyte claimed by a few dozen bytes of image data.
  ExpectRefused(Png({Ihdr(16000, 16000, 8, 6), Chunk("IDAT", Bytes(40, 0))}), "too short");
  // A 1-bit grey row of 65535 pixels packs into 8192 bytes plus a filter byte, so 8193 × 65535 =
  // 536,928,255 bytes are claimed by 400.
  ExpectRefused(Png({Ihdr(65535, 65535, 1, 0), Chunk("IDAT", Bytes(400, 0))}), "too short");
}

TEST(PngPictureReader, ReadsPngFilesIntoTheWorkPicture) {
  kaocg_test::TempDir dir;
  // 5 wide: the work picture keeps the PNG's width.
  const Bytes rgba = Pattern(5, 3, 4);
  kaocg_test::WriteFile(dir.path() / "face.png", Encoded(rgba, 5, 3, pngfile::Layout::kRgba));
  CDIB work;
  std::string message;
  // A good file gives kRead with an empty message.
  ASSERT_EQ(ReadPictureFile(dir.path() / "face.png", work, message), PictureReadResult::kRead) << message;
  EXPECT_TRUE(message.empty());
  pngfile::RgbaImage image{5, 3, rgba};
  ExpectDibIsCompositedOnBlack(work, image);

  const Bytes whole = Encoded(Pattern(9, 7, 3), 9, 7, pngfile::Layout::kRgb);
  // A refusal's message is expected to be the file name, a newline, then the localized read-failed
  // text.
  const std::string refused = std::string("\n") + res::LoadString(res::IDS_PNG_READ_FAILED);
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"cut.png", Bytes(whole.begin(), whole.end() - 20)},
      {"signature only.png", Bytes(std::begin(pngfile::kSignature), std::end(pngfile::kSignature))},
      {"huge.png", Png({Ihdr(16000, 16000, 8, 6), Chunk("IDAT", Bytes(40, 0))})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kaocg_test::WriteFile(dir.path() / c.name, c.file);
    CDIB kept;
    ASSERT_TRUE(kept.Create(2, 2, nullptr, 24));
    // `message` is reused from the good read, and each refusal must overwrite it; the bitmap
    // passed in must keep its 2 × 2 size.
    EXPECT_EQ(ReadPictureFile(dir.path() / c.name, kept, message), PictureReadResult::kRefused);
    EXPECT_EQ(message, c.name + refused);
    EXPECT_EQ(kept.GetWidth(), 2);
  }
}

}  // namespace
