// Start-up with the game installed in a Wine prefix, or running there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "startup/StartupFixture.h"
#include "platform/WinePrefix.h"
#include "res/strings.h"
#include "support/FileBytes.h"
#include "support/ProcessUnderName.h"
#include "support/ScopedLanguage.h"
#include "support/TestPrefix.h"

namespace fs = std::filesystem;
using namespace kaocg_test;

namespace {

using kaocg_test::ProcessUnderName;
using kaocg_test::TestPrefix;

// A prefix whose user.reg holds the install key under "Velmora13VT" is expected to give edition 1,
// with both folders inside the prefix.
TEST_F(StartupTest, AGameInstalledInTheWinePrefixStartsWithThePrefixUsersFolder) {
  // Starts from an empty fake registry, so no stored installation comes before the prefix.
  registry = FakeRegistry();
  const TestPrefix pfx(docs.path() / "prefix");
  pfx.UserReg(TestPrefix::InstallKey("Velmora13VT"));
  platform::WinePrefix prefix(pfx.root.string());
  platform::ScopedServices usePrefix(platform::Services{.winePrefix = &prefix});
  ASSERT_TRUE(Run());
  EXPECT_EQ(host.log, kFullLog);
  EXPECT_EQ(state.installation.edition, 1);
  // The expected folders join the prefix's Unix path to a backslash-separated tail that ends in a
  // backslash.
  EXPECT_EQ(state.installation.dataFolder, pfx.game.string() + "/grp\\");
  EXPECT_EQ(state.installation.userFolder, pfx.documents.string() + "/ZEVA\\Velmora13\\");
  // Start-up must also create the user folder on disk, not just name it.
  EXPECT_TRUE(fs::is_directory(pfx.documents / "ZEVA" / "Velmora13"));
  EXPECT_EQ(host.installation.userFolder, state.installation.userFolder);
}

TEST_F(StartupTest, APrefixThatGivesNothingIsExplainedUnderMessage428) {
  const kaocg_test::ScopedLanguage english(res::Language::English);
  registry = FakeRegistry();
  const TestPrefix pfx(docs.path() / "prefix");
  kaocg_test::WriteFile(pfx.root / "user.reg", "WINE REGISTRY Version 2\n\n[Software\\\\ZEVA] 0\n\"A\"=\"caf\xe9\"\n");
  platform::WinePrefix prefix(pfx.root.string());
  platform::ScopedServices usePrefix(platform::Services{.winePrefix = &prefix});
  EXPECT_FALSE(Run());
  const std::string why = (pfx.root / "user.reg").string() + ": not UTF-8 text (at byte offset 52)";
  EXPECT_EQ(state.prefixDiagnostic, why);
  // The message is the not-installed text, a blank line, the Wine prefix explanation, and then the
  // prefix diagnostic on its own line.
  EXPECT_EQ(host.messages, std::vector<std::string>{std::string(res::LoadString(res::IDS_NOT_INSTALLED)) + "\n\n" +
                                                    res::LoadString(res::IDS_NOT_INSTALLED_IN_WINE_PREFIX) + "\n" + why});
  // Only the first two log steps run before the failure ends start-up.
  EXPECT_EQ(host.log, std::vector<std::string>(kFullLog.begin(), kFullLog.begin() + 2));
}

TEST_F(StartupTest, AGameProcessInItsFolderEndsStartUpWithMessage401) {
  registry = FakeRegistry();
  const TestPrefix pfx(docs.path() / "prefix");
  pfx.UserReg(TestPrefix::InstallKey("Velmora13"));
  platform::WinePrefix prefix(pfx.root.string());
  platform::ScopedServices usePrefix(platform::Services{.winePrefix = &prefix});
  // A process under the game's executable path in the prefix counts as the game already running.
  ProcessUnderName game("C:\\GAMES\\Velmora13\\V13.exe", "", pfx.root.string());
  ASSERT_TRUE(game.Started());
  EXPECT_FALSE(Run());
  EXPECT_EQ(host.messages, std::vector<std::string>{res::LoadString(res::IDS_GAME_RUNNING_AT_START)});
  // The refusal comes before any step is logged.
  EXPECT_TRUE(host.log.empty());
  // Before the installation is located, nothing was created in our store.
  EXPECT_FALSE(registry.HasKey("software"));
}

}  // namespace
