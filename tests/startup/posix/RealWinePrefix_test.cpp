// The game located in a prefix that Wine itself made and whose registry
// Wine's own server wrote: the outside check of the user.reg reader, the
// path mapping and the documents folder. Needs Wine (Debian's wine64).
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/startup/GameLocation.h"
#include "platform/Services.h"
#include "platform/WinePrefix.h"
#include "support/FileBytes.h"
#include "support/PlatformFakes.h"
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

TEST(RealWinePrefix, TheGameAsWinesOwnRegistryNamesIt) {
  const std::string wine = FindProgram({"/usr/bin/wine", "/usr/bin/wine64", "/usr/lib/wine/wine64"});
  const std::string server = FindProgram({"/usr/bin/wineserver", "/usr/lib/wine/wineserver", "/usr/lib/wine/wineserver64"});
  if (wine.empty() || server.empty()) GTEST_SKIP() << "Wine is not installed (Debian package wine64)";

  kaocg_test::TempDir dir;
  const fs::path prefix = dir.path() / "pfx";
  fs::create_directories(dir.path() / "home");
  const std::string env = "env WINEPREFIX=" + ShellQuote(prefix.string()) + " HOME=" + ShellQuote((dir.path() / "home").string()) +
                          " WINEDEBUG=-all LC_ALL=C.UTF-8 DISPLAY= ";
  // Wine makes the prefix on first use; its server writes user.reg once the
  // last program has ended.
  const std::string add = env + ShellQuote(wine) +
                          " reg add 'HKCU\\Software\\ZEVA\\Velmora13VT\\Install' /v InstallInfo /t REG_SZ"
                          " /d 'C:\\Games\\ヴェルタ 13\\' /f >/dev/null 2>&1; " +
                          env + ShellQuote(server) + " -w";
  ASSERT_EQ(std::system(add.c_str()), 0) << add;
  ASSERT_TRUE(fs::exists(prefix / "user.reg"));
  fs::create_directories(prefix / "drive_c" / "Games" / "ヴェルタ 13");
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

}  // namespace
