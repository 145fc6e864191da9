/*
 * Runs kaocg::InitInstance against the fixture's fakes and checks the host's step log, the
 * messages shown, which mutexes stay open and the installation that is found. A parameterised
 * suite arranges one failure per case and checks how far the log got and which single message, if
 * any, appeared. The failure cases show the order: the editor-mutex and game checks come before
 * any step, the display and registry checks come after "framework", and "components" follows them.
 * Further tests cover display limits that pass, the choice between editions, InstallInfo length,
 * registry keys created while locating, and the user folder.
 */
#include "app/startup/Startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/startup/Environment.h"
#include "facedata/Installation.h"
#include "platform/Display.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/WinePrefix.h"
#include "platform/WindowFinder.h"
#include "res/strings.h"
#include "support/PlatformFakes.h"
#include "support/TempDir.h"
#include "startup/StartupFixture.h"

namespace {

// The fixture and its fakes.
using namespace kaocg_test;
namespace fs = std::filesystem;

// In a full run dataFolder is InstallInfo with "grp\\" appended, and the user folder lies under
// the documents folder and is created on disk.
TEST_F(StartupTest, RunsEveryStepInOrderAndKeepsOnlyTheEditorMutex) {
  InstallBase();
  ASSERT_TRUE(Run());
  EXPECT_EQ(host.log, kFullLog);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(mutexes.created, (std::vector<std::string>{kEditorMutex, kGameMutex}));
  EXPECT_TRUE(mutexes.IsOpen(kEditorMutex));
  EXPECT_FALSE(mutexes.IsOpen(kGameMutex));
  EXPECT_EQ(state.installation.edition, 0);
  EXPECT_EQ(state.installation.dataFolder, "/games/base/grp\\");
  EXPECT_EQ(state.installation.userFolder, docs.folder() + "ZEVA\\Velmora13\\");
  EXPECT_TRUE(fs::is_directory(docs.path() / "ZEVA" / "Velmora13"));
  const kaocg::Installation& inst = host.installation;
  EXPECT_EQ(inst.edition, 0);
  EXPECT_EQ(inst.dataFolder, state.installation.dataFolder);
  EXPECT_EQ(inst.userFolder, state.installation.userFolder);
  // Resetting the state's handle closes the editor mutex, so the state is what keeps it held.
  state.editorMutex.reset();
  EXPECT_FALSE(mutexes.IsOpen(kEditorMutex));
}

// stepsRun counts entries of kFullLog that ran. For example, 2 means "controls:255" and
// "framework" were logged before the run stopped.
struct FailureCase {
  const char* what;
  std::function<void(StartupTest&)> arrange;
  int message;  // string id, 0 for none, -1 for the in-use text
  std::size_t stepsRun;  // how much of kFullLog ran
};

class StartupFailureTest : public StartupTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailureTest, StopsAtTheFailingStepWithItsMessage) {
  const FailureCase& c = GetParam();
  InstallBase();
  c.arrange(*this);
  EXPECT_FALSE(Run());
  if (c.message == 0) {
    EXPECT_TRUE(host.messages.empty());
  } else {
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], c.message < 0 ? kInUse : res::LoadString(c.message));
  }
  EXPECT_EQ(host.log, std::vector<std::string>(kFullLog.begin(), kFullLog.begin() + c.stepsRun));
  // Whatever step fails, the game mutex is not left held.
  EXPECT_FALSE(mutexes.IsOpen(kGameMutex));
}

void SetDisplay(StartupTest& t, int bits, int w, int h) { t.display.metrics = {bits, w, h}; }

