// kaocgtool on a game installed in a Wine prefix: the demo laid out as a
// prefix, and the officer commands with no registry store of our own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "facedata/OfficerTable.h"
#include "platform/WineRegistry.h"
#include "res/strings.h"
#include "support/FileBytes.h"
#include "support/KaocgTool.h"
#include "support/ProcessUnderName.h"
#include "support/SteamTree.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"

namespace {

namespace fs = std::filesystem;
using kaocg_test::KaocgToolRun;
using kaocg_test::ProcessUnderName;
using kaocg_test::RunKaocgTool;
using kaocg_test::ShellQuote;
using kaocg_test::TempDir;

// Looks up the effective user's passwd entry and returns its name, or an empty string when there
// is none. Documents() uses the name to find the user's profile folder inside the prefix.
std::string LoginName() {
  const passwd* pw = ::getpwuid(::geteuid());
  return pw ? pw->pw_name : "";
}

// One demo prefix for the whole program: building it is the slow part.
class WineDemo : public ::testing::Test {
 protected:
  // Builds the temporary folder and runs demo-install into it once, for all the tests of the
  // suite. The run's status and output are kept in install_, so the first test can check them.
  // Both objects live on the heap so that they outlast each test, and TearDownTestSuite deletes
  // them in the reverse order.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    install_ = new KaocgToolRun(RunKaocgTool("demo-install " + ShellQuote(dir_->path().string()) +
                                             " --wine --shipped-faces 20 --quiet"));
  }
  static void TearDownTestSuite() {
    delete install_;
    delete dir_;
  }

  // Each test gets its own home inside the shared folder, numbered by runs_ (the first test gets
  // home-1, the next home-2), with a run subfolder for XDG_RUNTIME_DIR. The tests share the prefix
  // but never a registry store.
  WineDemo() : home_(dir_->path() / ("home-" + std::to_string(++runs_))) { fs::create_directories(home_ / "run"); }

  fs::path Prefix() const { return dir_->path() / "prefix"; }
  // The Windows user's Documents folder inside the prefix, named after the login name, where
  // demo-install creates it.
  fs::path Documents() const { return Prefix() / "drive_c" / "users" / LoginName() / "Documents"; }
  // Only the prefix: a home of its own with no registry store in it.
  std::string Environment(const std::string& prefix) const {
    // The environment settings handed to RunKaocgTool. XDG_CONFIG_HOME is removed, so the tool's
    // own store falls under HOME/.config, where the officers test looks for it. Only the prefix
    // passed in varies, so a test can point WINEPREFIX at a folder that does not exist.
    return "-u XDG_CONFIG_HOME HOME=" + ShellQuote(home_.string()) + " XDG_RUNTIME_DIR=" +
           ShellQuote((home_ / "run").string()) + " WINEPREFIX=" + ShellQuote(prefix);
  }
  KaocgToolRun Tool(const std::string& arguments) const { return RunKaocgTool(arguments, Environment(Prefix().string())); }

  // The shared folder, the demo-install run and the counter that numbers the per-test homes. They
  // are set in SetUpTestSuite and in the constructor.
  static TempDir* dir_;
  static KaocgToolRun* install_;
  static int runs_;
  fs::path home_;
};
TempDir* WineDemo::dir_ = nullptr;
KaocgToolRun* WineDemo::install_ = nullptr;
int WineDemo::runs_ = 0;

