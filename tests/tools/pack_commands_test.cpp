// kaocgtool's face pack commands, run as a program on demo installations:
// a pack exported from one installation imports into another as the same
// faces with the changed officer's face, a second import reuses them, and a
// dry run or a damaged pack writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "facedata/Bushou.h"
#include "facedata/ImageArchiveFormat.h"
#include "import/PngFile.h"
#include "support/FileBytes.h"
#include "support/KaocgTool.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"

namespace {

namespace fs = std::filesystem;
using namespace kaocg_func;
using Bytes = std::vector<std::uint8_t>;
using kaocg_test::KaocgToolRun;
using kaocg_test::ShellQuote;

class PackCommands : public ::testing::Test {
 protected:
  // Every demo shares this run folder as XDG_RUNTIME_DIR.
  PackCommands() { fs::create_directories(root_.path() / "run"); }

  // A demo installation of the expansion named name, made on first use.
  fs::path Demo(const std::string& name) {
    // Each demo is installed only on its first use; later calls return the same folder, so faces
    // imported earlier stay in it.
    const fs::path demo = root_.path() / name;
    if (!fs::exists(demo)) {
      // --shipped-faces 4 gives each demo a small set of shipped faces; the user face numbers used
      // below begin at 1700.
      const KaocgToolRun r = kaocg_test::RunKaocgTool("demo-install " + ShellQuote(demo.string()) +
                                                      " --quiet --shipped-faces 4");
      EXPECT_EQ(r.status, 0) << r.err;
    }
    return demo;
  }
  KaocgToolRun Tool(const std::string& demo, const std::string& arguments) {
    const fs::path d = Demo(demo);
    // The environment arguments unset XDG_CONFIG_HOME and set HOME to the demo's own home, so each
    // demo keeps its own registry store and documents folder.
    return kaocg_test::RunKaocgTool(arguments, "-u XDG_CONFIG_HOME HOME=" + ShellQuote((d / "home").string()) +
                                                   " XDG_RUNTIME_DIR=" + ShellQuote((root_.path() / "run").string()));
  }
  fs::path Grp(const std::string& demo) { return Demo(demo) / "home" / "Documents" / "ZEVA" / "Velmora13" / "GRP"; }
  std::string Path(const std::string& name) const { return (root_.path() / name).string(); }

  // Three PNG files of the face sizes, told apart by seed.
  std::string FacePictures(int seed) {
    std::string words;
    for (int s = kFaceLarge; s >= kFaceSmall; --s) {
      const FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(s)];
      Bytes rgb(static_cast<std::size_t>(g.visibleWidth * g.visibleHeight * 3));
      // Seed 3 gives byte i the value 3i/7, truncated to 8 bits, so different seeds give different
      // pictures.
      for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * static_cast<std::size_t>(seed) / 7);
      Bytes png;
      EXPECT_TRUE(pngfile::Encode(rgb.data(), static_cast<std::uint32_t>(g.visibleWidth),
                                  static_cast<std::uint32_t>(g.visibleHeight), pngfile::Layout::kRgb, png));
      const std::string path = Path("face" + std::to_string(seed) + "-" + std::to_string(s) + ".png");
      kaocg_test::WriteFile(path, png);
      words += " " + ShellQuote(path);
    }
    return words;
  }
  // The pixels face export writes of an image number.
  pngfile::RgbaImage Exported(const std::string& demo, int imageNumber) {
    const std::string out = Path(demo + "-" + std::to_string(imageNumber) + ".png");
    const KaocgToolRun r = Tool(demo, "face export " + std::to_string(imageNumber) + " " + ShellQuote(out));
    EXPECT_EQ(r.status, 0) << r.err;
    const Bytes png = kaocg_test::ReadFileBytes(out);
    pngfile::RgbaImage image;
    EXPECT_TRUE(pngfile::Decode(png.data(), png.size(), image));
    return image;
  }

  kaocg_test::TempDir root_;
};

