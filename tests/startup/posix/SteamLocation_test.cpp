// The game found with nothing set up: in Steam's libraries (Proton's
// prefixes and the game folders themselves, also through Flatpak's Steam)
// and in Bottles' prefixes, after our store and the prefix in force.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/startup/GameLocation.h"
#include "facedata/KaoCGArchive.h"
#include "facedata/LinkArchive.h"
#include "platform/Services.h"
#include "platform/WinePrefix.h"
#include "platform/WinePrefixes.h"
#include "support/FileBytes.h"
#include "support/PlatformFakes.h"
#include "support/ScopedLanguage.h"
#include "support/SteamTree.h"
#include "support/TempDir.h"
#include "support/TestPrefix.h"

namespace {

using kaocg_test::TempDir;
using kaocg_test::TestPrefix;
namespace fs = std::filesystem;
namespace st = kaocg_test::steam_tree;

// The three shipped archives of an edition, as far as telling them needs:
// their headers.
void ShippedArchives(const fs::path& game, bool expansion) {
  fs::create_directories(game / "grp");
  for (int type = kaocg_func::kArchiveKaoL; type <= kaocg_func::kArchiveKaoS; ++type) {
    std::uint8_t header[kaocg_func::kLinkHeaderBytes];
    kaocg_func::EncodeLinkHeader(kaocg_func::MakeLinkHeader(*kaocg_func::FindArchiveConstants(type, expansion)),
                                 header);
    kaocg_test::WriteFile(game / "grp" / kaocg_func::ArchiveFileName(type),
                          std::string(reinterpret_cast<const char*>(header), sizeof header));
  }
}

// A home with two Steam roots (the native one, reached also through
// ~/.steam/steam, and Flatpak's), two libraries, and a bottle:
// - library A (the native root): Proton's prefix 111 whose registry names
//   the base game in common/Velmora13, which also holds the base archives;
// - library B (listed by Flatpak's root only): the game folder "Velmora 13"
//   with the expansion's archives, whose prefix 222 has no key of the game;
// - ~/.steam/root: a root of its own whose library list is garbage;
// - a bottle whose registry names the base game on its drive C:.
class SteamLocation : public ::testing::Test {
 protected:
  SteamLocation()
      : home(dir.path() / "home"),
        libraryA(home / ".local/share/Steam"),
        flatpakRoot(home / ".var/app/com.valvesoftware.Steam/.local/share/Steam"),
        libraryB(dir.path() / "Steam Library B"),
        prefixA(st::ProtonPrefix(libraryA, "111")),
        prefixB(st::ProtonPrefix(libraryB, "222")),
        bottle(home / ".local/share/bottles/bottles/Velmora"),
        personal(dir.folder() + "docs/"),
        discovery(home.string()),
        scope(platform::Services{.registry = &store, .personalFolder = &personal, .winePrefix = &none,
                                 .prefixDiscovery = &discovery}) {
    fs::create_directories(home / ".steam");
    fs::create_directory_symlink(libraryA, home / ".steam" / "steam");
    st::LibraryFolders(libraryA, {libraryA});
    st::LibraryFolders(flatpakRoot, {flatpakRoot, libraryB, libraryA});
    fs::create_directories(home / ".steam/root/steamapps");
    kaocg_test::WriteFile(home / ".steam/root/steamapps/libraryfolders.vdf", "\"libraryfolders\" { \"0\" { \"path\" \"/x");

    const TestPrefix a(prefixA);
    gameA = st::Apps(libraryA) / "common" / "Velmora13";
    a.UserReg(TestPrefix::InstallKey("Velmora13", "Z:" + WindowsPath(gameA) + "\\\\"));
    st::AppManifest(libraryA, "111", "Velmora13");
    ShippedArchives(gameA, false);

    const TestPrefix b(prefixB);
    b.UserReg("");
    gameB = st::Apps(libraryB) / "common" / "Velmora 13";
    st::AppManifest(libraryB, "222", "Velmora 13");
    ShippedArchives(gameB, true);
    documentsB = b.documents;
    // A folder of another game, and one without a manifest, are passed over.
    st::AppManifest(libraryB, "333", "Other");
    fs::create_directories(st::Apps(libraryB) / "common" / "Other" / "grp");
    ShippedArchives(st::Apps(libraryB) / "common" / "Unlisted", true);

    const TestPrefix c(bottle);
    c.UserReg(TestPrefix::InstallKey("Velmora13"));
    gameC = c.game;
  }

  // A Unix path as Wine's Z: drive spells it in user.reg.
  static std::string WindowsPath(const fs::path& path) {
    std::string out;
    for (char ch : path.string()) out += ch == '/' ? std::string("\\\\") : std::string(1, ch);
    return out;
  }