TEST_F(WineDemo, DemoInstallLaysOutAPrefixAndPrintsItsSetting) {
  // Every later check reads the prefix this suite-level install built. Its standard error is shown
  // when it failed.
  ASSERT_EQ(install_->status, 0) << install_->err;
  // With --quiet, demo-install prints only the line that sets the prefix for a shell.
  EXPECT_EQ(install_->out, "WINEPREFIX=" + Prefix().string() + "\n");
  // The drive links as Wine lays them out: c: is relative to the prefix's drive_c, and z: points
  // at the root.
  EXPECT_EQ(fs::read_symlink(Prefix() / "dosdevices" / "c:"), "../drive_c");
  EXPECT_EQ(fs::read_symlink(Prefix() / "dosdevices" / "z:"), "/");
  const fs::path grp = Prefix() / "drive_c" / "Games" / "Velmora13" / "grp";
  for (const char* name : {"KAO_L.s13", "KAO_M.s13", "KAO_S.s13", "EDIT_KAO_L.S13", "EDIT_KAO_M.S13", "EDIT_KAO_S.S13"})
    EXPECT_TRUE(fs::is_regular_file(grp / name)) << name;
  EXPECT_TRUE(fs::is_directory(Documents()));
  // With --wine, everything goes into the prefix. No home or game folder appears beside it. The
  // fixture's home-N folders have other names.
  EXPECT_FALSE(fs::exists(dir_->path() / "home"));
  EXPECT_FALSE(fs::exists(dir_->path() / "game"));

  std::vector<platform::WineRegistryKey> keys;
  std::string error;
  // The user.reg the demo wrote must parse with the project's own Wine registry reader. The key is
  // then looked up by its path with single backslashes.
  ASSERT_TRUE(platform::ParseWineRegistry(kaocg_test::ReadFile(Prefix() / "user.reg"), &keys, &error)) << error;
  const platform::WineRegistryKey* install = platform::FindWineKey(keys, "Software\\ZEVA\\Velmora13VT\\Install");
  ASSERT_NE(install, nullptr);
  ASSERT_EQ(install->values.size(), 1u);
  EXPECT_EQ(install->values[0].name, "InstallInfo");
  // The expected InstallInfo data is the folder in UTF-16LE. Each ASCII character is followed by a
  // zero byte ('C' gives 0x43 0x00), and two zero bytes end the string.
  const std::string folder = "C:\\Games\\Velmora13\\";
  std::vector<std::uint8_t> utf16;
  for (char c : folder) utf16.insert(utf16.end(), {static_cast<std::uint8_t>(c), 0});
  utf16.insert(utf16.end(), {0, 0});
  EXPECT_EQ(install->values[0].data, utf16);
}

TEST_F(WineDemo, OfficersListAndSetWorkFromThePrefixAlone) {
  // A record of the whole prefix before any command runs. It is compared at the end to show which
  // files the commands touched.
  const auto before = kaocg_test::TreeSnapshot(Prefix());
  const KaocgToolRun list = Tool("officers list");
  ASSERT_EQ(list.status, 0) << list.err;
  // One header line, then one line per officer.
  EXPECT_EQ(static_cast<std::size_t>(std::count(list.out.begin(), list.out.end(), '\n')),
            kaocg::OfficerTableOf(1).count + 1);
  // Listing alone creates the game's user folder under the prefix's Documents.
  const fs::path user = Documents() / "ZEVA" / "Velmora13";
  EXPECT_TRUE(fs::is_directory(user));

  // The slot of the first row of table 1. Setting it to face 1700 must write a save of exactly
  // 20816 bytes.
  const std::string slot = std::to_string(kaocg::OfficerTableOf(1).rows[0].slot);
  const KaocgToolRun set = Tool("officers set " + slot + " 1700");
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(fs::file_size(user / "kaoeditvt.s13"), 20816u);
  const std::string listed = Tool("officers list").out;
  // Takes the second line of a new listing, which is the first officer after the header. Its last
  // 10 characters must be "\t1700\t1700" (1 + 4 + 1 + 4), so the last two columns both show the
  // new face.
  const std::size_t firstStart = listed.find('\n') + 1;
  const std::string first = listed.substr(firstStart, listed.find('\n', firstStart) - firstStart);
  EXPECT_EQ(first.substr(first.size() - 10), "\t1700\t1700");

  // The settings key came into our own store; the prefix is as it was,
  // but for the user folder the save wrote.
  EXPECT_NE(kaocg_test::ReadFile(home_ / ".config" / "ZEVA" / "registry.reg").find("VELMORA13VT\\CONFIGS"),
            std::string::npos);
  // Drops the user folder's files from the second record. Everything else in the prefix must match
  // the first record exactly.
  auto after = kaocg_test::TreeSnapshot(Prefix());
  std::erase_if(after, [](const auto& file) { return file.first.find("/Documents/ZEVA/") != std::string::npos; });
  EXPECT_EQ(after, before);
}

