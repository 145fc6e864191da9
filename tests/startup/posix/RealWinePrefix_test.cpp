// The game located in a prefix that Wine itself made and whose registry
// Wine's own server wrote: the outside check of the user.reg reader, the
// path mapping and the documents folder, also where Steam's Proton puts a
// game's prefix. Needs Wine (Debian's wine64).
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/startup/GameLocation.h"
#include "platform/Services.h"
#include "platform/WinePrefix.h"
#include "facedata/KaoCGArchive.h"
#include "facedata/LinkArchive.h"
#include "platform/WinePrefixes.h"
#include "support/FileBytes.h"
#include "support/PlatformFakes.h"
#include "support/SteamTree.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string ShellQuote(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Wine's loader and server as Debian installs them.
std::string FindProgram(std::initializer_list<const char*> candidates) {
  for (const char* c : candidates)
    if (::access(c, X_OK) == 0) return c;
  return {};
}

// A prefix made by Wine, once for this program (wineboot takes seconds), in
// the place Steam's Proton gives a game's prefix in a home of its own. Its
// registry names the expansion in C:\Games\ヴェルタ 13\, written by Wine's
// own `reg add`. Empty (with the reason in *skip) without Wine.
struct RealPrefix {
  kaocg_test::TempDir dir;
  fs::path home, library, prefix;
  std::string failure;
};

const RealPrefix& MadeOnce(std::string* skip) {
  static std::unique_ptr<RealPrefix> made;
  static std::string skipped;
  if (!made && skipped.empty()) {
    const std::string wine = FindProgram({"/usr/bin/wine", "/usr/bin/wine64", "/usr/lib/wine/wine64"});
    const std::string server =
        FindProgram({"/usr/bin/wineserver", "/usr/lib/wine/wineserver", "/usr/lib/wine/wineserver64"});
    if (wine.empty() || server.empty()) {
      skipped = "Wine is not installed (Debian package wine64)";
    } else {
      made = std::make_unique<RealPrefix>();
      made->home = made->dir.path() / "home";
      made->library = made->home / ".local" / "share" / "Steam";
      made->prefix = made->library / "steamapps" / "compatdata" / "2413690" / "pfx";
      fs::create_directories(made->prefix.parent_path());
      const std::string env = "env WINEPREFIX=" + ShellQuote(made->prefix.string()) + " HOME=" +
                              ShellQuote(made->home.string()) + " WINEDEBUG=-all LC_ALL=C.UTF-8 DISPLAY= ";
      // Wine makes the prefix on first use; its server writes user.reg once
      // the last program has ended.
      const std::string add = env + ShellQuote(wine) +
                              " reg add 'HKCU\\Software\\ZEVA\\Velmora13VT\\Install' /v InstallInfo /t REG_SZ"
                              " /d 'C:\\Games\\ヴェルタ 13\\' /f >/dev/null 2>&1; " +
                              env + ShellQuote(server) + " -w";
      if (std::system(add.c_str()) != 0 || !fs::exists(made->prefix / "user.reg")) made->failure = add;
      fs::create_directories(made->prefix / "drive_c" / "Games" / "ヴェルタ 13");
    }
  }
  *skip = skipped;
  return *made;
}

TEST(RealWinePrefix, TheGameAsWinesOwnRegistryNamesIt) {
  std::string skip;
  const RealPrefix& real = MadeOnce(&skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_TRUE(real.failure.empty()) << real.failure;
  const fs::path& prefix = real.prefix;
  const std::string before = kaocg_test::ReadFile(prefix / "user.reg");

  kaocg_test::FakeRegistry store;
  platform::WinePrefix wine_prefix(prefix.string());
  platform::ScopedServices scope(platform::Services{.registry = &store, .winePrefix = &wine_prefix});
  kaocg::GameLocation game;
  std::string why;
  ASSERT_TRUE(kaocg::LocateGame(kaocg::kEditionNone, &game, &why)) << why;
  EXPECT_EQ(game.edition, kaocg::kEditionExpansion);
  EXPECT_EQ(game.installFolder, (prefix / "drive_c" / "Games" / "ヴェルタ 13").string() + "/");
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  // Wine keeps the expanded "Personal" shell folder of its own user.
  EXPECT_EQ(game.documentsFolder, (prefix / "drive_c" / "users" / pw->pw_name / "Documents").string() + "/");
  EXPECT_EQ(kaocg_test::ReadFile(prefix / "user.reg"), before);
}

// The same prefix found by Steam's layout alone, with a game folder of the
// base game beside it whose prefix's registry has no key of that edition.
TEST(RealWinePrefix, FoundAsProtonsPrefixInASteamLibrary) {
  std::string skip;
  const RealPrefix& real = MadeOnce(&skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_TRUE(real.failure.empty()) << real.failure;
  const fs::path game = real.library / "steamapps" / "common" / "Velmora 13";
  kaocg_test::steam_tree::AppManifest(real.library, "2413690", "Velmora 13");
  fs::create_directories(game / "grp");
  for (int type = kaocg_func::kArchiveKaoL; type <= kaocg_func::kArchiveKaoS; ++type) {
    std::uint8_t header[kaocg_func::kLinkHeaderBytes];
    kaocg_func::EncodeLinkHeader(kaocg_func::MakeLinkHeader(*kaocg_func::FindArchiveConstants(type, false)), header);
    kaocg_test::WriteFile(game / "grp" / kaocg_func::ArchiveFileName(type),
                          std::string(reinterpret_cast<const char*>(header), sizeof header));
  }
  kaocg_test::FakeRegistry store;
  platform::WinePrefix none{std::string()};
  platform::HomePrefixDiscovery discovery(real.home.string());
  platform::ScopedServices scope(
      platform::Services{.registry = &store, .winePrefix = &none, .prefixDiscovery = &discovery});
  std::string why;
  const std::vector<kaocg::GameLocation> found = kaocg::FindInstallations(kaocg::kEditionNone, &why);
  ASSERT_EQ(found.size(), 2u) << why;
  EXPECT_EQ(found[0].edition, kaocg::kEditionExpansion);
  EXPECT_EQ(found[0].installFolder, (real.prefix / "drive_c" / "Games" / "ヴェルタ 13").string() + "/");
  EXPECT_EQ(found[1].edition, kaocg::kEditionBase);
  EXPECT_EQ(found[1].installFolder, game.string() + "/");
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  for (const kaocg::GameLocation& g : found) {
    EXPECT_EQ(g.prefixFolder, real.prefix.string());
    EXPECT_EQ(g.documentsFolder, (real.prefix / "drive_c" / "users" / pw->pw_name / "Documents").string() + "/");
  }
}

}  // namespace