  struct Expected {
    int edition;
    fs::path folder;
    std::string rule;
  };
  void ExpectInstallations(const std::vector<kaocg::GameLocation>& found, const std::vector<Expected>& expected) {
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].edition, expected[i].edition) << i;
      EXPECT_EQ(found[i].installFolder, expected[i].folder.string() + "/") << i;
      EXPECT_NE(found[i].rule.find(expected[i].rule), std::string::npos) << i << ": " << found[i].rule;
    }
  }

  TempDir dir;
  fs::path home, libraryA, flatpakRoot, libraryB, prefixA, prefixB, bottle, gameA, gameB, gameC, documentsB;
  kaocg_test::FakeRegistry store;
  kaocg_test::FakePersonalFolder personal;
  platform::WinePrefix none{std::string()};
  platform::HomePrefixDiscovery discovery;
  platform::ScopedServices scope;
  // The reasons are checked in English words.
  const kaocg_test::ScopedLanguage english{res::Language::English};
};

TEST_F(SteamLocation, EveryInstallationInTheOrderOfUse) {
  std::string why;
  const std::vector<kaocg::GameLocation> found = kaocg::FindInstallations(kaocg::kEditionNone, &why);
  // Steam's expansion before its base game, each folder once; then Bottles.
  ExpectInstallations(found, {
                                 {kaocg::kEditionExpansion, gameB, "appmanifest_222.acf"},
                                 {kaocg::kEditionBase, gameA, "compatdata/111/pfx"},
                                 {kaocg::kEditionBase, gameC, "Bottles"},
                             });
  EXPECT_EQ(found[0].prefixFolder, prefixB.string());
  EXPECT_EQ(found[0].documentsFolder, documentsB.string() + "/");
  EXPECT_EQ(found[1].prefixFolder, prefixA.string());
  // Prefix 222 was asked through its registry too, and said why not.
  EXPECT_NE(why.find(prefixB.string() + "/user.reg: names no installation"), std::string::npos) << why;

  kaocg::GameLocation game;
  std::size_t count = 0;
  ASSERT_TRUE(kaocg::LocateGame(kaocg::kEditionNone, &game, &why, &count)) << why;
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(game.installFolder, gameB.string() + "/");
  EXPECT_TRUE(game.fromPrefix);

  // An edition asked for is the only one looked for.
  ASSERT_TRUE(kaocg::LocateGame(kaocg::kEditionBase, &game, &why, &count)) << why;
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(game.installFolder, gameA.string() + "/");
  EXPECT_EQ(kaocg::PeekInstallFolder(), gameB.string() + "/");
}

TEST_F(SteamLocation, OurStoreAndThePrefixInForceComeFirst) {
  store.SetString("software\\ZEVA\\Velmora13\\Install", "InstallInfo", "/games/base/");
  const TestPrefix wine(dir.path() / "wineprefix");
  wine.UserReg(TestPrefix::InstallKey("Velmora13"));
  platform::WinePrefix inForce((dir.path() / "wineprefix").string());
  platform::ScopedServices use(platform::Services{.winePrefix = &inForce});
  std::string why;
  const std::vector<kaocg::GameLocation> found = kaocg::FindInstallations(kaocg::kEditionNone, &why);
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0].installFolder, "/games/base/");
  EXPECT_EQ(found[0].rule, kaocg::kRuleRegistryStore);
  EXPECT_EQ(found[1].installFolder, wine.game.string() + "/");
  EXPECT_EQ(found[1].rule, platform::DefaultWinePrefixRule());
  EXPECT_EQ(found[2].installFolder, gameB.string() + "/");
}

TEST_F(SteamLocation, AChosenPrefixIsTheOnlyOneAsked) {
  kaocg::ChooseWinePrefix(prefixA.string() + "/");
  std::string why;
  const std::vector<kaocg::GameLocation> found = kaocg::FindInstallations(kaocg::kEditionNone, &why);
  kaocg::ChooseWinePrefix({});
  ExpectInstallations(found, {{kaocg::kEditionBase, gameA, "compatdata/111/pfx"}});
}

TEST_F(SteamLocation, NothingWhenNoFolderHoldsTheGame) {
  fs::remove_all(gameB / "grp");
  fs::remove_all(bottle);
  // A game folder's archives of the wrong kind tell no edition.
  kaocg_test::WriteFile(gameA / "grp" / "KAO_S.s13", std::string(32, 'L'));
  fs::remove(prefixA / "user.reg");
  std::string why;
  EXPECT_TRUE(kaocg::FindInstallations(kaocg::kEditionNone, &why).empty());
  kaocg::GameLocation game;
  EXPECT_FALSE(kaocg::LocateGame(kaocg::kEditionNone, &game, &why));
  EXPECT_NE(why.find(prefixA.string() + "/user.reg"), std::string::npos) << why;
  EXPECT_EQ(kaocg::PeekInstallFolder(), "");
}

}  // namespace