TEST_F(WineDemo, TheGameRunningUnderWineStopsTheSave) {
  // Uses the second row's slot, apart from the one the officers test sets.
  const std::string slot = std::to_string(kaocg::OfficerTableOf(1).rows[1].slot);
  // Two process names for the game: the Windows path as installed, and a Unix path under drive_c
  // with other letter case and another file name. Both must block the save.
  for (const std::string& name : {std::string("C:\\Games\\Velmora13\\Velmora13VT.exe"),
                                   (Prefix() / "drive_c" / "games" / "VELMORA13" / "x.exe").string()}) {
    // The fake game lives only for one pass of the loop. It is started with the prefix as its
    // third argument.
    ProcessUnderName game(name, "", Prefix().string());
    ASSERT_TRUE(game.Started());
    const KaocgToolRun refused = Tool("officers set " + slot + " 1701");
    EXPECT_EQ(refused.status, 1) << name;
    EXPECT_EQ(refused.err, std::string("kaocgtool: ") + res::LoadString(res::IDS_GAME_RUNNING) + "\n") << name;
  }
  // Once both fake games are gone, the same command succeeds. The refusals therefore came from the
  // running process.
  EXPECT_EQ(Tool("officers set " + slot + " 1701").status, 0);
}

TEST_F(WineDemo, TheOptionChoosesThePrefixOverWineprefix) {
  const std::string missing = (dir_->path() / "no-prefix").string();
  // WINEPREFIX names a folder that does not exist. The error gives the missing user.reg path and
  // the system's reason.
  const KaocgToolRun without = RunKaocgTool("officers list", Environment(missing));
  EXPECT_EQ(without.status, 1);
  EXPECT_EQ(without.err, std::string("kaocgtool: ") + res::LoadString(res::IDS_NOT_INSTALLED) + " (Wine prefix: " +
                             missing + "/user.reg: No such file or directory)\n");
  // The same environment with --wine-prefix succeeds, so the option wins over WINEPREFIX.
  const KaocgToolRun with = RunKaocgTool("officers list --wine-prefix " + ShellQuote(Prefix().string()), Environment(missing));
  EXPECT_EQ(with.status, 0) << with.err;
}

TEST(WinePrefixTool, ABrokenUserRegIsNamedOnOneLine) {
  TempDir dir;
  // The prefix has drive_c but no dosdevices folder. Each case overwrites user.reg and expects its
  // own reason in the error: a file cut off in its last line, a wrong first line, or a drive with
  // no link.
  fs::create_directories(dir.path() / "prefix" / "drive_c");
  struct Case {
    std::string bytes;
    std::string why;
  };
  for (const Case& c : {Case{"WINE REGISTRY Version 2\n[Software\\\\ZEVA\\\\Velmora13VT\\\\Install] 0\n\"InstallInfo\"=\"C:\\\\G",
                             "cut short (line 3, the last, has no end)"},
                        Case{"REGEDIT4\n", "not a Wine registry file (the first line is not \"WINE REGISTRY Version 2\")"},
                        Case{"WINE REGISTRY Version 2\n[Software\\\\ZEVA\\\\Velmora13\\\\Install] 0\n"
                             "\"InstallInfo\"=\"E:\\\\Velmora13\\\\\"\n",
                             "the installation folder \"E:\\Velmora13\\\" cannot be used: drive E: has no link " +
                                 (dir.path() / "prefix" / "dosdevices" / "e:").string()}}) {
    kaocg_test::WriteFile(dir.path() / "prefix" / "user.reg", c.bytes);
    // WINEPREFIX and XDG_CONFIG_HOME are removed, so only the option names the prefix.
    const KaocgToolRun r = RunKaocgTool("officers list --wine-prefix " + ShellQuote((dir.path() / "prefix").string()),
                                        "-u XDG_CONFIG_HOME -u WINEPREFIX HOME=" + ShellQuote(dir.path().string()));
    EXPECT_EQ(r.status, 1);
    // The whole failure is one line on standard error, and nothing goes to standard output.
    EXPECT_EQ(r.err, std::string("kaocgtool: ") + res::LoadString(res::IDS_NOT_INSTALLED) + " (Wine prefix: " +
                         (dir.path() / "prefix" / "user.reg").string() + ": " + c.why + ")\n");
    EXPECT_TRUE(r.out.empty());
  }
}

