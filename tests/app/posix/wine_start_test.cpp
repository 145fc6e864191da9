// The editor on a game installed in a Wine prefix (kaocgtool's --wine demo)
// with no registry store of our own: it starts, lists the officers, saves
// into the prefix user's Documents folder and leaves the rest of the prefix
// as it was.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/MessageDlg.h"
#include "app/PlainMessage.h"
#include "app/S13KaoCgEditApp.h"
#include "app/S13KaoCgEditDoc.h"
#include "app/startup/Startup.h"
#include "facedata/Bushou.h"
#include "platform/Display.h"
#include "platform/PersonalFolder.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/WindowFinder.h"
#include "platform/WinePrefix.h"
#include "platform/WinePrefixes.h"
#include "platform/WineRegistry.h"
#include "platform/Unicode.h"
#include "res/Format.h"
#include "res/strings.h"
#include "support/FileBytes.h"
#include "support/ProcessUnderName.h"
#include "support/ScopedEnv.h"
#include "support/SteamTree.h"
#include "support/TestPrefix.h"
#include "support/TreeSnapshot.h"
#include "ui/S13KaoCgEditView.h"
#include "ui/ThumbnailList.h"

namespace {

namespace fs = std::filesystem;
using kaocg_test::ScopedEnv;

// A display that always reports the metrics of the passing case in the startup tests, so the
// display check never ends the start.
struct OkDisplay : platform::IDisplay {
  platform::DisplayMetrics PrimaryScreen() override { return {32, 1024, 768}; }
};
// Answers no for every title, so no running editor is ever reported to InitInstance.
struct NoWindow : platform::IWindowFinder {
  bool ActivateWindowByTitle(std::string_view) override { return false; }
};

// Presses the first button of the next confirmation dialog.
void AnswerNextDialog(QString* text) {
  // Polls every 5 ms through the event loop, rescheduling itself until a CMessageDlg is the active
  // modal widget. The save's or close's own modal loop is what lets the timer run. It then copies
  // the text of item 1042 into *text and clicks item 1036.
  QTimer::singleShot(5, [text] {
    auto* dlg = qobject_cast<CMessageDlg*>(QApplication::activeModalWidget());
    if (!dlg) return AnswerNextDialog(text);
    *text = qobject_cast<QLabel*>(dlg->GetDlgItem(1042))->text();
    QTest::mouseClick(dlg->GetDlgItem(1036), Qt::LeftButton);
  });
}

class WineStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = dir.path().toStdString();
    // Builds the demo install with the tool from the build tree. The root is single-quoted for the
    // shell, and its output is thrown away. The exit status must be 0, or the test stops here.
    const std::string cmd = std::string(KAOCG_BINARY_DIR) + "/tools/kaocgtool demo-install '" + root +
                            "' --wine --shipped-faces 40 --quiet >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    prefixFolder = fs::path(root) / "prefix";
    const passwd* pw = ::getpwuid(::geteuid());
    // The prefix user's Documents folder is drive_c/users/<name of the effective user>/Documents.
    // If getpwuid finds no entry, the name part is empty.
    documents = prefixFolder / "drive_c" / "users" / (pw ? pw->pw_name : "") / "Documents";
    fs::create_directories(root + "/home");
    // Held by unique_ptr so the variables are set in SetUp and put back when the fixture is
    // destroyed, after the services that read them.
    home = std::make_unique<ScopedEnv>("HOME", root + "/home");
    config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", nullptr);
    // The editor's own settings store lives under the temporary HOME. The first test later reads
    // this file for its CONFIGS section.
    store = std::make_unique<platform::FileRegistry>(root + "/home/.config/ZEVA/registry.reg");
    prefix = std::make_unique<platform::WinePrefix>(prefixFolder.string());
    // Services are given by position. Only the store, the personal folder and the prefix are
    // filled in; every other slot is null. Being declared after them, this member is destroyed
    // before the store and the prefix it points to.
    services = std::make_unique<platform::ScopedServices>(
        platform::Services{store.get(), nullptr, &personal, nullptr, nullptr, nullptr, prefix.get()});
    // Texts the app would show in a message box are collected here, so a test can check them and
    // nothing waits for a click.
    kaocg_ui::SetPlainMessageHandler([this](const QString& t) { messages << t; });
  }
  void TearDown() override {
    // The handler captures this fixture, so it is cleared before the fixture goes away. The shared
    // thumbnail list is destroyed so the next test starts without this one's images.
    kaocg_ui::SetPlainMessageHandler({});
    kaocg_ui::GetThumbnailList().Destroy();
  }

  // Declared first, so it is destroyed last and the temporary folder is removed only after
  // everything that uses it is gone.
  QTemporaryDir dir;
  std::string root;
  fs::path prefixFolder, documents;
  std::unique_ptr<ScopedEnv> home, config;
  std::unique_ptr<platform::FileRegistry> store;
  platform::XdgPersonalFolder personal;
  std::unique_ptr<platform::WinePrefix> prefix;
  std::unique_ptr<platform::ScopedServices> services;
  QStringList messages;
  OkDisplay display;
  NoWindow windows;
};

