/*
 * Tests kaocg::LocateGame, PeekInstallFolder and the game-running checks against an in-memory
 * store and a Wine prefix built in a temporary folder. The store is asked first. Only when it
 * names no installation is the prefix's user.reg read, whose drive links turn the Windows folder
 * into a Unix path and supply a documents folder. A prefix that cannot be used makes LocateGame
 * fail with a reason beginning with the user.reg path. The reasons are compared in English, and
 * the prefix file is never written.
 */
#include "app/startup/GameLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/startup/Environment.h"
#include "platform/Services.h"
#include "platform/WinePrefix.h"
#include "res/strings.h"
#include "support/FileBytes.h"
#include "support/PlatformFakes.h"
#include "support/ProcessUnderName.h"
#include "support/ScopedLanguage.h"
#include "support/TempDir.h"
#include "support/TestPrefix.h"

namespace {

using kaocg_test::FakeMutexes;
using kaocg_test::FakePersonalFolder;
using kaocg_test::FakeRegistry;
using kaocg_test::ProcessUnderName;
using kaocg_test::TempDir;
using kaocg_test::TestPrefix;
namespace fs = std::filesystem;

constexpr char kBaseInstall[] = "software\\ZEVA\\Velmora13\\Install";
constexpr char kExpansionInstall[] = "software\\ZEVA\\Velmora13VT\\Install";

// Our store in memory, the prefix in a temporary folder.
class GameLocationTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: dir must come before personal and pfx, pfx before
  // prefix, and every service before scope installs them.
  GameLocationTest()
      : personal(dir.folder() + "home-docs/"),
        pfx(dir.path() / "prefix"),
        prefix(pfx.root.string()),
        scope(platform::Services{&store, &mutexes, &personal, nullptr, nullptr, nullptr, &prefix}) {}

  // kEditionNone asks for either edition. The reason for a failure goes into why, and the result
  // goes into game.
  bool Locate(int edition = kaocg::kEditionNone) { return kaocg::LocateGame(edition, &game, &why); }
  std::string UserReg() const { return pfx.root.string() + "/user.reg"; }
  std::string GameFolder() const { return pfx.game.string() + "/"; }

  TempDir dir;
  FakeRegistry store;
  FakeMutexes mutexes;
  FakePersonalFolder personal;
  TestPrefix pfx;
  platform::WinePrefix prefix;
  platform::ScopedServices scope;
  kaocg::GameLocation game;
  std::string why;
  // The reasons are checked in English words.
  const kaocg_test::ScopedLanguage english{res::Language::English};
};

// The store is empty and the prefix names the expansion. The game is then found in the prefix, and
// its documents folder comes from the prefix too.
TEST_F(GameLocationTest, ThePrefixWhenOurStoreNamesNoInstallation) {
  pfx.UserReg(TestPrefix::InstallKey("Velmora13VT") +
              "\n[Software\\\\ZEVA\\\\VELMORA13VT\\\\CONFIGS] 0\n\"GUIDE_MSG_0\"=dword:00000001\n");
  const std::string before = kaocg_test::ReadFile(UserReg());
  ASSERT_TRUE(Locate()) << why;
  EXPECT_TRUE(why.empty());
  EXPECT_EQ(game.edition, kaocg::kEditionExpansion);
  EXPECT_TRUE(game.fromPrefix);
  EXPECT_EQ(game.installFolder, GameFolder());
  EXPECT_EQ(game.documentsFolder, pfx.documents.string() + "/");
  // Our store looked as start-up looks, and took the settings key, whose
  // values stay ours to write.
  EXPECT_TRUE(store.HasKey("software\\ZEVA"));
  EXPECT_TRUE(store.HasKey(kaocg::kSettingsKey));
  // The prefix's GUIDE_MSG_0 of 1 is not read: settings live in our store, starting at 0, and
  // writing one leaves user.reg byte for byte the same.
  EXPECT_EQ(kaocg::ReadSetting("GUIDE_MSG_0"), 0u);
  EXPECT_TRUE(kaocg::WriteSetting("GUIDE_MSG_0", 1));
  EXPECT_EQ(kaocg::ReadSetting("GUIDE_MSG_0"), 1u);
  EXPECT_EQ(kaocg_test::ReadFile(UserReg()), before);
}

// When both sources name an installation, the store is used and the prefix is not consulted. The
// documents folder is then the personal folder, and no settings key is created.
TEST_F(GameLocationTest, OurStoreWinsWhenBothNameOne) {
  pfx.UserReg(TestPrefix::InstallKey("Velmora13VT"));
  store.SetString(kBaseInstall, "InstallInfo", "/games/base/");
  ASSERT_TRUE(Locate());
  EXPECT_EQ(game.edition, kaocg::kEditionBase);
  EXPECT_FALSE(game.fromPrefix);
  EXPECT_EQ(game.installFolder, "/games/base/");
  EXPECT_EQ(game.documentsFolder, personal.folder);
  EXPECT_FALSE(store.HasKey(kaocg::kSettingsKey));
}