INSTANTIATE_TEST_SUITE_P(
    Steps, StartupFailureTest,
    ::testing::Values(
        FailureCase{"EditorRunningWindowFound",
                    [](StartupTest& t) {
                      // Another editor holds the mutex and its window has the exact title: that
                      // window is activated and start-up ends with no message and no steps.
                      t.mutexes.others.insert(kEditorMutex);
                      t.windows.windowTitle = kTitle;
                    },
                    0, 0},
        FailureCase{"EditorRunningTitleModified",
                    [](StartupTest& t) {
                      t.mutexes.others.insert(kEditorMutex);
                      // With " *" appended the title no longer matches, so the in-use text is
                      // shown instead.
                      t.windows.windowTitle = std::string(kTitle) + " *";
                    },
                    -1, 0},
        FailureCase{"EditorMutexCannotBeCreated", [](StartupTest& t) { t.mutexes.failAll = true; },
                    -1, 0},
        FailureCase{"BothRunningEditorDecides",
                    [](StartupTest& t) {
                      // When both are held, the editor check comes first and decides, so no
                      // game-running message appears.
                      t.mutexes.others = {kEditorMutex, kGameMutex};
                      t.windows.windowTitle = kTitle;
                    },
                    0, 0},
        FailureCase{"GameRunning", [](StartupTest& t) { t.mutexes.others.insert(kGameMutex); },
                    res::IDS_GAME_RUNNING_AT_START, 0},
        FailureCase{"FrameworkFails", [](StartupTest& t) { t.host.failing = "framework"; },
                    res::IDS_INIT_INSTANCE_FAILED, 2},
        FailureCase{"Display256Colours", [](StartupTest& t) { SetDisplay(t, 8, 1024, 768); },
                    res::IDS_DISPLAY_TOO_SMALL, 2},
        FailureCase{"DisplayMonochrome", [](StartupTest& t) { SetDisplay(t, 1, 1024, 768); },
                    res::IDS_DISPLAY_TOO_SMALL, 2},
        FailureCase{"Display799Wide", [](StartupTest& t) { SetDisplay(t, 16, 799, 600); },
                    res::IDS_DISPLAY_TOO_SMALL, 2},
        FailureCase{"Display599High", [](StartupTest& t) { SetDisplay(t, 16, 800, 599); },
                    res::IDS_DISPLAY_TOO_SMALL, 2},
        FailureCase{"NoEditionKey",
                    [](StartupTest& t) { t.registry = FakeRegistry(); },
                    res::IDS_NOT_INSTALLED, 2},
        FailureCase{"InstallInfoMissing",
                    [](StartupTest& t) {
                      t.registry = FakeRegistry();
                      t.registry.CreateKey("software\\ZEVA\\Velmora13");
                    },
                    res::IDS_NOT_INSTALLED, 2},
        FailureCase{"InstallInfoEmpty",
                    [](StartupTest& t) { t.InstallGame("software\\ZEVA\\Velmora13", ""); },
                    res::IDS_NOT_INSTALLED, 2},
        FailureCase{"InstallInfo130Characters",
                    [](StartupTest& t) {
                      // "/" plus 128 characters plus "/" makes 130 characters, one more than the
                      // 129 that fit in InstallInfo129CharactersFits.
                      t.InstallGame("software\\ZEVA\\Velmora13", "/" + std::string(128, 'g') + "/");
                    },
                    res::IDS_NOT_INSTALLED, 2},
        FailureCase{"InstallInfoDwordZero",
                    [](StartupTest& t) {
                      // A DWORD value, even zero, is not read as a folder.
                      const unsigned char zero[4] = {};
                      t.registry.SetValue("software\\ZEVA\\Velmora13\\Install", "InstallInfo",
                                          platform::kRegDword, zero, 4);
                    },
                    res::IDS_NOT_INSTALLED, 2},
        FailureCase{"ComponentsFail", [](StartupTest& t) { t.host.failing = "components"; },
                    res::IDS_OLE_INIT_FAILED, 3},
        FailureCase{"TemplateFails", [](StartupTest& t) { t.host.failing = "template"; }, 0, 5},
        FailureCase{"CommandLineFails", [](StartupTest& t) { t.host.failing = "commandline"; }, 0,
                    6},
        FailureCase{"NoDocument", [](StartupTest& t) { t.host.failing = "document"; }, 0, 8},
        FailureCase{"LoadFails", [](StartupTest& t) { t.host.failing = "load"; }, 0, 9}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.what; });

TEST_F(StartupTest, DisplayLimitsThatPass) {
  InstallBase();
  // Together with the failure cases, this pins the limits: 800x600 passes while 799 wide or 599
  // high fails. Bit depths of 0, -1 and 9 pass, while 1 and 8 fail.
  for (const platform::DisplayMetrics m : {platform::DisplayMetrics{16, 800, 600},
                                           platform::DisplayMetrics{0, 800, 600},
                                           platform::DisplayMetrics{-1, 1920, 1080},
                                           platform::DisplayMetrics{9, 800, 600}}) {
    display.metrics = m;
    // The host and state are reset each round, because the log keeps growing and resetting the
    // state releases the editor mutex the previous run kept.
    host = FakeHost();
    state = kaocg::StartupState();
    EXPECT_TRUE(Run()) << m.bitsPerPixel << " bits " << m.width << "x" << m.height;
  }
}

