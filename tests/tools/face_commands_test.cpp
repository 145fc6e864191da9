// The face commands of kaocgtool for modders, run as a program on a demo
// installation: export-all against the archives' entries, the one-picture
// import against an area-averaged reference computed here, the refusal of
// every writing command beside a running editor, and PNG output equal to
// what the tool wrote before it used libpng.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "facedata/Bushou.h"
#include "facedata/FaceMask.h"
#include "facedata/ImageArchiveFormat.h"
#include "facedata/LinkArchive.h"
#include "facedata/OfficerTable.h"
#include "facedata/RegistrationJournal.h"
#include "import/DIB.h"
#include "import/PngFile.h"
#include "platform/FaultInjection.h"
#include "res/strings.h"
#include "support/FileBytes.h"
#include "support/KaocgTool.h"
#include "support/PictureOracles.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace kaocg_func;
using Bytes = std::vector<std::uint8_t>;
using kaocg_test::KaocgToolRun;
using kaocg_test::ShellQuote;

constexpr int kExpansion = 1;
const char* const kSizeNames[kFaceSizeCount] = {"small", "medium", "large"};

// A fresh expansion installation for each test (each runs in a process of
// its own), with a private runtime folder for the mutexes.
class FaceCommands : public ::testing::Test {
 public:
  static constexpr int kShippedFaces = 4;

  FaceCommands() : runtime_("XDG_RUNTIME_DIR", (root_.path() / "run").string()) {
    fs::create_directories(root_.path() / "run");
    const KaocgToolRun r = Tool("demo-install " + ShellQuote(Demo().string()) + " --quiet --shipped-faces " +
                                std::to_string(kShippedFaces));
    EXPECT_EQ(r.status, 0) << r.err;
  }

  fs::path Demo() const { return root_.path() / "demo"; }
  fs::path Grp() const { return Demo() / "game" / "grp"; }
  fs::path UserFolder() const { return Demo() / "home" / "Documents" / "ZEVA" / "Velmora13"; }
  std::string Path(const std::string& name) const { return (root_.path() / name).string(); }

  KaocgToolRun Tool(const std::string& arguments) const {
    return kaocg_test::RunKaocgTool(arguments, "-u XDG_CONFIG_HOME HOME=" + ShellQuote((Demo() / "home").string()) +
                                                   " XDG_RUNTIME_DIR=" + ShellQuote((root_.path() / "run").string()));
  }

  // The RGBA pixels a face export of image number n writes.
  pngfile::RgbaImage Exported(int n) {
    const std::string out = Path("export-" + std::to_string(n) + ".png");
    const KaocgToolRun r = Tool("face export " + std::to_string(n) + " " + ShellQuote(out));
    EXPECT_EQ(r.status, 0) << r.err;
    const Bytes png = kaocg_test::ReadFileBytes(out);
    pngfile::RgbaImage image;
    EXPECT_TRUE(pngfile::Decode(png.data(), png.size(), image));
    return image;
  }

  kaocg_test::TempDir root_;
  kaocg_test::ScopedEnv runtime_;
};

Bytes Encoded(const Bytes& pixels, std::uint32_t width, std::uint32_t height, pngfile::Layout layout) {
  Bytes png;
  EXPECT_TRUE(pngfile::Encode(pixels.data(), width, height, layout, png));
  return png;
}

// Three opaque pictures of the face sizes, large first.
std::string WriteThreePictures(const FaceCommands& t, const std::string& prefix, std::uint8_t shade) {
  std::string words;
  for (int s = kFaceLarge; s >= kFaceSmall; --s) {
    const FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(s)];
    const Bytes rgb(static_cast<std::size_t>(g.visibleWidth * g.visibleHeight * 3), static_cast<std::uint8_t>(shade + s));
    const std::string path = t.Path(prefix + kSizeNames[s] + ".png");
    kaocg_test::WriteFile(path, Encoded(rgb, static_cast<std::uint32_t>(g.visibleWidth),
                                        static_cast<std::uint32_t>(g.visibleHeight), pngfile::Layout::kRgb));
    words += " " + ShellQuote(path);
  }
  return words;
}

std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::string Name(int face, int size) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d-%s.png", face, kSizeNames[size]);
  return name;
}

