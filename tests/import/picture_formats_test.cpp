// The import reads every picture a player has: the format is told by the
// content, each format's file (made at test time by the programs that make
// such files) decodes as that format's own decoder shows it, turned as its
// EXIF orientation says, and unknown, unread, damaged or oversized files are
// refused with the right message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "import/DIB.h"
#include "import/JpegTestSupport.h"
#include "import/Orientation.h"
#include "import/PictureFormats.h"
#include "import/PictureReader.h"
#include "import/PngFile.h"
#include "res/strings.h"
#include "support/FileBytes.h"
#include "support/PictureOracles.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using kaocg_test::ShellQuote;

bool Have(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

bool Shell(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

std::string Message(const std::string& file, int id) { return file + "\n" + res::LoadString(id); }

// A picture as top-row-first RGB bytes.
struct Rgb {
  int width = 0;
  int height = 0;
  Bytes rgb;
  bool operator==(const Rgb&) const = default;
};

// The first width columns of a 24-bit work picture.
Rgb Shown(const CDIB& work, int width) {
  Rgb out{width, work.GetHeight(), {}};
  for (int y = 0; y < work.GetHeight(); ++y) {
    const std::uint8_t* p = const_cast<CDIB&>(work).GetPixelAddress(0, y);
    for (int x = 0; x < width; ++x, p += 3) out.rgb.insert(out.rgb.end(), {p[2], p[1], p[0]});
  }
  return out;
}

// RGBA laid on black, as the readers are to show transparency.
Rgb OnBlack(const kaocg_test::RgbaPicture& p) {
  Rgb out{p.width, p.height, {}};
  for (std::size_t i = 0; i < p.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c) out.rgb.push_back(static_cast<std::uint8_t>((p.rgba[i + c] * p.rgba[i + 3] + 127) / 255));
  return out;
}

bool ReadPngRef(const std::string& path, Rgb& out) {
  const Bytes bytes = kaocg_test::ReadFileBytes(path);
  pngfile::RgbaImage image;
  if (!pngfile::Decode(bytes.data(), bytes.size(), image)) return false;
  out = OnBlack({int(image.width), int(image.height), image.pixels});
  return true;
}

bool ReadPnmRef(const std::string& path, Rgb& out) { return jpegtest::ReadPnm(path, out.width, out.height, out.rgb); }

// The largest difference of two pictures of the same size; -1 when the
// sizes differ.
int Difference(const Rgb& a, const Rgb& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return -1;
  int worst = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) worst = std::max(worst, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
  return worst;
}

constexpr int kW = 37, kH = 23;  // an odd width, so that the JPEG rounding shows

// The source pictures every case is made from: RGB as PPM and PNG, RGBA
// (with clear, half and solid alpha) as PNG, and a second RGBA frame.
class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const Bytes rgb = jpegtest::MakeTestRgb(kW, kH, 3);
    jpegtest::WritePpm(Path("src.ppm"), kW, kH, rgb);
    Bytes rgba, second;
    for (int i = 0; i < kW * kH; ++i) {
      const int x = i % kW, y = i / kW;
      const std::uint8_t alpha = x < 6 ? 0 : x < 12 ? 128 : 255;
      rgba.insert(rgba.end(), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], alpha});
      second.insert(second.end(), {std::uint8_t(x * 6), std::uint8_t(y * 10), 90, 255});
    }
    WritePng(Path("src.png"), rgb, pngfile::Layout::kRgb);
    WritePng(Path("alpha.png"), rgba, pngfile::Layout::kRgba);
    WritePng(Path("second.png"), second, pngfile::Layout::kRgba);
  }

  static void WritePng(const std::string& path, const Bytes& pixels, pngfile::Layout layout) {
    Bytes png;
    ASSERT_TRUE(pngfile::Encode(pixels.data(), kW, kH, layout, png));
    kaocg_test::WriteFile(path, png);
  }

  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  // A command with $P (source PPM), $S (source PNG), $A (RGBA PNG),
  // $B (second RGBA PNG), $O (the made file) and $R (the oracle's output)
  // spelled out.
  std::string Expand(std::string command, const std::string& made) const {
    const std::pair<const char*, std::string> words[] = {
        {"$P", Path("src.ppm")}, {"$S", Path("src.png")}, {"$A", Path("alpha.png")},
        {"$B", Path("second.png")}, {"$O", Path(made)}, {"$R", Path(made + ".ref")}};
    for (const auto& [key, value] : words)
      for (std::size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, 2, ShellQuote(value));
    return command;
  }

  kaocg_test::TempDir dir_;
};