TEST_F(GameLocationTest, TheEditionRuleHoldsInEachSource) {
  struct Case {
    const char* what;
    const char* storeKey;  // an edition key of our store without its folder, or null
    std::string prefixKeys;
    int asked;
    int edition;
  };
  for (const Case& c : {
           Case{"BothInThePrefix", nullptr, TestPrefix::InstallKey("Velmora13") + TestPrefix::InstallKey("Velmora13VT"),
                kaocg::kEditionNone, kaocg::kEditionExpansion},
           Case{"BaseInThePrefix", nullptr, TestPrefix::InstallKey("Velmora13"), kaocg::kEditionNone,
                kaocg::kEditionBase},
           // Our store's expansion key has no folder: it names no installation.
           Case{"EmptyKeyInOurStore", "software\\ZEVA\\Velmora13VT", TestPrefix::InstallKey("Velmora13"),
                kaocg::kEditionNone, kaocg::kEditionBase},
           Case{"AskedForTheBaseGame", nullptr,
                TestPrefix::InstallKey("Velmora13") + TestPrefix::InstallKey("Velmora13VT"), kaocg::kEditionBase,
                kaocg::kEditionBase},
       }) {
    // Each case starts from a fresh store and overwrites user.reg, so nothing carries over from
    // the case before.
    store = FakeRegistry();
    if (c.storeKey) store.CreateKey(c.storeKey);
    pfx.UserReg(c.prefixKeys);
    ASSERT_TRUE(Locate(c.asked)) << c.what << ": " << why;
    EXPECT_EQ(game.edition, c.edition) << c.what;
    // The folder always comes from the prefix here, including when the store holds an edition key
    // with no folder.
    EXPECT_EQ(game.installFolder, GameFolder()) << c.what;
  }
}

// Without a prefix, locating fails with an empty reason, yet game.edition still reflects the key
// found in the store.
TEST_F(GameLocationTest, NoPrefixNoExplanation) {
  platform::WinePrefix none("");
  platform::ScopedServices noPrefix(platform::Services{.winePrefix = &none});
  store.CreateKey("software\\ZEVA\\Velmora13");
  EXPECT_FALSE(Locate());
  EXPECT_TRUE(why.empty()) << why;
  EXPECT_EQ(game.edition, kaocg::kEditionBase);  // what our store said
}

// Each case either writes user.reg whole or, with arrange, changes the prefix's folders. reason
// must appear in the explanation.
struct BadPrefix {
  const char* what;
  std::string userReg;  // written as the whole file; empty: no file
  const char* reason;   // a part of the explanation after the file's name
  std::function<void(const TestPrefix&)> arrange = nullptr;
};

class GameLocationBadPrefix : public GameLocationTest, public ::testing::WithParamInterface<BadPrefix> {};

const std::string kWineHeader = "WINE REGISTRY Version 2\n\n";

TEST_P(GameLocationBadPrefix, CountsAsNoInstallationAndSaysWhy) {
  const BadPrefix& c = GetParam();
  if (!c.userReg.empty()) kaocg_test::WriteFile(UserReg(), c.userReg);
  if (c.arrange) c.arrange(pfx);
  EXPECT_FALSE(Locate());
  // rfind at position 0 checks that the explanation starts with the user.reg path followed by ":
  // ".
  EXPECT_EQ(why.rfind(UserReg() + ": ", 0), 0u) << why;
  EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  // A failed lookup in the prefix does not create the settings key in the store.
  EXPECT_FALSE(store.HasKey(kaocg::kSettingsKey));
}