TEST_F(FaceCommands, ExportAllWritesEveryStoredFaceOnce) {
  for (int face : {1700, 1705}) ASSERT_EQ(Tool("face import " + std::to_string(face) + WriteThreePictures(*this, std::to_string(face), 40)).status, 0);

  const fs::path out = root_.path() / "all";
  const KaocgToolRun r = Tool("face export-all " + ShellQuote(out.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no progress line off a terminal
  const std::set<std::string> files = FilesIn(out);
  // Every entry of the three shipped archives and the used user slots.
  std::uint32_t expected = 2 * 3;
  for (int type : {kArchiveShippedLarge, kArchiveShippedMedium, kArchiveShippedSmall})
    expected += kArchiveConstants[kExpansion][static_cast<std::size_t>(type)].entryCount;
  EXPECT_EQ(files.size(), expected);
  EXPECT_EQ(r.out, std::to_string(expected) + " pictures written to " + out.string() + "\n");
  for (int s = 0; s < kFaceSizeCount; ++s) {
    for (int face : {0, 1177, 4000, 8179, 1700, 1705}) EXPECT_TRUE(files.count(Name(face, s))) << Name(face, s);
    // Faces 1198 to 1337 show the pictures of 1177 to 1316: written once.
    EXPECT_FALSE(files.count(Name(1198, s)));
    EXPECT_FALSE(files.count(Name(1701, s)));
  }

  // Each file is what face export writes for its picture.
  const struct {
    std::string file;
    int imageNumber;
  } samples[] = {{Name(0, kFaceLarge), 3304},       {Name(1, kFaceMedium), 4904}, {Name(8179, kFaceSmall), 8099},
                 {Name(1705, kFaceLarge), 1 + 5},   {Name(1700, kFaceSmall), 2203}};
  for (const auto& s : samples) {
    const Bytes png = kaocg_test::ReadFileBytes(out / s.file);
    pngfile::RgbaImage image;
    ASSERT_TRUE(pngfile::Decode(png.data(), png.size(), image)) << s.file;
    EXPECT_TRUE(image.pixels == Exported(s.imageNumber).pixels) << s.file;
  }

  // One size only.
  const fs::path small = root_.path() / "small";
  ASSERT_EQ(Tool("face export-all " + ShellQuote(small.string()) + " --size small").status, 0);
  EXPECT_EQ(FilesIn(small).size(), kArchiveConstants[kExpansion][kArchiveShippedSmall].entryCount + 2);
}

TEST_F(FaceCommands, ExportAllReportsABadEntryByNumberAndGoesOn) {
  // Slot 2 of the shipped small faces no longer holds a texture.
  const fs::path archive = Grp() / "KAO_S.s13";
  const ArchiveConstants& c = kArchiveConstants[kExpansion][kArchiveShippedSmall];
  const Bytes prefix = kaocg_test::ReadBytes(archive, 0, c.firstEntryOffset);
  LinkHeader header;
  std::vector<LinkIndexRecord> records;
  ASSERT_EQ(DecodeLinkIndex(prefix.data(), prefix.size(), &header, &records), LinkParseError::kNone);
  {
    fs::permissions(archive, fs::perms::owner_write, fs::perm_options::add);
    std::fstream f(archive, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(records[2].offset);
    f.write("JUNK", 4);
  }
  const fs::path out = root_.path() / "small";
  const KaocgToolRun r = Tool("face export-all " + ShellQuote(out.string()) + " --size small");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("face 2 (small, image number 6504)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 failed"), std::string::npos) << r.err;
  const std::set<std::string> files = FilesIn(out);
  EXPECT_EQ(files.size(), c.entryCount - 1);
  EXPECT_FALSE(files.count(Name(2, kFaceSmall)));
  EXPECT_TRUE(files.count(Name(3, kFaceSmall)));
}

// A picture with a different value in nearly every pixel and a varying
// alpha, so that neither nearest-pixel scaling nor skipping the black
// underlay passes.
Bytes TestPicture(int width, int height) {
  Bytes rgba;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      rgba.insert(rgba.end(), {std::uint8_t(x * 7 + y * 3), std::uint8_t((x * x + y * 5) % 251), std::uint8_t(x ^ y),
                               std::uint8_t(255 - (x + y) % 97)});
  return rgba;
}

struct Cut {
  double left, top, width, height;
};

// The mean of the cut's area under face pixel (i, j), each picture pixel
// first laid on black and weighted by how much of it the face pixel covers.
double AreaMean(const Bytes& rgba, int pictureWidth, const Cut& cut, int faceWidth, int faceHeight, int i, int j,
                int channel) {
  const double x0 = cut.left + cut.width * i / faceWidth, x1 = cut.left + cut.width * (i + 1) / faceWidth;
  const double y0 = cut.top + cut.height * j / faceHeight, y1 = cut.top + cut.height * (j + 1) / faceHeight;
  double sum = 0;
  for (int y = static_cast<int>(std::floor(y0)); y < y1; ++y) {
    for (int x = static_cast<int>(std::floor(x0)); x < x1; ++x) {
      const double share = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) * (std::min<double>(y + 1, y1) - std::max<double>(y, y0));
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * pictureWidth + x) * 4];
      sum += share * std::lround(p[channel] * p[3] / 255.0);
    }
  }
  return sum / ((x1 - x0) * (y1 - y0));
}