enum class Oracle { kPnm, kPng };

struct OracleCase {
  const char* name;
  const char* file;
  std::vector<std::string> programs;
  const char* make;
  const char* oracle;
  Oracle kind;
  int tolerance;
  bool roundsWidth;  // JPEG pictures are widened to a multiple of 4
};

// Every new format and coding process against its own decoder. The
// tolerances: 0 where the oracle runs the same library with the same
// settings; 1 for CMYK, which ImageMagick turns into RGB with its own
// rounding.
const OracleCase kOracleCases[] = {
    {"progressive JPEG", "p.jpg", {"cjpeg", "djpeg"}, "cjpeg -progressive $P > $O", "djpeg -ppm $O > $R",
     Oracle::kPnm, 0, true},
    {"arithmetic JPEG", "a.jpg", {"cjpeg", "djpeg"}, "cjpeg -arithmetic $P > $O", "djpeg -ppm $O > $R",
     Oracle::kPnm, 0, true},
    {"progressive arithmetic grey JPEG", "pag.jpg", {"cjpeg", "djpeg"},
     "cjpeg -grayscale -progressive -arithmetic $P > $O", "djpeg -ppm $O > $R", Oracle::kPnm, 0, true},
    {"CMYK JPEG", "cmyk.jpg", {"/usr/bin/convert"}, "/usr/bin/convert $P -colorspace CMYK $O",
     "/usr/bin/convert $O -colorspace sRGB PNG24:$R", Oracle::kPng, 1, true},
    {"lossy WebP", "l.webp", {"cwebp", "dwebp"}, "cwebp -q 80 $S -o $O", "dwebp $O -o $R", Oracle::kPng, 0, false},
    {"lossless WebP", "ll.webp", {"cwebp", "dwebp"}, "cwebp -lossless $A -o $O", "dwebp $O -o $R", Oracle::kPng, 0,
     false},
    {"lossy WebP with alpha", "la.webp", {"cwebp", "dwebp"}, "cwebp -q 70 $A -o $O", "dwebp $O -o $R", Oracle::kPng,
     0, false},
    {"animated WebP", "anim.webp", {"img2webp", "webpmux", "dwebp"}, "img2webp -loop 0 -d 80 $A $B -o $O",
     "webpmux -get frame 1 $O -o $R.webp && dwebp $R.webp -o $R", Oracle::kPng, 0, false},
    {"GIF with transparency", "t.gif", {"/usr/bin/convert"}, "/usr/bin/convert $A $O",
     "/usr/bin/convert $O'[0]' -background black -flatten PNG24:$R", Oracle::kPng, 0, false},
    {"interlaced GIF87a", "i.gif", {"/usr/bin/convert"}, "/usr/bin/convert $S -interlace GIF GIF87:$O",
     "/usr/bin/convert $O'[0]' -background black -flatten PNG24:$R", Oracle::kPng, 0, false},
    {"animated GIF", "anim.gif", {"/usr/bin/convert"}, "/usr/bin/convert -delay 10 $B $A -loop 0 $O",
     "/usr/bin/convert $O'[0]' -background black -flatten PNG24:$R", Oracle::kPng, 0, false},
    {"GIF frame inside a larger screen", "page.gif", {"/usr/bin/convert"},
     "/usr/bin/convert $S -page 50x40+9+6 $O",
     "/usr/bin/convert $O'[0]' -background black -flatten PNG24:$R", Oracle::kPng, 0, false},
    {"HEIC", "h.heic", {"heif-enc", "heif-convert"}, "heif-enc -q 80 $S -o $O", "heif-convert $O $R.png && mv $R.png $R",
     Oracle::kPng, 0, false},
    {"HEIC with alpha", "ha.heic", {"heif-enc", "heif-convert"}, "heif-enc -q 80 $A -o $O",
     "heif-convert $O $R.png && mv $R.png $R", Oracle::kPng, 0, false},
    {"AVIF", "a.avif", {"heif-enc", "heif-convert"}, "heif-enc -A -q 80 $S -o $O",
     "heif-convert $O $R.png && mv $R.png $R", Oracle::kPng, 0, false},
};