TEST_F(PackCommands, AnExportedPackImportsIntoAnotherInstallationWithItsAssignment) {
  // "from" gets faces 1702 and 1710 and "to" gets 1700, so the pack's faces cannot keep their
  // numbers in "to".
  ASSERT_EQ(Tool("from", "face import 1702" + FacePictures(3)).status, 0);
  ASSERT_EQ(Tool("from", "face import 1710" + FacePictures(5)).status, 0);
  ASSERT_EQ(Tool("to", "face import 1700" + FacePictures(9)).status, 0);
  bushou_manager roster;
  ASSERT_TRUE(roster.Init(kaocg::kEditionExpansion));
  const bushou* officer = roster.GetOfficer(3);
  ASSERT_EQ(Tool("from", "officers set " + std::to_string(officer->GetSlot()) + " 1710").status, 0);

  const std::string pack = Path("faces.kaopack");
  KaocgToolRun r = Tool("from", "pack export " + ShellQuote(pack) + " --changed-officers");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2 faces and 1 assignments"), std::string::npos) << r.out;
  r = Tool("from", "pack info " + ShellQuote(pack));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("edition expansion, 2 faces, 1 assignments"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("position 3 " + officer->GetNameUtf8() + ": pack face 1"), std::string::npos) << r.out;

  r = Tool("to", "pack import " + ShellQuote(pack));
  ASSERT_EQ(r.status, 0) << r.err;
  // Face 1700 is taken in "to", so pack face 0 (from's 1702) lands at 1701 and pack face 1 (from's
  // 1710) at 1702.
  EXPECT_NE(r.out.find("pack face 0 -> face 1701\npack face 1 -> face 1702\n"), std::string::npos) << r.out;
  // The faces, pixel for pixel, and the officer on the second one, saved.
  for (int s = kFaceSmall; s <= kFaceLarge; ++s) {
    // User slot n is face 1700 + n: to's 1701 must equal from's 1702, and to's 1702 must equal
    // from's 1710, at every size.
    EXPECT_EQ(Exported("to", UserSlotImageNumber(1, s)).pixels, Exported("from", UserSlotImageNumber(2, s)).pixels);
    EXPECT_EQ(Exported("to", UserSlotImageNumber(2, s)).pixels, Exported("from", UserSlotImageNumber(10, s)).pixels);
  }
  r = Tool("to", "officers list");
  ASSERT_EQ(r.status, 0);
  // The assignment follows the face to its new number: officer 3's current and saved faces are
  // both 1702 in "to", not 1710.
  EXPECT_NE(r.out.find("\n3\t" + std::to_string(officer->GetSlot()) + "\t" + officer->GetNameUtf8() + "\t" +
                       std::to_string(officer->GetDefaultFace()) + "\t1702\t1702\n"),
            std::string::npos);

  // A second import finds both faces registered and registers none.
  const auto before = kaocg_test::TreeSnapshot(Grp("to"));
  r = Tool("to", "pack import " + ShellQuote(pack));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("pack face 1 -> face 1702 (already registered)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 new faces"), std::string::npos) << r.out;
  EXPECT_EQ(kaocg_test::TreeSnapshot(Grp("to")), before);
}

TEST_F(PackCommands, ADryRunAndADamagedPackWriteNothing) {
  ASSERT_EQ(Tool("from", "face import 1705" + FacePictures(4)).status, 0);
  const std::string pack = Path("one.kaopack");
  ASSERT_EQ(Tool("from", "pack export " + ShellQuote(pack) + " --faces 1705").status, 0);
  // Installs "to" before the snapshot so that installation files are not counted as writes.
  Demo("to");
  // The editable copies exist, as after the editor's first run.
  ASSERT_EQ(Tool("to", "face export 1 " + ShellQuote(Path("first.png"))).status, 0);
  const auto before = kaocg_test::TreeSnapshot(Demo("to"));

  KaocgToolRun r = Tool("to", "pack import " + ShellQuote(pack) + " --dry-run");
  EXPECT_EQ(r.status, 0) << r.err;
  // In a fresh demo face 1700 is free, so the dry run reports it as the target.
  EXPECT_NE(r.out.find("pack face 0 -> face 1700\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("nothing written"), std::string::npos) << r.out;

  const std::string damaged = Path("damaged.kaopack");
  Bytes bytes = kaocg_test::ReadFileBytes(pack);
  // Cutting the pack to half its bytes damages it, and both import and info must refuse it, import
  // naming the file.
  bytes.resize(bytes.size() / 2);
  kaocg_test::WriteFile(damaged, bytes);
  r = Tool("to", "pack import " + ShellQuote(damaged));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(damaged), std::string::npos) << r.err;
  EXPECT_EQ(Tool("to", "pack info " + ShellQuote(damaged)).status, 1);

  // Neither the dry run nor the damaged imports changed anything in "to".
  EXPECT_EQ(kaocg_test::TreeSnapshot(Demo("to")), before);
  // Face 1706 was never imported into "from", so exporting it fails.
  EXPECT_EQ(Tool("from", "pack export " + Path("none.kaopack") + " --faces 1706").status, 1);
}

}  // namespace