// Compares the stored faces of a user face with the area means of the cuts,
// where the face's mask leaves the colour as it is.
void ExpectFacesAreAreaMeans(FaceCommands& t, int face, const Bytes& rgba, int pictureWidth, const Cut (&cuts)[3]) {
  for (int s = kFaceSmall; s <= kFaceLarge; ++s) {
    SCOPED_TRACE(kSizeNames[s]);
    const FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(s)];
    const pngfile::RgbaImage stored = t.Exported(FaceToImageNumber(face, s, kExpansion));
    ASSERT_EQ(stored.width, static_cast<std::uint32_t>(g.textureSide));
    int compared = 0, wrong = 0;
    for (int j = 0; j < g.visibleHeight; ++j) {
      for (int i = 0; i < g.visibleWidth; ++i) {
        const MaskedPixel m = FaceMaskAt(s, i, j);
        if (m.clearColour || m.colourOr != 0) continue;
        ++compared;
        for (int c = 0; c < 3; ++c) {
          const double mean = AreaMean(rgba, pictureWidth, cuts[s], g.visibleWidth, g.visibleHeight, i, j, c);
          const int got = stored.pixels[(static_cast<std::size_t>(j) * stored.width + static_cast<std::size_t>(i)) * 4 + static_cast<std::size_t>(c)];
          if (std::abs(got - mean) > 0.5 + 1e-9 && ++wrong <= 5)
            ADD_FAILURE() << "(" << i << ", " << j << ") channel " << c << ": " << got << ", mean " << mean;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(compared, g.visibleWidth * g.visibleHeight * 9 / 10);
  }
}

TEST_F(FaceCommands, OnePictureImportAveragesTheCentredCuts) {
  constexpr int kWidth = 250, kHeight = 190;
  const Bytes rgba = TestPicture(kWidth, kHeight);
  kaocg_test::WriteFile(Path("one.png"), Encoded(rgba, kWidth, kHeight, pngfile::Layout::kRgba));

  const KaocgToolRun r = Tool("face import 1702 " + ShellQuote(Path("one.png")));
  ASSERT_EQ(r.status, 0) << r.err;
  // The largest centred square is 190 x 190 at column 30; the largest
  // centred 4:5 cut 152 x 190 at column 49.
  const Cut square{30, 0, 190, 190}, tall{49, 0, 152, 190};
  ExpectFacesAreAreaMeans(*this, 1702, rgba, kWidth, {square, tall, square});

  // The square named by --cut; the medium face keeps the centred cut.
  ASSERT_EQ(Tool("face import 1703 " + ShellQuote(Path("one.png")) + " --cut 7 11 121 121").status, 0);
  const Cut given{7, 11, 121, 121};
  ExpectFacesAreAreaMeans(*this, 1703, rgba, kWidth, {given, tall, given});

  // A cut outside the picture, and a picture too small for the medium cut,
  // are refused before anything is written.
  const Bytes before = kaocg_test::ReadFileBytes(UserFolder() / "GRP" / "EDIT_KAO_S.S13");
  KaocgToolRun refused = Tool("face import 1704 " + ShellQuote(Path("one.png")) + " --cut 100 0 151 151");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(Path("one.png")), std::string::npos) << refused.err;
  kaocg_test::WriteFile(Path("tiny.png"), Encoded(Bytes(3 * 9 * 4, 200), 3, 9, pngfile::Layout::kRgba));
  refused = Tool("face import 1704 " + ShellQuote(Path("tiny.png")));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(Path("tiny.png")), std::string::npos) << refused.err;
  EXPECT_TRUE(kaocg_test::ReadFileBytes(UserFolder() / "GRP" / "EDIT_KAO_S.S13") == before);
}

// FNV-1a over a whole file: the archives are too large to keep two copies
// of in memory.
std::uint64_t FileHash(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  std::uint64_t h = 1469598103934665603ull;
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) h = (h ^ static_cast<std::uint8_t>(buffer[static_cast<std::size_t>(i)])) * 1099511628211ull;
  }
  return h;
}

