/*
 * Tests how a running program is traced back to the game's folder: its first command word becomes
 * a host path, links and ".." are resolved, and the running processes are checked. The GamePrefix
 * fixture builds a Wine-style prefix whose dosdevices/c: links to drive_c and holds the game
 * folder. ProcessUnderName starts a real child with a chosen name, working folder, prefix and
 * compatibility folder. ProcessRunsFrom is expected to see that child only while it runs.
 */
#include "platform/ProcessScan.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/WinePrefix.h"
#include "support/FileBytes.h"
#include "support/ProcessUnderName.h"
#include "support/TempDir.h"

namespace {

using kaocg_test::ProcessUnderName;
using kaocg_test::TempDir;
namespace fs = std::filesystem;

// A prefix whose drive C: holds the game's folder.
class GamePrefix : public ::testing::Test {
 protected:
  // The members are built in declaration order: dir, then root and game, then prefix. So dir
  // exists before the initializers use it, and root is set before prefix reads it. Reordering the
  // members would break this.
  GamePrefix() : root(dir.path() / "prefix"), game(root / "drive_c" / "Games" / "Velmora 13") {
    fs::create_directories(game);
    fs::create_directories(root / "dosdevices");
    fs::create_directory_symlink("../drive_c", root / "dosdevices" / "c:");
    fs::create_directories(dir.path() / "other");
  }
  // The trailing slash keeps a sibling such as "Velmora 13 Demo" from matching by text prefix.
  std::string GameFolder() const { return game.string() + "/"; }

  TempDir dir;
  fs::path root, game;
  platform::WinePrefix prefix{root.string()};
};

// A drive path needs the prefix. Folder names take their real case while the missing file name
// keeps its spelling, and quotes are stripped. An absolute host path is returned unchanged. A bare
// name is joined to the working folder, or gives "" when there is none.
TEST_F(GamePrefix, ProgramPathFromTheFirstWord) {
  const std::string drive = (root / "drive_c").string();
  struct Case {
    const char* firstWord;
    const char* workingFolder;
    bool withPrefix;
    std::string expected;
  };
  for (const Case& c : {
           Case{"C:\\Games\\Velmora 13\\V13.exe", "", true, drive + "/Games/Velmora 13/V13.exe"},
           Case{"c:\\games\\VELMORA 13\\v13.exe", "", true, drive + "/Games/Velmora 13/v13.exe"},
           Case{"\"C:\\Games\\Velmora 13\\V13.exe\"", "", true, drive + "/Games/Velmora 13/V13.exe"},
           Case{"C:\\Games\\V13.exe", "", false, ""},
           Case{"/usr/bin/env", "", false, "/usr/bin/env"},
           Case{"V13.exe", "/work/game", false, "/work/game/V13.exe"},
           Case{"V13.exe", "", true, ""},
           Case{"", "/", true, ""},
       })
    EXPECT_EQ(platform::ProgramPath(c.firstWord, c.workingFolder, c.withPrefix ? &prefix : nullptr), c.expected)
        << c.firstWord;
}

// Links and ".." are resolved before comparing. A path that climbs out, a sibling whose name
// merely begins the same, and the folder itself are all outside.
TEST_F(GamePrefix, InsideMeansBelowTheFolderAfterLinks) {
  const std::string viaLink = (root / "dosdevices" / "c:" / "Games" / "Velmora 13" / "V13.exe").string();
  EXPECT_TRUE(platform::IsInsideFolder(viaLink, GameFolder()));
  EXPECT_TRUE(platform::IsInsideFolder(game.string() + "/bin/../V13.exe", GameFolder()));
  EXPECT_FALSE(platform::IsInsideFolder(game.string() + "/../V13.exe", GameFolder()));
  EXPECT_FALSE(platform::IsInsideFolder(game.string() + " Demo/V13.exe", GameFolder()));
  EXPECT_FALSE(platform::IsInsideFolder(game.string(), GameFolder()));
  EXPECT_EQ(platform::CanonicalPath(viaLink), game.string() + "/V13.exe");
}

// No child runs yet, so nothing counts. Each case then starts one child, checks it, and stops it
// before the next case.
TEST_F(GamePrefix, AProcessStartedFromTheGameFolderCountsUnderEveryName) {
  EXPECT_FALSE(platform::ProcessRunsFrom(GameFolder(), &prefix));
  struct Case {
    std::string name;
    std::string workingFolder;
    std::string itsPrefix;
    bool counts;
    std::string compatData = {};
  };
  const std::string ours = root.string();
  // Proton's compatibility folder holds the prefix as pfx; here through a
  // link, so that only the resolved paths are the same.
  const fs::path compat = dir.path() / "compatdata" / "2413690";
  // The compatibility folder's pfx links to the prefix, so only the resolved path matches ours.
  fs::create_directories(compat);
  fs::create_directory_symlink(root, compat / "pfx");
  // A program reached through a link to itself, or through a link to its
  // folder, is the game too.
  const fs::path links = dir.path() / "links";
  fs::create_directories(links);
  // V13.exe must exist for the links to it to resolve.
  std::ofstream(game / "V13.exe") << "MZ";
  fs::create_symlink(game / "V13.exe", links / "v13");
  fs::create_directory_symlink(game, links / "shortcut");
  fs::create_symlink(game / "V13.exe", links / "v13start");
  for (const Case& c : {
           Case{"C:\\Games\\Velmora 13\\V13.exe", "", ours, true},
           Case{"c:\\GAMES\\velmora 13\\v13.exe", "", ours + "/", true},
           Case{game.string() + "/V13.exe", "", "", true},
           Case{"V13.exe", game.string(), "", true},
           Case{(links / "v13").string(), "", "", true},
           Case{(links / "shortcut" / "V13.exe").string(), "", "", true},
           Case{(links / "shortcut" / ".." / "V13.exe").string(), "", "", false},
           // Started by a bare name in a folder outside the game's.
           Case{"v13start", links.string(), "", true},
           Case{"v13", (dir.path() / "other").string(), "", false},
           Case{"C:\\Games\\Velmora 13 Demo\\V13.exe", "", ours, false},
           Case{"V13.exe", (dir.path() / "other").string(), ours, false},
           Case{"D:\\Games\\Velmora 13\\V13.exe", "", ours, false},
           // The same Windows path in another prefix is another folder.
           Case{"C:\\Games\\Velmora 13\\V13.exe", "", (dir.path() / "other").string(), false},
           Case{"C:\\Games\\Velmora 13\\V13.exe", "", "", false},
           // A game Steam started: Proton's compatibility folder names the prefix.
           Case{"C:\\Games\\Velmora 13\\V13.exe", "", "", true, compat.string()},
           Case{"C:\\Games\\Velmora 13\\V13.exe", "", "", false, (dir.path() / "other").string()},
       }) {
    ProcessUnderName child(c.name, c.workingFolder, c.itsPrefix, c.compatData);
    ASSERT_TRUE(child.Started()) << c.name;
    EXPECT_EQ(platform::ProcessRunsFrom(GameFolder(), &prefix), c.counts) << c.name;
    // Without a prefix a Windows path cannot be placed.
    if (c.name[1] == ':') {
      EXPECT_FALSE(platform::ProcessRunsFrom(GameFolder(), nullptr)) << c.name;
    }
    child.Stop();
    // Once the child is stopped, nothing is found.
    EXPECT_FALSE(platform::ProcessRunsFrom(GameFolder(), &prefix)) << c.name;
  }
}

}  // namespace
