// The "g1t" subcommands of kaocgtool, run as a program on files made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "import/DIB.h"
#include "import/PngFile.h"
#include "support/FileBytes.h"
#include "support/PictureOracles.h"
#include "support/KaocgTool.h"
#include "support/TempDir.h"
#include "zfx/BinaryStream.h"
#include "zfx/G1TFile.h"
#include "zfx/Image.h"
#include "zfx/PixelFormat.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The tool's two output streams together, for checks that hold whichever
// stream a line went to.
struct ToolRun {
  int status;
  std::string out;
};

// Joins standard output and then standard error into one string, so a check can count lines or
// find a name without knowing which stream the tool used.
ToolRun RunTool(const std::string& arguments) {
  const kaocg_test::KaocgToolRun r = kaocg_test::RunKaocgTool(arguments);
  return {r.status, r.out + r.err};
}

// Each test gets a fresh temporary folder, and Path names a file inside it.
class G1tCommands : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  kaocg_test::TempDir dir_;
};

// Byte i is i*29+3 kept to 8 bits, so byte 0 is 3, byte 1 is 32 and byte 9 is 264 mod 256 = 8;
// every channel varies, alpha included.
Bytes Pattern(std::uint32_t w, std::uint32_t h) {
  Bytes p(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = std::uint8_t(i * 29 + 3);
  return p;
}

// Builds a one-texture G1T in memory from the square Pattern picture, with the given platform and
// pixel format.
Bytes MakeFace(std::uint32_t side, std::int32_t platform, std::int32_t format) {
  zfx::CImage image;
  image.Create(side, side, zfx::kImageDirect);
  image.ImportBytes(Pattern(side, side), zfx::kChannelAll);
  zfx::CG1TFileImpl file;
  file.SetPlatform(platform);
  file.AddTexture();
  file.SetImage(file.GetTexture(0), image);
  file.GetTexture(0).SetFormats(format, zfx::TQR_PIXEL_FORMAT_NONE);
  // Validate may change the stored format for the platform: RGBA8 on platform 0 comes out as
  // BGRA8, as the info output below shows.
  file.Validate();
  // The first Write goes to a writer that only counts, and its result sizes the buffer that the
  // second Write fills.
  zfx::CBinaryWriterForUpdateSize counter;
  Bytes out(file.Write(counter));
  zfx::CBinaryWriterToMemory writer(out.data(), std::uint32_t(out.size()));
  file.Write(writer);
  return out;
}

using kaocg_test::ReadFileBytes;
using kaocg_test::WriteFile;

TEST_F(G1tCommands, InfoPrintsHeaderAndTextures) {
  WriteFile(Path("face.g1t"), MakeFace(64, 0, zfx::TQR_PIXEL_FORMAT_RGBA8));
  const ToolRun r = RunTool("g1t info " + Path("face.g1t"));
  EXPECT_EQ(r.status, 0) << r.out;
  // The file size is the 64 x 64 x 4 = 16384 pixel bytes plus 44 bytes of headers.
  EXPECT_EQ(r.out,
            "signature: G1TG\nversion: 0060\nfile size: 16428\nheader size: 32\ntexture count: 1\n"
            "platform: 0\nextra data size: 0\n"
            "texture 0: format 1 TQR_PIXEL_FORMAT_BGRA8, 64 x 64, mips 1, plain, extended header no, "
            "extra records 0\n");
}

// Failures of a well-formed command line: one line naming the file.
TEST_F(G1tCommands, FailuresExitWithOneLine) {
  // These are 100 bytes of 7 with no G1T signature, and a PNG signature with nothing after it.
  WriteFile(Path("junk.g1t"), Bytes(100, 7));
  WriteFile(Path("junk.png"), Bytes(pngfile::kSignature, pngfile::kSignature + 8));
  const std::pair<std::string, std::string> cases[] = {  // the command, the file its line names
      {"g1t info /nonexistent/file.g1t", "/nonexistent/file.g1t"},
      {"g1t info " + Path("junk.g1t"), Path("junk.g1t")},
      {"g1t decode " + Path("junk.g1t") + " " + Path("out"), Path("junk.g1t")},
      {"g1t encode " + Path("missing.png") + " " + Path("out"), Path("missing.png")},
      {"g1t encode " + Path("junk.png") + " " + Path("out"), Path("junk.png")}};
  for (const auto& [c, file] : cases) {
    const ToolRun r = RunTool(c);
    EXPECT_EQ(r.status, 1) << c;
    // rfind at position 0 tests that the text starts with the prefix.
    EXPECT_EQ(r.out.rfind("kaocgtool: ", 0), 0u) << c << ": " << r.out;
    // Exactly one newline across both streams together, so each failure is a single line.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c << ": " << r.out;
    EXPECT_NE(r.out.find(file), std::string::npos) << c << ": " << r.out;
    // Checked after every case: no failing command leaves an output file behind.
    EXPECT_FALSE(fs::exists(Path("out")));
  }
  // --help exits 0, so status 1 above comes from the failures themselves.
  EXPECT_EQ(RunTool("g1t info --help").status, 0);
}

TEST_F(G1tCommands, DecodeWritesTheEditorsPicture) {
  // Platform 1 with tiled BGRA8: decoding must give back the same pattern in plain row order.
  WriteFile(Path("face.g1t"), MakeFace(16, 1, zfx::TQR_PIXEL_FORMAT_TILE_BGRA8));
  const ToolRun r = RunTool("g1t decode " + Path("face.g1t") + " " + Path("face.png"));
  ASSERT_EQ(r.status, 0) << r.out;
  const Bytes png = ReadFileBytes(Path("face.png"));
  pngfile::RgbaImage picture;
  ASSERT_TRUE(pngfile::Decode(png.data(), png.size(), picture));
  // Byte 25 of a PNG is the IHDR colour type, and 6 is RGBA.
  EXPECT_EQ(png[25], 6);  // RGBA
  ASSERT_EQ(picture.width, 16u);
  ASSERT_EQ(picture.height, 16u);
  EXPECT_EQ(picture.pixels, Pattern(16, 16));
  // ImageMagick reads the file as a second reader only when it is installed.
  if (kaocg_test::HaveImageMagick()) {
    kaocg_test::RgbaPicture read;
    ASSERT_TRUE(kaocg_test::DecodeRgbaWithImageMagick(Path("face.png"), Path("im"), read));
    EXPECT_EQ(read, (kaocg_test::RgbaPicture{16, 16, Pattern(16, 16)}));
  }
}

TEST_F(G1tCommands, EncodeFollowsTheNewFaceSequence) {
  const Bytes pixels = Pattern(32, 32);
  Bytes png;
  ASSERT_TRUE(pngfile::Encode(pixels.data(), 32, 32, pngfile::Layout::kRgba, png));
  WriteFile(Path("in.png"), png);
  CDIB bmp;
  // The BMP's pixels are not compared; this input only drives the format and platform options.
  ASSERT_TRUE(bmp.Create(32, 32, nullptr, 24));
  ASSERT_TRUE(bmp.SaveToFile(Path("in.bmp")));

  // Default: RGBA8 on platform 0, which validation stores as BGRA8 and
  // reports; the result equals the editor's own encoding.
  ToolRun r = RunTool("g1t encode " + Path("in.png") + " " + Path("out.g1t"));
  ASSERT_EQ(r.status, 0) << r.out;
  // The validation warning is printed, but the exit status stays 0.
  EXPECT_EQ(r.out, "kaocgtool: g1t encode: It is unsupported format in the platform\n");
  EXPECT_EQ(ReadFileBytes(Path("out.g1t")), MakeFace(32, 0, zfx::TQR_PIXEL_FORMAT_RGBA8));

  // Format 6 on platform 3 is stored and reported as format 16, TILE_DXT1.
  r = RunTool("g1t encode " + Path("in.bmp") + " " + Path("dxt.g1t") + " --format 6 --platform 3");
  ASSERT_EQ(r.status, 0) << r.out;
  r = RunTool("g1t info " + Path("dxt.g1t"));
  EXPECT_NE(r.out.find("platform: 3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("format 16 TQR_PIXEL_FORMAT_TILE_DXT1, 32 x 32"), std::string::npos) << r.out;

  // The 24 x 32 picture is refused with a message naming its size, and no file is written.
  const Bytes odd(24 * 32 * 4, 0);
  ASSERT_TRUE(pngfile::Encode(odd.data(), 24, 32, pngfile::Layout::kRgba, png));
  WriteFile(Path("odd.png"), png);
  r = RunTool("g1t encode " + Path("odd.png") + " " + Path("odd.g1t"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("24 x 32"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(Path("odd.g1t")));
}

}  // namespace