// A real run of face import ended at each call that changes the disk in
// turn, as a crash or a power cut ends it: the next command (a face export)
// settles the registration first, and the three sizes are then the old face
// or the new one, all three alike.
TEST_F(FaceCommands, AnImportEndedAtAnyChangeIsSettledByTheNextCommand) {
  const std::string oldPictures = WriteThreePictures(*this, "old", 40);
  const std::string newPictures = WriteThreePictures(*this, "new", 90);
  auto exportAll = [&] {
    std::vector<Bytes> faces;
    for (int s = kFaceLarge; s >= kFaceSmall; --s) faces.push_back(Exported(UserSlotImageNumber(0, s)).pixels);
    return faces;
  };
  ASSERT_EQ(Tool("face import 1700" + newPictures).status, 0);
  const std::vector<Bytes> newFace = exportAll();
  ASSERT_EQ(Tool("face import 1700" + oldPictures).status, 0);
  const std::vector<Bytes> oldFace = exportAll();
  ASSERT_NE(oldFace, newFace);

  const std::string environment = "-u XDG_CONFIG_HOME HOME=" + ShellQuote((Demo() / "home").string()) +
                                  " XDG_RUNTIME_DIR=" + ShellQuote((root_.path() / "run").string());
  int ended = 0;
  for (int n = 1; n < 100; ++n) {
    SCOPED_TRACE("ended at change " + std::to_string(n));
    const KaocgToolRun r = kaocg_test::RunKaocgTool("face import 1700" + newPictures,
                                                    environment + " KAOCGTOOL_EXIT_AT_CHANGE=" + std::to_string(n));
    if (r.status == 0) break;  // it made fewer changes than n
    ASSERT_EQ(r.status, platform::kFaultExitStatus) << r.err;
    ++ended;
    const std::vector<Bytes> now = exportAll();
    EXPECT_TRUE(now == oldFace || now == newFace);
    EXPECT_FALSE(fs::exists(UserFolder() / "GRP" / kJournalFileName));
    if (now == newFace) ASSERT_EQ(Tool("face import 1700" + oldPictures).status, 0);
  }
  EXPECT_GE(ended, 16);
}

TEST_F(FaceCommands, WritingCommandsRefuseBesideARunningEditor) {
  const std::string slot = std::to_string(kaocg::OfficerTableOf(kExpansion).rows[0].slot);
  // The user's archives and the ID archive exist before the editor starts.
  ASSERT_EQ(Tool("officers set " + slot + " 1700").status, 0);
  ASSERT_EQ(Tool("face import 1700" + WriteThreePictures(*this, "a", 10)).status, 0);
  const fs::path files[] = {UserFolder() / "GRP" / "EDIT_KAO_L.S13", UserFolder() / "GRP" / "EDIT_KAO_M.S13",
                            UserFolder() / "GRP" / "EDIT_KAO_S.S13", UserFolder() / "kaoeditvt.s13"};
  std::vector<std::uint64_t> before;
  for (const fs::path& f : files) before.push_back(FileHash(f));

  kaocg_test::TempDir one;
  kaocg_test::WriteFile(one.path() / "one.png", Encoded(TestPicture(64, 80), 64, 80, pngfile::Layout::kRgba));
  {
    kaocg_test::HeldMutex editor("ZEVA_VELM13_KAOCG_MUTEX");
    ASSERT_TRUE(editor.Holding());
    const std::string message = std::string("kaocgtool: ") + res::LoadString(res::IDS_EDITOR_RUNNING) + "\n";
    for (const std::string& command : {"officers set " + slot + " 4000",
                                       "face import 1701" + WriteThreePictures(*this, "b", 90),
                                       "face import 1701 " + ShellQuote((one.path() / "one.png").string())}) {
      SCOPED_TRACE(command);
      const KaocgToolRun r = Tool(command);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, message);
      EXPECT_EQ(r.out, "");
    }
    for (std::size_t i = 0; i < std::size(files); ++i) EXPECT_EQ(FileHash(files[i]), before[i]) << files[i];

    // Reading goes on.
    const KaocgToolRun list = Tool("officers list");
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("\t1700\t1700\n"), std::string::npos);
    EXPECT_EQ(Tool("officers list --json").status, 0);
    EXPECT_EQ(Tool("face export 1 " + ShellQuote(Path("read.png"))).status, 0);
    EXPECT_EQ(Tool("face export-all " + ShellQuote(Path("some")) + " --size small").status, 0);
    EXPECT_EQ(editor.Release(), 0);
  }
  const KaocgToolRun again = Tool("officers set " + slot + " 4000");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(FileHash(files[3]), before[3]);
}

TEST_F(FaceCommands, PngOutputHasTheOldOutputsPixels) {
  if (!kaocg_test::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  // Written by the tool before it used libpng, from the same demo portraits.
  for (int n : {3305, 4904, 6503}) {
    SCOPED_TRACE(n);
    const std::string now = Path("now.png");
    ASSERT_EQ(Tool("face export " + std::to_string(n) + " " + ShellQuote(now)).status, 0);
    kaocg_test::RgbaPicture fresh, old;
    ASSERT_TRUE(kaocg_test::DecodeRgbaWithImageMagick(now, Path("fresh"), fresh));
    ASSERT_TRUE(kaocg_test::DecodeRgbaWithImageMagick(
        std::string(KAOCG_TEST_DATA_DIR) + "/old_face_export_" + std::to_string(n) + ".png", Path("old"), old));
    EXPECT_GT(old.width, 0);
    EXPECT_TRUE(fresh == old);
  }
}

}  // namespace