TEST_F(PictureFiles, EachFormatReadsAsItsOwnDecoderShowsIt) {
  std::string skipped;
  int compared = 0;
  for (const OracleCase& c : kOracleCases) {
    SCOPED_TRACE(c.name);
    bool tools = true;
    for (const std::string& p : c.programs) tools = tools && Have(p);
    if (!tools) {
      skipped += std::string(" ") + c.name + " (its programs are missing);";
      continue;
    }
    const bool heif = std::string(c.file).ends_with(".heic") || std::string(c.file).ends_with(".avif");
    if (heif && !PictureFormatReadable(PictureFormat::kHeic)) {
      skipped += std::string(" ") + c.name + " (this build has no libheif);";
      continue;
    }
    ASSERT_TRUE(Shell(Expand(c.make, c.file))) << Expand(c.make, c.file);
    ASSERT_TRUE(Shell(Expand(c.oracle, c.file))) << Expand(c.oracle, c.file);
    Rgb ref;
    ASSERT_TRUE(c.kind == Oracle::kPnm ? ReadPnmRef(Path(c.file) + ".ref", ref) : ReadPngRef(Path(c.file) + ".ref", ref));

    CDIB work;
    std::string message;
    ASSERT_EQ(ReadPictureFile(Path(c.file), work, message), PictureReadResult::kRead) << message;
    ASSERT_EQ(work.GetBitCount(), 24);
    EXPECT_FALSE(work.IsTopDown());
    EXPECT_EQ(work.GetWidth(), c.roundsWidth ? (ref.width + 3) / 4 * 4 : ref.width);
    const int difference = Difference(Shown(work, ref.width), ref);
    EXPECT_GE(difference, 0) << "the sizes differ";
    EXPECT_LE(difference, c.tolerance);
    // The added columns are black.
    const Rgb whole = Shown(work, work.GetWidth());
    for (int y = 0; y < whole.height; ++y)
      for (int x = ref.width; x < whole.width; ++x)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(whole.rgb[(std::size_t(y) * whole.width + x) * 3 + k], 0);
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "no format could be compared:" << skipped;
  if (!skipped.empty()) std::printf("not compared:%s\n", skipped.c_str());
}

// What the own decoder reads stays with it: the whole read of a baseline
// file is the own decoder's, byte for byte.
TEST_F(PictureFiles, BaselineJpegStaysWithTheOwnDecoder) {
  if (!Have("cjpeg")) GTEST_SKIP() << "cjpeg is missing";
  for (const char* options : {"", "-optimize -sample 2x2", "-grayscale -restart 1"}) {
    SCOPED_TRACE(options);
    ASSERT_TRUE(Shell(std::string("cjpeg ") + options + " " + Expand("$P > $O", "b.jpg")));
    const Bytes file = kaocg_test::ReadFileBytes(Path("b.jpg"));
    CDIB own, read;
    std::string message;
    ASSERT_TRUE(ReadJpegFile(file.data(), file.size(), "b.jpg", own, message));
    ASSERT_EQ(ReadPictureFile(Path("b.jpg"), read, message), PictureReadResult::kRead);
    EXPECT_EQ(read.GetWidth(), own.GetWidth());
    EXPECT_EQ(Bytes(read.GetBits(), read.GetBits() + read.GetBitsSize()),
              Bytes(own.GetBits(), own.GetBits() + own.GetBitsSize()));
  }
}

// Where stored pixel (sx, sy) of a w × h picture shows after EXIF
// orientation n, written from the eight values' definitions.
void ShownAt(int n, int w, int h, int sx, int sy, int& x, int& y) {
  switch (n) {
    case 1: x = sx, y = sy; break;
    case 2: x = w - 1 - sx, y = sy; break;               // mirrored left to right
    case 3: x = w - 1 - sx, y = h - 1 - sy; break;       // turned half round
    case 4: x = sx, y = h - 1 - sy; break;               // mirrored top to bottom
    case 5: x = sy, y = sx; break;                       // transposed
    case 6: x = h - 1 - sy, y = sx; break;               // turned a quarter clockwise
    case 7: x = h - 1 - sy, y = w - 1 - sx; break;       // transversed
    default: x = sy, y = w - 1 - sx; break;              // 8: a quarter anticlockwise
  }
}

Rgb Oriented(const Rgb& stored, int n) {
  const bool swaps = n >= 5;
  Rgb out{swaps ? stored.height : stored.width, swaps ? stored.width : stored.height, {}};
  out.rgb.resize(stored.rgb.size());
  for (int sy = 0; sy < stored.height; ++sy)
    for (int sx = 0; sx < stored.width; ++sx) {
      int x = 0, y = 0;
      ShownAt(n, stored.width, stored.height, sx, sy, x, y);
      for (int k = 0; k < 3; ++k)
        out.rgb[(std::size_t(y) * out.width + x) * 3 + k] = stored.rgb[(std::size_t(sy) * stored.width + sx) * 3 + k];
    }
  return out;
}

// The pixels a..f of a 3 × 2 picture and where each orientation shows them.
TEST(Orientation, TurnsAsEachValueSays) {
  CDIB stored;
  ASSERT_TRUE(stored.Create(3, -2, nullptr, 24));
  for (int i = 0; i < 6; ++i) *stored.GetPixelAddress(i % 3, i / 3) = static_cast<std::uint8_t>('a' + i);
  const struct {
    int n;
    int width;
    const char* shown;  // rows top first
  } cases[] = {
      {1, 3, "abcdef"}, {2, 3, "cbafed"}, {3, 3, "fedcba"}, {4, 3, "defabc"},
      {5, 2, "adbecf"}, {6, 2, "daebfc"}, {7, 2, "fcebda"}, {8, 2, "cfbead"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    CDIB picture;
    ASSERT_TRUE(picture.Copy(stored));
    ASSERT_TRUE(orientation::Apply(picture, 3, 2, c.n, false));
    ASSERT_EQ(picture.GetWidth(), c.width);
    ASSERT_EQ(picture.GetHeight(), 6 / c.width);
    EXPECT_FALSE(picture.IsTopDown());
    std::string shown;
    for (int i = 0; i < 6; ++i) shown += static_cast<char>(*picture.GetPixelAddress(i % c.width, i / c.width));
    EXPECT_EQ(shown, c.shown);
  }
}

// A JPEG's rounded width: the turn takes the real columns only and rounds
// the turned width again.
TEST(Orientation, RoundedWidthTurnsTheRealColumnsOnly) {
  CDIB stored;
  ASSERT_TRUE(stored.Create(8, -3, nullptr, 24));  // 5 real columns, 3 added
  stored.Fill(0x00FFFFFF);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) *stored.GetPixelAddress(x, y) = static_cast<std::uint8_t>(10 * y + x);
  ASSERT_TRUE(orientation::Apply(stored, 5, 3, 6, true));
  ASSERT_EQ(stored.GetWidth(), 4);
  ASSERT_EQ(stored.GetHeight(), 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(*stored.GetPixelAddress(x, y), 10 * (2 - x) + y);
    EXPECT_EQ(*stored.GetPixelAddress(3, y), 0) << "the added column is black";
  }
}

// A TIFF structure of one image directory holding the orientation tag
// (type SHORT, count 1) after `before` other entries.
Bytes Tiff(bool bigEndian, int value, int before = 0, std::uint16_t type = 3) {
  Bytes t;
  const auto u16 = [&](unsigned v) {
    bigEndian ? t.insert(t.end(), {std::uint8_t(v >> 8), std::uint8_t(v)}) : t.insert(t.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
  };
  const auto u32 = [&](std::uint32_t v) {
    if (bigEndian) {
      u16(v >> 16), u16(v & 0xFFFF);
    } else {
      u16(v & 0xFFFF), u16(v >> 16);
    }
  };
  t.insert(t.end(), bigEndian ? std::initializer_list<std::uint8_t>{'M', 'M', 0, 42} : std::initializer_list<std::uint8_t>{'I', 'I', 42, 0});
  u32(8);
  u16(static_cast<unsigned>(before + 1));
  for (int i = 0; i < before; ++i) u16(0x010F), u16(2), u32(1), u32(0);  // Make, one ASCII byte
  u16(0x0112), u16(type), u32(1), u16(static_cast<unsigned>(value)), u16(0);
  u32(0);
  return t;
}

TEST(Orientation, TagReaderTakesHostileData) {
  const auto truncated = [](Bytes b, std::size_t n) {
    b.resize(n);
    return b;
  };
  const struct {
    const char* name;
    Bytes tiff;
    int expected;
  } cases[] = {
      {"little-endian", Tiff(false, 6), 6},
      {"big-endian after two other entries", Tiff(true, 8, 2), 8},
      {"1", Tiff(false, 1), 1},
      {"a value past 8", Tiff(false, 9), 1},
      {"a value of 0", Tiff(true, 0), 1},
      {"a LONG, not a SHORT", Tiff(false, 6, 0, 4), 1},
      {"cut inside the entry", truncated(Tiff(false, 6), 16), 1},
      {"the directory past the end", [] { Bytes b = Tiff(false, 6); b[4] = 0xF0; return b; }(), 1},
      {"an entry count far past the data", [] { Bytes b = Tiff(false, 6, 1); b[8] = 0xFF, b[9] = 0xFF; return b; }(), 6},
      {"no TIFF header", Bytes{'I', 'I', 0, 0, 8, 0, 0, 0}, 1},
      {"empty", Bytes{}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orientation::FromTiff(c.tiff.data(), c.tiff.size()), c.expected) << c.name;
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
    exif.insert(exif.end(), c.tiff.begin(), c.tiff.end());
    EXPECT_EQ(orientation::FromExif(exif.data(), exif.size()), c.expected) << c.name;
  }
}

// All eight orientations set by exiftool, on a file of each JPEG decoder,
// and by a WebP EXIF chunk: the picture shows as the unturned file's
// picture turned by the definition above.
TEST_F(PictureFiles, ExifOrientationTurnsJpegAndWebp) {
  if (!Have("cjpeg") || !Have("exiftool")) GTEST_SKIP() << "cjpeg or exiftool is missing";
  struct Source {
    const char* file;
    const char* make;
    bool jpeg;
  };
  std::vector<Source> sources = {{"base.jpg", "cjpeg $P > $O", true}, {"prog.jpg", "cjpeg -progressive $P > $O", true}};
  if (Have("cwebp") && Have("webpmux")) sources.push_back({"still.webp", "cwebp -lossless $S -o $O", false});
  for (const Source& s : sources) {
    ASSERT_TRUE(Shell(Expand(s.make, s.file)));
    CDIB plain;
    std::string message;
    ASSERT_EQ(ReadPictureFile(Path(s.file), plain, message), PictureReadResult::kRead) << message;
    const Rgb stored = Shown(plain, kW);
    for (int n = 1; n <= 8; ++n) {
      SCOPED_TRACE(std::string(s.file) + " orientation " + std::to_string(n));
      const std::string turned = "turned-" + std::to_string(n) + "-" + s.file;
      if (s.jpeg) {
        ASSERT_TRUE(Shell("exiftool -n -Orientation=" + std::to_string(n) + " -o " + ShellQuote(Path(turned)) + " " +
                        ShellQuote(Path(s.file))));
      } else {
        kaocg_test::WriteFile(Path("exif.bin"), Tiff(n % 2 == 0, n));
        ASSERT_TRUE(Shell("webpmux -set exif " + ShellQuote(Path("exif.bin")) + " " + ShellQuote(Path(s.file)) + " -o " +
                        ShellQuote(Path(turned))));
      }
      CDIB work;
      ASSERT_EQ(ReadPictureFile(Path(turned), work, message), PictureReadResult::kRead) << message;
      const Rgb expected = Oriented(stored, n);
      EXPECT_EQ(work.GetWidth(), s.jpeg ? (expected.width + 3) / 4 * 4 : expected.width);
      EXPECT_EQ(Shown(work, expected.width), expected);
    }
  }
}

TEST(PictureFormat, ToldByTheFirstBytes) {
  const auto bytes = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
  const auto ftyp = [](std::string_view major, std::string_view compatible) {
    std::string box = std::string("\0\0\0", 3) + char(16 + compatible.size()) + "ftyp" + std::string(major) +
                      std::string("\0\0\0\0", 4) + std::string(compatible);
    return Bytes(box.begin(), box.end());
  };
  using F = PictureFormat;
  const struct {
    const char* name;
    Bytes data;
    PictureFormat format;
  } cases[] = {
      {"BMP", bytes("BM\x36\0\0\0"), F::kBmp},
      {"PNG", bytes("\x89PNG\r\n\x1A\n"), F::kPng},
      {"JPEG", bytes("\xFF\xD8\xFF\xE0"), F::kJpeg},
      {"GIF87a", bytes("GIF87a"), F::kGif},
      {"GIF89a", bytes("GIF89a\x01\0"), F::kGif},
      {"WebP", bytes(std::string_view("RIFF\x24\0\0\0WEBPVP8 ", 16)), F::kWebp},
      {"RIFF but WAVE", bytes(std::string_view("RIFF\x24\0\0\0WAVEfmt ", 16)), F::kUnknown},
      {"HEIC", ftyp("heic", "mif1heic"), F::kHeic},
      {"HEIF of generic brand", ftyp("mif1", "miafheic"), F::kHeic},
      {"AVIF", ftyp("avif", "mif1miaf"), F::kAvif},
      {"AVIF under the generic brand", ftyp("mif1", "mif1avifmiaf"), F::kAvif},
      {"an MP4 video", ftyp("isom", "iso2mp41"), F::kUnknown},
      {"TIFF little-endian", bytes(std::string_view("II*\0\x08\0\0\0", 8)), F::kTiff},
      {"TIFF big-endian", bytes(std::string_view("MM\0*\0\0\0\x08", 8)), F::kTiff},
      {"JPEG XL codestream", bytes("\xFF\x0A\xFA"), F::kJpegXl},
      {"JPEG XL container", bytes(std::string_view("\0\0\0\x0CJXL \r\n\x87\n", 12)), F::kJpegXl},
      {"JPEG 2000", bytes(std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)), F::kJpeg2000},
      {"PSD", bytes("8BPS\0\x01"), F::kPsd},
      {"ICO", bytes(std::string_view("\0\0\1\0\1\0", 6)), F::kIco},
      {"QOI", bytes("qoif"), F::kQoi},
      {"text", bytes("hello"), F::kUnknown},
      {"one byte of a BMP", bytes("B"), F::kUnknown},
      {"empty", Bytes{}, F::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectPictureFormat(c.data.data(), c.data.size()), c.format) << c.name;
}

// A file of no format read is refused naming the format where it is known,
// and damaged files of each format keep that format's message.
TEST_F(PictureFiles, RefusedFilesGetTheirFormatsMessages) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string expected;
  };
  const auto head = [&](const std::string& file, std::size_t keep) {
    Bytes b = kaocg_test::ReadFileBytes(Path(file));
    b.resize(std::min(b.size(), keep));
    return b;
  };
  std::vector<Case> cases = {
      {"text.jpg", Bytes{'h', 'e', 'l', 'l', 'o'}, Message("text.jpg", res::IDS_PICTURE_FORMAT_UNKNOWN)},
      {"empty.png", Bytes{}, Message("empty.png", res::IDS_PICTURE_FORMAT_UNKNOWN)},
      {"scan.tif", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}, "scan.tif\nTIFF形式の画像ファイルには対応していません。"},
      {"icon.psd", Bytes{'8', 'B', 'P', 'S', 0, 1}, "icon.psd\nPSD形式の画像ファイルには対応していません。"},
      {"soi only.jpg", Bytes{0xFF, 0xD8}, Message("soi only.jpg", res::IDS_JPEG_HEADER_FAILED)},
      {"header only.gif", Bytes{'G', 'I', 'F', '8', '9', 'a'}, Message("header only.gif", res::IDS_GIF_READ_FAILED)},
      {"lossless.jpg", [] {  // a lossless frame header (SOF3), which the library does not take
         Bytes b = {0xFF, 0xD8, 0xFF, 0xC3, 0, 11, 8, 0, 8, 0, 8, 1, 1, 0x11, 0};
         b.insert(b.end(), {0xFF, 0xD9});
         return b;
       }(), Message("lossless.jpg", res::IDS_JPEG_HEADER_FAILED)},
  };
  // Files made by their programs and cut in half; a build without libheif
  // refuses HEIC and AVIF files by name.
  const struct {
    const char* file;
    const char* program;
    const char* make;
    int id;
    const char* unread;  // the message's text without libheif
  } made[] = {
      {"cut.jpg", "cjpeg", "cjpeg -progressive $P > $O", res::IDS_JPEG_DECODE_FAILED, nullptr},
      {"cut.webp", "cwebp", "cwebp -q 80 $S -o $O", res::IDS_WEBP_READ_FAILED, nullptr},
      {"cut.gif", "/usr/bin/convert", "/usr/bin/convert $S $O", res::IDS_GIF_READ_FAILED, nullptr},
      {"cut.heic", "heif-enc", "heif-enc $S -o $O", res::IDS_HEIC_READ_FAILED, "HEIC形式の画像ファイルには対応していません。"},
      {"cut.avif", "heif-enc", "heif-enc -A $S -o $O", res::IDS_AVIF_READ_FAILED, "AVIF形式の画像ファイルには対応していません。"},
  };
  const bool heif = PictureFormatReadable(PictureFormat::kHeic);
  for (const auto& m : made) {
    if (!Have(m.program)) continue;
    ASSERT_TRUE(Shell(Expand(m.make, m.file))) << m.file;
    const std::size_t size = kaocg_test::ReadFileBytes(Path(m.file)).size();
    cases.push_back({m.file, head(m.file, size / 2),
                     m.unread && !heif ? std::string(m.file) + "\n" + m.unread : Message(m.file, m.id)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kaocg_test::WriteFile(Path(c.name), c.bytes);
    CDIB work;
    ASSERT_TRUE(work.Create(3, -3, nullptr, 24));
    work.Fill(0x00336699);
    std::string message;
    EXPECT_EQ(ReadPictureFile(Path(c.name), work, message), PictureReadResult::kRefused);
    EXPECT_EQ(message, c.expected);
    EXPECT_EQ(work.GetWidth(), 3);
    EXPECT_EQ(*work.GetPixelAddress(1, 1), 0x33) << "the work picture stays as it was (blue first)";
  }
}

TEST(PictureFormat, HeifWithoutTheLibraryIsRefusedByName) {
  EXPECT_EQ(UnreadFormatMessage("face.heic", PictureFormat::kHeic), "face.heic\nHEIC形式の画像ファイルには対応していません。");
  EXPECT_EQ(UnreadFormatMessage("face.avif", PictureFormat::kAvif), "face.avif\nAVIF形式の画像ファイルには対応していません。");
}

// Tiny files that claim pictures past the caps are refused from their
// headers (under the sanitizers a decode would have to allocate gigabytes).
TEST_F(PictureFiles, OversizedClaimsAreRefusedBeforeDecoding) {
  struct Case {
    const char* name;
    Bytes bytes;
    int id;
  };
  std::vector<Case> cases = {
      // Logical screen and frame of 65535 × 65535: 12 GB as the work picture.
      {"huge.gif", {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF,
                    0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x4C, 0x01, 0, 0x3B},
       res::IDS_GIF_READ_FAILED},
      // An extended WebP whose canvas is 70000 × 70000.
      {"huge.webp", [] {
         Bytes b = {'R', 'I', 'F', 'F', 22, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 0, 0, 0, 0};
         for (int side = 0; side < 2; ++side) b.insert(b.end(), {0x6F, 0x11, 0x01});  // 70000 - 1
         return b;
       }(), res::IDS_WEBP_READ_FAILED},
      // A progressive frame of 65500 × 65500 and the header of its first
      // scan: the headers read, the picture is refused before decoding.
      {"huge.jpg", {0xFF, 0xD8, 0xFF, 0xC2, 0, 17, 8, 0xFF, 0xDC, 0xFF, 0xDC, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0,
                    0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0, 3, 0, 0, 0, 0, 0xFF, 0xD9},
       res::IDS_JPEG_DECODE_FAILED},
  };
  if (Have("heif-enc") && PictureFormatReadable(PictureFormat::kHeic)) {
    // A real file with its image spatial extents rewritten to 70000 × 70000.
    const std::string png = ::testing::TempDir() + "/kaocg-huge-src.png";
    Bytes pixels(16 * 16 * 3, 0x80), encoded;
    ASSERT_TRUE(pngfile::Encode(pixels.data(), 16, 16, pngfile::Layout::kRgb, encoded));
    kaocg_test::WriteFile(png, encoded);
    const std::string heic = ::testing::TempDir() + "/kaocg-huge.heic";
    ASSERT_TRUE(Shell("heif-enc " + ShellQuote(png) + " -o " + ShellQuote(heic)));
    Bytes b = kaocg_test::ReadFileBytes(heic);
    std::remove(png.c_str());
    std::remove(heic.c_str());
    bool patched = false;
    for (std::size_t i = 0; i + 16 <= b.size(); ++i)
      if (std::string_view(reinterpret_cast<const char*>(&b[i]), 4) == "ispe") {
        for (std::size_t side = 0; side < 2; ++side) {
          std::uint8_t* p = &b[i + 8 + 4 * side];
          p[0] = 0, p[1] = 0x01, p[2] = 0x11, p[3] = 0x70;  // 70000
        }
        patched = true;
      }
    ASSERT_TRUE(patched);
    cases.push_back({"huge.heic", b, res::IDS_HEIC_READ_FAILED});
  }
  for (const Case& c : cases) {
    CDIB work;
    std::string message;
    EXPECT_EQ(ReadPictureBytes(c.bytes.data(), c.bytes.size(), c.name, work, message), PictureReadResult::kRefused)
        << c.name;
    EXPECT_EQ(message, Message(c.name, c.id));
    EXPECT_TRUE(work.IsEmpty()) << c.name;
  }
}

}  // namespace