TEST_F(WineStart, StartsListsTheOfficersAndSavesIntoThePrefixDocuments) {
  // Taken before the app runs, to prove later that only the editor's own folder under Documents
  // changed.
  const auto before = kaocg_test::TreeSnapshot(prefixFolder);
  const fs::path user = documents / "ZEVA" / "Velmora13";
  {
    CS13KaoCgEditApp app;
    ASSERT_TRUE(app.InitInstance(display, windows));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    // The list shows two fewer rows than the roster holds.
    EXPECT_EQ(app.ListView()->model()->rowCount(), app.CurrentDocument()->Roster()->GetCount() - 2);
    EXPECT_EQ(kaocg_ui::GetThumbnailList().GetImageCount(), 2699);
    // The first start copies the three archives into the user's GRP folder.
    for (const char* name : {"EDIT_KAO_L.S13", "EDIT_KAO_M.S13", "EDIT_KAO_S.S13"})
      EXPECT_TRUE(fs::is_regular_file(user / "GRP" / name)) << name;

    bushou* officer = app.CurrentDocument()->Roster()->GetOfficer(1);
    officer->SetFace(3);
    QString said;
    // Armed before SaveDocument, because the save blocks inside its confirmation dialog until a
    // button is pressed.
    AnswerNextDialog(&said);
    EXPECT_TRUE(app.CurrentDocument()->SaveDocument());
    EXPECT_EQ(said, QString::fromUtf8(res::LoadString(res::IDS_SAVE_DONE)));
    // The inner scope destroys the app before the files are checked, so whatever it writes up to
    // its destruction is on disk.
    EXPECT_TRUE(app.Frame()->close());
  }
  // Where the game reads it.
  EXPECT_EQ(fs::file_size(user / "kaoeditvt.s13"), 20816u);
  {
    // A separate roster reads the faces back from the user folder. This shows the new face came
    // from the saved file and not from the app's memory.
    bushou_manager roster;
    roster.Init(kaocg::kEditionExpansion);
    ASSERT_TRUE(roster.LoadFaces(user.string() + "/"));
    EXPECT_EQ(roster.GetOfficer(1)->GetSavedFace(), 3);
  }
  // Everything else in the prefix, its registry files first, is unchanged.
  auto after = kaocg_test::TreeSnapshot(prefixFolder);
  // Example: the prefix "drive_c/users/<name>/Documents/ZEVA/Velmora13/" removes
  // ".../Velmora13/GRP/EDIT_KAO_S.S13" and every other path below it. The two erases after it
  // remove the Velmora13 and ZEVA folder entries themselves.
  const std::string ours = fs::relative(user, prefixFolder).string() + "/";
  std::erase_if(after, [&](const auto& file) { return file.first.rfind(ours, 0) == 0; });
  after.erase(fs::relative(user, prefixFolder).string());
  after.erase(fs::relative(user.parent_path(), prefixFolder).string());
  EXPECT_EQ(after, before);
  // The settings go to our own store.
  EXPECT_NE(kaocg_test::ReadFile(root + "/home/.config/ZEVA/registry.reg").find("CONFIGS"), std::string::npos);
}

// A process stands for the game, named by its Windows path inside this prefix. It stays alive
// until the end of the test, so it is still running when the close is asked.
TEST_F(WineStart, ClosingWhileTheGameRunsUnderWineSaysSo) {
  CS13KaoCgEditApp app;
  ASSERT_TRUE(app.InitInstance(display, windows));
  app.CurrentDocument()->Roster()->GetOfficer(1)->SetFace(3);
  kaocg_test::ProcessUnderName game("C:\\Games\\Velmora13\\Velmora13VT.exe", "", prefixFolder.string());
  ASSERT_TRUE(game.Started());
  QString said;
  // Armed before close() for the same reason as the save: the close waits in its dialog.
  AnswerNextDialog(&said);
  EXPECT_TRUE(app.Frame()->close());
  EXPECT_EQ(said, QString::fromUtf8(res::LoadString(res::IDS_CLOSE_GAME_RUNNING)));
}