TEST_F(StartupTest, ExpansionKeyWinsAndGivesItsOwnFolder) {
  struct Case {
    bool base, expansion;
    int edition;
    const char* dataFolder;
  };
  // The expansion key wins whenever it names a folder, and dataFolder then comes from its own
  // InstallInfo.
  for (const Case c : {Case{true, false, 0, "/games/base/grp\\"},
                       Case{false, true, 1, "/games/vt/grp\\"},
                       Case{true, true, 1, "/games/vt/grp\\"}}) {
    registry = FakeRegistry();
    if (c.base) InstallGame("software\\ZEVA\\Velmora13", "/games/base/");
    if (c.expansion) InstallGame("software\\ZEVA\\Velmora13VT", "/games/vt/");
    state = kaocg::StartupState();
    ASSERT_TRUE(Run());
    EXPECT_EQ(state.installation.edition, c.edition);
    EXPECT_EQ(state.installation.dataFolder, c.dataFolder);
    EXPECT_EQ(host.installation.edition, c.edition);
  }
}

TEST_F(StartupTest, InstallInfoOf129CharactersFits) {
  const std::string folder = "/" + std::string(127, 'g') + "/";
  ASSERT_EQ(folder.size(), 129u);
  InstallGame("software\\ZEVA\\Velmora13", folder);
  ASSERT_TRUE(Run());
  EXPECT_EQ(state.installation.dataFolder, folder + "grp\\");
}

// With an empty registry, locating still creates the keys it walks through, up to the vendor key.
// HasKey with different letter case also finds them. The edition key itself is not created.
TEST_F(StartupTest, LocatingCreatesTheKeysItLooksThrough) {
  registry = FakeRegistry();
  EXPECT_FALSE(Run());
  EXPECT_TRUE(registry.HasKey("software"));
  EXPECT_TRUE(registry.HasKey("SOFTWARE\\zeva"));
  EXPECT_FALSE(registry.HasKey("software\\ZEVA\\Velmora13"));

  // Once the expansion key exists, its Install subkey is created while being read. The base key's
  // is not, because that key does not exist.
  registry.CreateKey("software\\ZEVA\\Velmora13VT");
  host = FakeHost();
  state = kaocg::StartupState();
  EXPECT_FALSE(Run());
  EXPECT_EQ(host.messages, std::vector<std::string>{res::LoadString(res::IDS_NOT_INSTALLED)});
  EXPECT_TRUE(registry.HasKey("software\\ZEVA\\Velmora13VT\\Install"));
  EXPECT_FALSE(registry.HasKey("software\\ZEVA\\Velmora13\\Install"));
}

TEST_F(StartupTest, RegistryThatCannotBeWrittenMeansNotInstalled) {
  InstallBase();
  // Even with InstallInfo present, a registry that refuses to create keys ends in the
  // not-installed message.
  registry.failCreate = true;
  EXPECT_FALSE(Run());
  EXPECT_EQ(host.messages, std::vector<std::string>{res::LoadString(res::IDS_NOT_INSTALLED)});
}

TEST_F(StartupTest, ExistingUserFolderIsLeftAsItIs) {
  InstallBase();
  fs::create_directories(docs.path() / "ZEVA" / "Velmora13");
  // A file already in the user folder must keep its content after start-up.
  std::ofstream(docs.path() / "ZEVA" / "Velmora13" / "kaoedit.s13") << "keep";
  ASSERT_TRUE(Run());
  std::ifstream in(docs.path() / "ZEVA" / "Velmora13" / "kaoedit.s13");
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
}

TEST_F(StartupTest, UserFolderThatCannotBeCreatedDoesNotStopStartUp) {
  InstallBase();
  // A file blocks the user folder from being created, yet every step still runs.
  std::ofstream(docs.path() / "ZEVA") << "a file where the folder belongs";
  EXPECT_TRUE(Run());
  EXPECT_EQ(host.log, kFullLog);
}

}  // namespace

namespace {

TEST_F(StartupTest, AnUnreadableRegistryStoreIsReportedBesideTheMessage) {
  const std::string path = (docs.path() / "registry.reg").string();
  { std::ofstream(path) << "not a registry export\n"; }
  // A store file that cannot be parsed gives the not-installed message. The state's diagnostic
  // names the file, and the file itself is left unchanged.
  platform::FileRegistry store(path);
  platform::ScopedServices useStore(platform::Services{&store});
  EXPECT_FALSE(Run());
  EXPECT_EQ(host.messages, std::vector<std::string>{res::LoadString(res::IDS_NOT_INSTALLED)});
  EXPECT_NE(state.diagnostic.find(path), std::string::npos) << state.diagnostic;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "not a registry export");
}

}  // namespace