INSTANTIATE_TEST_SUITE_P(
    Files, GameLocationBadPrefix,
    ::testing::Values(
        BadPrefix{"NoUserReg", "", "No such file"},
        BadPrefix{"NotWinesFormat", "Windows Registry Editor Version 5.00\n", "not a Wine registry file"},
        BadPrefix{"NotUtf8", kWineHeader + "[Software\\\\ZEVA\\\\Velmora13VT\\\\Install] 0\n\"InstallInfo\"=\"C:\\\\J\xe9u\\\\\"\n",
                  "not UTF-8"},
        BadPrefix{"CutShort", kWineHeader + "[Software\\\\ZEVA\\\\Velmora13VT\\\\Install] 0\n\"InstallInfo\"=\"C:\\\\Ga",
                  "cut short"},
        BadPrefix{"NoGameKey", kWineHeader + "[Software\\\\Wine] 0\n", "names no installation of either edition"},
        BadPrefix{"InstallInfoUnreadable",
                  kWineHeader + "[Software\\\\ZEVA\\\\Velmora13VT\\\\Install] 0\n\"InstallInfo\"=\"C:\\\\Games\n",
                  "no \"InstallInfo\" of software\\ZEVA\\Velmora13VT\\Install; line 4: the text has no closing quote"},
        BadPrefix{"InstallInfoEmpty", kWineHeader + "[Software\\\\ZEVA\\\\Velmora13\\\\Install] 0\n\"InstallInfo\"=\"\"\n",
                  "is empty"},
        BadPrefix{"InstallInfo130Characters",
                  kWineHeader + "[Software\\\\ZEVA\\\\Velmora13\\\\Install] 0\n\"InstallInfo\"=\"C:\\\\" +
                      std::string(127, 'g') + "\\\\\"\n",
                  "longer than 129 characters"},
        BadPrefix{"NoDriveLink", kWineHeader + TestPrefix::InstallKey("Velmora13VT", "D:\\\\Games\\\\"),
                  "cannot be used: drive D: has no link"},
        BadPrefix{"UncPath", kWineHeader + TestPrefix::InstallKey("Velmora13VT", "\\\\\\\\server\\\\Games\\\\"),
                  "is not a path on a drive letter"},
        BadPrefix{"DanglingLink", kWineHeader + TestPrefix::InstallKey("Velmora13VT"), "which does not exist",
                  [](const TestPrefix& p) {
                    // c: is replaced by a link to a folder that does not exist, so the folder
                    // cannot be resolved.
                    fs::remove(p.root / "dosdevices" / "c:");
                    fs::create_directory_symlink("../lost_c", p.root / "dosdevices" / "c:");
                  }},
        BadPrefix{"NoDocumentsFolder", kWineHeader + TestPrefix::InstallKey("Velmora13VT"), "no documents folder",
                  [](const TestPrefix& p) { fs::remove_all(p.root / "drive_c" / "users"); }}),
    [](const ::testing::TestParamInfo<BadPrefix>& info) { return info.param.what; });

TEST_F(GameLocationTest, AFolderThatDoesNotExistIsNamedBothWays) {
  pfx.UserReg(TestPrefix::InstallKey("Velmora13VT", "C:\\\\Games\\\\Gone\\\\"));
  EXPECT_FALSE(Locate());
  // The reason gives the Windows path as written and its mapping under drive_c, so both can be
  // compared.
  EXPECT_EQ(why, UserReg() + ": the installation folder \"C:\\Games\\Gone\\\" (" + (pfx.root / "drive_c").string() +
                     "/Games/Gone/) does not exist");
}

TEST_F(GameLocationTest, PeekingChangesNothing) {
  pfx.UserReg(TestPrefix::InstallKey("Velmora13VT"));
  // Peeking reads without creating keys. It prefers the store's InstallInfo once one is set and
  // otherwise falls back to the prefix.
  EXPECT_EQ(kaocg::PeekInstallFolder(), GameFolder());
  EXPECT_FALSE(store.HasKey("software"));
  store.CreateKey("software\\ZEVA\\Velmora13");  // an edition without its folder
  EXPECT_EQ(kaocg::PeekInstallFolder(), GameFolder());
  EXPECT_FALSE(store.HasKey("software\\ZEVA\\Velmora13\\Install"));
  store.SetString(kExpansionInstall, "InstallInfo", "/games/vt/");
  EXPECT_EQ(kaocg::PeekInstallFolder(), "/games/vt/");
}

TEST_F(GameLocationTest, AGameProcessCountsAsRunningLikeTheMutex) {
  pfx.UserReg(TestPrefix::InstallKey("Velmora13VT"));
  std::vector<int> shown;
  auto notify = [&](int id) { shown.push_back(id); };
  EXPECT_FALSE(kaocg::GameRunning());
  // With no game process running, the check passes and shows nothing.
  EXPECT_TRUE(kaocg::CheckGameNotRunning(notify));
  {
    // A process whose name is the game's Windows path inside the prefix counts as the game
    // running.
    ProcessUnderName running("C:\\Games\\Velmora13\\Velmora13.exe", "", pfx.root.string());
    ASSERT_TRUE(running.Started());
    EXPECT_TRUE(kaocg::GameProcessRunning());
    EXPECT_TRUE(kaocg::GameRunning());
    // The failed check reports IDS_GAME_RUNNING once through notify.
    EXPECT_FALSE(kaocg::CheckGameNotRunning(notify));
    EXPECT_EQ(shown, std::vector<int>{res::IDS_GAME_RUNNING});
    // The game's mutex was free and is not held.
    EXPECT_FALSE(mutexes.IsOpen("Global\\ZEVA_VELMORA_13_MUTEX"));
  }
  EXPECT_FALSE(kaocg::GameRunning());
  // Our store's folder is watched the same way, for a process started by
  // its Unix path.
  fs::create_directories(dir.path() / "native");
  // A process started from the Unix folder named in the store is detected as well.
  store.SetString(kExpansionInstall, "InstallInfo", dir.folder() + "native/");
  ProcessUnderName native(dir.folder() + "native/bin/game");
  ASSERT_TRUE(native.Started());
  EXPECT_TRUE(kaocg::GameRunning());
}

}  // namespace