// user.reg is replaced by one that has the game's Install key but no values under it. The install
// lookup then finds nothing.
TEST_F(WineStart, APrefixThatGivesNothingIsExplainedInTheMessageBox) {
  const std::string userReg = (prefixFolder / "user.reg").string();
  kaocg_test::WriteFile(userReg, "WINE REGISTRY Version 2\n\n[Software\\\\ZEVA\\\\Velmora13VT\\\\Install] 0\n");
  CS13KaoCgEditApp app;
  EXPECT_FALSE(app.InitInstance(display, windows));
  // A single message is expected: the not-installed text, a blank line, the Wine-prefix note and a
  // line naming user.reg and the missing InstallInfo value. The key appears there with single
  // backslashes and a lowercase "software". In the file text it has doubled backslashes.
  EXPECT_EQ(messages,
            QStringList{QString::fromUtf8(res::LoadString(res::IDS_NOT_INSTALLED)) + QStringLiteral("\n\n") +
                        QString::fromUtf8(res::LoadString(res::IDS_NOT_INSTALLED_IN_WINE_PREFIX)) + QLatin1Char('\n') +
                        QString::fromStdString(res::FormatString(
                            res::IDS_PREFIX_NO_VALUE,
                            {userReg, res::FormatString(res::IDS_PREFIX_VALUE_OF_KEY,
                                                        {"InstallInfo", "software\\ZEVA\\Velmora13VT\\Install"})}))});
  // A failed start leaves no main frame behind.
  EXPECT_EQ(app.Frame(), nullptr);
}