// where: the prefix of $WINEPREFIX, and the same prefix again as a Steam
// game's, whose game folder holds the expansion's archives; the first is
// used. --wine-prefix of another folder finds nothing.
TEST_F(WineDemo, WhereListsEveryInstallationWithItsPrefixAndRule) {
  ASSERT_EQ(install_->status, 0) << install_->err;
  // A Steam library in this test's home. The Proton prefix of app 111 is a link to the demo
  // prefix, so the same prefix is reached both through WINEPREFIX and through Steam.
  const fs::path library = home_ / ".local" / "share" / "Steam";
  const fs::path game = library / "steamapps" / "common" / "Velmora13";
  fs::create_directories(kaocg_test::steam_tree::ProtonPrefix(library, "111").parent_path());
  fs::create_directory_symlink(Prefix(), kaocg_test::steam_tree::ProtonPrefix(library, "111"));
  kaocg_test::steam_tree::AppManifest(library, "111", "Velmora13");
  fs::create_directories(game / "grp");
  // The Steam game folder gets only the first 32 bytes of each main archive. The tool is still
  // expected to list it as the expansion.
  for (const char* name : {"KAO_L.s13", "KAO_M.s13", "KAO_S.s13"}) {
    const std::string archive = kaocg_test::ReadFile(Prefix() / "drive_c" / "Games" / "Velmora13" / "grp" / name);
    kaocg_test::WriteFile(game / "grp" / name, archive.substr(0, 32));
  }
  const KaocgToolRun r = Tool("where");
  ASSERT_EQ(r.status, 0) << r.err;
  // A tab-separated table. The row marked * is the one used, found by the $WINEPREFIX rule. The
  // Steam row, marked -, names its game folder and manifest.
  EXPECT_EQ(r.out, "used\tedition\tinstallation\tprefix\trule\n"
                   "*\texpansion\t" + Prefix().string() + "/drive_c/Games/Velmora13/\t" + Prefix().string() +
                   "\t$WINEPREFIX\n"
                   "-\texpansion\t" + game.string() + "/\t" + Prefix().string() + "\tSteam: game folder " +
                   game.string() + " (appmanifest_111.acf)\n");
  // The Steam game's prefix chosen: the same two, under the option's rule.
  const KaocgToolRun chosen = Tool("where --wine-prefix " + ShellQuote(Prefix().string()));
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_NE(chosen.out.find("*\texpansion\t" + Prefix().string() + "/drive_c/Games/Velmora13/\t" +
                            Prefix().string() + "\t--wine-prefix\n"),
            std::string::npos)
      << chosen.out;
  EXPECT_NE(chosen.out.find("-\texpansion\t" + game.string() + "/"), std::string::npos) << chosen.out;
  // The run folder is not a prefix, so where fails with status 1, prints nothing on standard
  // output and reports no installation.
  const KaocgToolRun other = Tool("where --wine-prefix " + ShellQuote((home_ / "run").string()));
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.out, "");
  EXPECT_NE(other.err.find(res::LoadString(res::IDS_NOT_INSTALLED)), std::string::npos) << other.err;
}

}  // namespace