// The editor program itself, started as a player starts it with only
// WINEPREFIX set, reaches its message loop with its main window up.
TEST_F(WineStart, TheEditorProgramRunsWithOnlyWineprefixSet) {
  const std::string runtime = root + "/run";
  fs::create_directories(runtime);
  // Only the owner may read, write or enter this folder.
  fs::permissions(runtime, fs::perms::owner_all);  // as a runtime folder must be
  // The child sets its own environment and replaces itself with the built editor. If exec fails,
  // _exit(127) ends it without running the test framework's exit handlers in the child.
  const pid_t editor = ::fork();
  if (editor == 0) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("WINEPREFIX", prefixFolder.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    // A Japanese player's system: the title asked for below is Japanese.
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    const std::string program = std::string(KAOCG_BINARY_DIR) + "/app/S13KaoCgEdit";
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(editor, 0);
  // The running editor answers a second start over its socket in the
  // runtime folder once its window carries the plain title.
  ScopedEnv sameRuntime("XDG_RUNTIME_DIR", runtime);
  // Up to 600 tries. Each try asks through a new finder and waits 100 ms after a miss. It stops
  // early if waitpid reports that the editor has already exited.
  bool answered = false;
  int status = 0;
  for (int i = 0; i < 600 && !answered; ++i) {
    if (::waitpid(editor, &status, WNOHANG) == editor) break;
    CEditorWindowFinder finder(500);
    // The Japanese title, matching the ja_JP locale set in the child.
    answered = finder.ActivateWindowByTitle("『セルヴァリン』 顔変更エディタ");
    if (!answered) QTest::qWait(100);
  }
  EXPECT_TRUE(answered);
  // Its load makes the first run's copies in the prefix user's folder, the
  // small archive last.
  const fs::path copy = documents / "ZEVA" / "Velmora13" / "GRP" / "EDIT_KAO_S.S13";
  // The copy is complete when its size equals that of the game's shipped small archive. The
  // error_code form of file_size returns (uintmax_t)-1 instead of throwing while the copy does not
  // exist yet.
  const auto shipped = fs::file_size(prefixFolder / "drive_c" / "Games" / "Velmora13" / "grp" / "EDIT_KAO_S.S13");
  std::error_code ec;
  // Waits up to 1200 × 50 ms. The wait is skipped entirely if the editor never answered.
  for (int i = 0; i < 1200 && answered && fs::file_size(copy, ec) != shipped; ++i) QTest::qWait(50);
  EXPECT_EQ(fs::file_size(copy, ec), shipped);
  // waitpid returns 0 while the child still runs, so the editor must still be alive here. It is
  // then stopped and reaped.
  EXPECT_EQ(::waitpid(editor, &status, WNOHANG), 0) << "the editor ended by itself";
  ::kill(editor, SIGTERM);
  ::waitpid(editor, &status, 0);
}

// A game Steam installed for Proton, and nothing set up: no registry store
// of ours, no $WINEPREFIX, no ~/.wine. The editor finds the game folder in
// the Steam library, though Proton's prefix has no key of the game, and
// works in the prefix user's Documents folder.
TEST(SteamStart, FindsTheGameInASteamLibraryWithNothingSetUp) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path root = dir.path().toStdString();
  const std::string cmd = std::string(KAOCG_BINARY_DIR) + "/tools/kaocgtool demo-install '" + root.string() +
                          "' --wine --shipped-faces 40 --quiet >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const fs::path home = root / "home";
  const fs::path library = home / ".local" / "share" / "Steam";
  // The demo's prefix is moved to where Proton keeps the prefix for app id 2413690. Its game
  // folder is moved into the library's steamapps/common, and a manifest and library list are
  // written for that app.
  const fs::path pfx = kaocg_test::steam_tree::ProtonPrefix(library, "2413690");
  const fs::path game = library / "steamapps" / "common" / "Velmora13VT";
  fs::create_directories(pfx.parent_path());
  fs::create_directories(game.parent_path());
  fs::rename(root / "prefix", pfx);
  fs::rename(pfx / "drive_c" / "Games" / "Velmora13", game);
  kaocg_test::steam_tree::AppManifest(library, "2413690", "Velmora13VT");
  kaocg_test::steam_tree::LibraryFolders(library, {library});
  // Proton's prefix knows nothing of the game: only its user's folders.
  const std::string user = platform::WineUserNames().front();
  std::vector<std::uint8_t> personal;
  for (char16_t c : platform::Utf8ToUtf16("C:\\users\\" + user + "\\Documents") + u'\0')
    personal.insert(personal.end(), {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(c >> 8)});
  // user.reg now holds only the shell-folders key, so the prefix carries no install key for the
  // game.
  kaocg_test::WriteFile(pfx / "user.reg",
                        platform::FormatWineRegistry({{platform::kShellFoldersKey,
                                                       {{platform::kPersonalFolderValue, platform::kRegSz, personal}},
                                                       {}}}));

  // A bottle holding the base game as well: the Steam library comes first.
  const kaocg_test::TestPrefix bottle(home / ".local" / "share" / "bottles" / "bottles" / "Velmora");
  // The bottle does have the install key. Two installations are found, and the Steam one must win.
  bottle.UserReg(kaocg_test::TestPrefix::InstallKey("Velmora13"));

  ScopedEnv useHome("HOME", home.string());
  ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
  ScopedEnv noPrefix("WINEPREFIX", nullptr);
  platform::FileRegistry store(home.string() + "/.config/ZEVA/registry.reg");
  platform::XdgPersonalFolder documents;
  // An explicit prefix with no folder, plus home-based discovery in the slot after it. Discovery
  // is then the only way to the game.
  platform::WinePrefix none{std::string()};
  platform::HomePrefixDiscovery discovery;
  platform::ScopedServices services(
      platform::Services{&store, nullptr, &documents, nullptr, nullptr, nullptr, &none, &discovery});
  QStringList messages;
  kaocg_ui::SetPlainMessageHandler([&messages](const QString& t) { messages << t; });
  OkDisplay display;
  NoWindow windows;
  {
    CS13KaoCgEditApp app;
    ASSERT_TRUE(app.InitInstance(display, windows)) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(app.CurrentDocument()->Roster()->GetCount() - 2, app.ListView()->model()->rowCount());
    ASSERT_NE(app.State(), nullptr);
    // The install folder is reported with a trailing '/'.
    EXPECT_EQ(app.State()->location.installFolder, game.string() + "/");
    EXPECT_EQ(app.State()->installationsFound, 2u);
    // The version dialog says which one is used, and who found it.
    const QStringList note = app.Frame()->InstallationNote();
    ASSERT_EQ(note.size(), 2);
    EXPECT_TRUE(note[0].contains(QStringLiteral("2か所"))) << note[0].toStdString();
    EXPECT_TRUE(note[0].contains(QString::fromStdString(game.string()))) << note[0].toStdString();
    EXPECT_TRUE(note[1].contains(QString::fromStdString(pfx.string()))) << note[1].toStdString();
    EXPECT_TRUE(note[1].contains(QStringLiteral("appmanifest_2413690.acf"))) << note[1].toStdString();
    EXPECT_TRUE(app.Frame()->close());
  }
  kaocg_ui::SetPlainMessageHandler({});
  kaocg_ui::GetThumbnailList().Destroy();
  // The copies land in the Proton prefix user's Documents folder, not under the temporary HOME.
  const fs::path user_folder = pfx / "drive_c" / "users" / user / "Documents" / "ZEVA" / "Velmora13";
  for (const char* name : {"EDIT_KAO_L.S13", "EDIT_KAO_M.S13", "EDIT_KAO_S.S13"})
    EXPECT_TRUE(fs::is_regular_file(user_folder / "GRP" / name)) << name;
}

}  // namespace
