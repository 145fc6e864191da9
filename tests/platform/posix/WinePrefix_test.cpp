/*
 * Tests how platform::WinePrefix maps Windows paths to host paths inside a Wine prefix and how it
 * finds the documents folder, along with DefaultWinePrefix and WineUserNames. Each test builds a
 * Prefix in a temporary folder. It holds drive_c with one game folder, an "elsewhere" folder
 * outside the prefix, and, when asked, dosdevices symlinks for c:, d:, e: and z:. CheckMapping
 * runs one MapCase row against a fresh WinePrefix and compares either the mapped path or a
 * fragment of the failure reason. The documents tests rewrite user.reg through UserReg before each
 * lookup, so the registry's Personal value, and then the users' Documents folders on disk, decide
 * the result.
 */
#include "platform/WinePrefix.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/WineRegistry.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

using kaocg_test::ScopedEnv;
using kaocg_test::TempDir;
using kaocg_test::WriteFile;
namespace fs = std::filesystem;

// Returns the effective user's name from the password database, or "" when getpwuid finds no
// entry; the tests compare it with the first of WineUserNames and use it as a users folder name.
std::string LoginName() {
  const passwd* pw = ::getpwuid(::geteuid());
  return pw ? pw->pw_name : "";
}

// A prefix folder with drive_c/Games/Velmora 13/ and, when asked, Wine's
// dosdevices links plus a few of our own.
class Prefix {
 public:
  // Of the links, c: is relative to dosdevices and lands in drive_c, and d: is absolute and leads
  // outside the prefix. e: points at ../nowhere, which is never made, so it dangles. z: leads to
  // the temporary folder and not the host root, so a test can tell a link from the default.
  explicit Prefix(bool links) : root(dir.path() / "prefix") {
    fs::create_directories(root / "drive_c" / "Games" / "Velmora 13");
    fs::create_directories(dir.path() / "elsewhere" / "Stuff");
    // Without dosdevices the mapper keeps its defaults, as the first mapping test shows: C: is
    // drive_c, Z: is "/", and every other letter fails.
    if (!links) return;
    fs::create_directories(root / "dosdevices");
    fs::create_directory_symlink("../drive_c", root / "dosdevices" / "c:");
    fs::create_directory_symlink(dir.path() / "elsewhere", root / "dosdevices" / "d:");
    fs::create_directory_symlink("../nowhere", root / "dosdevices" / "e:");
    fs::create_directory_symlink(dir.path(), root / "dosdevices" / "z:");
  }
  void UserReg(const std::string& body) {
    // Each call overwrites user.reg with the header and then the body, so a second call replaces
    // the earlier registry contents wholly; the second half of the Personal test relies on this.
    WriteFile(root / "user.reg", "WINE REGISTRY Version 2\n\n#arch=win64\n" + body);
  }

  // Declared before root because members are built in declaration order and root's initializer
  // reads dir.path().
  TempDir dir;
  fs::path root;
};

// One row of a mapping table, checked by CheckMapping.
struct MapCase {
  const char* windowsPath;
  const char* expected;  // below the temporary folder ("prefix/drive_c/..."), "/" for the root; null: fails
  const char* reason;    // a part of the reason when it fails
};

void CheckMapping(Prefix& p, const MapCase& c) {
  // The prefix is given here with a trailing separator and in Documents without one, so both
  // spellings of the folder are exercised.
  platform::WinePrefix prefix(p.root.string() + "/");
  std::string path, why;
  const bool ok = prefix.MapWindowsPath(c.windowsPath, &path, &why);
  if (!c.expected) {
    EXPECT_FALSE(ok) << c.windowsPath << " -> " << path;
    // Only a fragment is searched for, so the full reason may say more around it; a failing row
    // must therefore carry a non-null reason.
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.windowsPath << ": " << why;
    return;
  }
  // ASSERT returns from CheckMapping only, so one failed row does not stop the rest of the table.
  ASSERT_TRUE(ok) << c.windowsPath << ": " << why;
  // Rows starting with "/" are absolute host paths, as in the Z: cases. Others are appended to
  // dir.folder(), e.g. "prefix/drive_c/Games" becomes <temporary folder>prefix/drive_c/Games.
  const std::string expected = c.expected[0] == '/' ? std::string(c.expected) : p.dir.folder() + c.expected;
  EXPECT_EQ(path, expected) << c.windowsPath;
}

TEST(WinePrefixMapping, WithoutDosdevicesCIsDriveCAndZTheRoot) {
  Prefix p(false);
  for (const MapCase& c : {
           MapCase{"C:\\Games\\Velmora 13\\", "prefix/drive_c/Games/Velmora 13/", nullptr},
           MapCase{"c:/games/VELMORA 13/grp\\KAO_L.s13", "prefix/drive_c/Games/Velmora 13/grp/KAO_L.s13", nullptr},
           MapCase{"\\\\?\\C:\\Games", "prefix/drive_c/Games", nullptr},
           MapCase{"\\??\\C:\\Games", "prefix/drive_c/Games", nullptr},
           MapCase{"C:\\..\\..\\Games\\.\\Velmora 13", "prefix/drive_c/Games/Velmora 13", nullptr},
           MapCase{"C:", "prefix/drive_c/", nullptr},
           MapCase{"Z:\\", "/", nullptr},
           MapCase{"z:\\usr\\..\\..\\bin", "/bin", nullptr},
           MapCase{"D:\\Stuff", nullptr, "drive D: has no link"},
           MapCase{"Games\\Velmora 13", nullptr, "not a path on a drive letter"},
           MapCase{"\\\\server\\share\\x", nullptr, "not a path on a drive letter"},
           MapCase{"C:Games", nullptr, "not a path on a drive letter"},
           MapCase{"/usr/bin", nullptr, "not a path on a drive letter"},
           MapCase{"", nullptr, "not a path on a drive letter"},
       })
    CheckMapping(p, c);
}

// Once dosdevices exists, each letter follows its link. A last component that does not exist ("new
// file") is kept as written, and a dangling link fails with its target named.
TEST(WinePrefixMapping, DosdevicesLinksDecideEveryDrive) {
  Prefix p(true);
  for (const MapCase& c : {
           MapCase{"C:\\GAMES\\velmora 13\\", "prefix/drive_c/Games/Velmora 13/", nullptr},
           MapCase{"D:\\stuff\\new file", "elsewhere/Stuff/new file", nullptr},
           // A z: link that is not the root wins over the default.
           MapCase{"Z:\\elsewhere", "elsewhere", nullptr},
           MapCase{"E:\\x", nullptr, "leads to ../nowhere, which does not exist"},
           MapCase{"F:\\x", nullptr, "drive F: has no link"},
       })
    CheckMapping(p, c);
}

// An empty folder means no prefix: Folder() stays empty and every mapping fails with a reason
// saying so.
TEST(WinePrefixMapping, NoPrefixMapsNothing) {
  platform::WinePrefix none("");
  std::string path, why;
  EXPECT_TRUE(none.Folder().empty());
  EXPECT_FALSE(none.MapWindowsPath("C:\\Games", &path, &why));
  EXPECT_NE(why.find("no Wine prefix"), std::string::npos) << why;
}

// Builds a WinePrefix on the fixture's root without a trailing separator and returns what
// DocumentsFolder wrote; ok and why are out parameters for the caller to check.
std::string Documents(Prefix& p, bool* ok, std::string* why) {
  platform::WinePrefix prefix(p.root.string());
  std::string folder;
  *ok = prefix.DocumentsFolder(&folder, why);
  return folder;
}

// The Personal value is mapped through the drive links: D:\Stuff\Docs goes via d: to
// elsewhere/Stuff/Docs/ with a separator added. That folder is never made, and the value still
// wins over the users folder on disk.
TEST(WinePrefixDocuments, ThePersonalShellFolderWhenTheRegistryHasOne) {
  Prefix p(true);
  p.UserReg("\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 0\n"
            "\"Personal\"=\"D:\\\\Stuff\\\\Docs\"\n");
  // Also when the users folder has a Documents folder of its own.
  fs::create_directories(p.root / "drive_c" / "users" / "steamuser" / "Documents");
  bool ok = false;
  std::string why;
  EXPECT_EQ(Documents(p, &ok, &why), p.dir.folder() + "elsewhere/Stuff/Docs/");
  EXPECT_TRUE(ok) << why;

  // A Personal value that cannot be mapped is a failure and not a fallback, even though
  // steamuser's Documents exists. The reason quotes the value and carries the mapping's own reason
  // about e:.
  p.UserReg("\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 0\n"
            "\"Personal\"=\"E:\\\\Docs\"\n");
  Documents(p, &ok, &why);
  EXPECT_FALSE(ok);
  EXPECT_NE(why.find("\"E:\\Docs\""), std::string::npos) << why;
  EXPECT_NE(why.find("leads to ../nowhere"), std::string::npos) << why;
}

// Without a usable Personal value, the result is the first existing users/<login>/Documents, then
// users/steamuser/Documents, with any letter case. An unexpanded %USERPROFILE% value and an empty
// value count as none.
TEST(WinePrefixDocuments, ElseTheUsersDocumentsFolderThatExists) {
  const std::string login = LoginName();
  ASSERT_FALSE(login.empty());
  // With a login of steamuser the "Wine" row could not tell the two candidates apart.
  ASSERT_NE(login, "steamuser");
  struct Case {
    const char* what;
    std::vector<std::string> folders;  // below drive_c
    std::string registry;              // the Shell Folders key's values
    std::string expected;              // below drive_c; empty: none
  };
  const std::string shell = "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 0\n";
  for (const Case& c : {
           Case{"Wine", {"users/" + login + "/Documents", "users/steamuser/Documents"}, "", "users/" + login + "/Documents"},
           Case{"Proton", {"users/steamuser/Documents"}, "", "users/steamuser/Documents"},
           Case{"OtherLetterCase", {"Users/SteamUser/documents"}, "", "Users/SteamUser/documents"},
           Case{"UnexpandedPersonal", {"users/steamuser/Documents"},
                shell + "\"Personal\"=str(2):\"%USERPROFILE%\\\\Documents\"\n", "users/steamuser/Documents"},
           Case{"EmptyPersonal", {"users/steamuser/Documents"}, shell + "\"Personal\"=\"\"\n",
                "users/steamuser/Documents"},
           Case{"NoneExists", {"users/Public/Documents", "users/steamuser/Desktop"}, "", ""},
       }) {
    // A fresh fixture per row, since folders left by one row would decide the next.
    Prefix p(false);
    for (const std::string& f : c.folders) fs::create_directories(p.root / "drive_c" / f);
    // An empty registry body still writes user.reg with its header, so the lookup reads a file
    // with no Shell Folders key.
    p.UserReg(c.registry);
    bool ok = false;
    std::string why;
    const std::string folder = Documents(p, &ok, &why);
    if (c.expected.empty()) {
      EXPECT_FALSE(ok) << c.what << ": " << folder;
      EXPECT_NE(why.find("no documents folder"), std::string::npos) << why;
      // On failure the reason lists the candidate paths it tried, the steamuser one among them.
      EXPECT_NE(why.find("drive_c/users/steamuser/Documents"), std::string::npos) << why;
    } else {
      EXPECT_TRUE(ok) << c.what << ": " << why;
      // The expected path uses the on-disk spelling (e.g. Users/SteamUser/documents) plus "/", so
      // the result keeps the case found on disk.
      EXPECT_EQ(folder, (p.root / "drive_c" / c.expected).string() + "/") << c.what;
    }
  }
}

// A set WINEPREFIX wins and loses its trailing separator ("/some/prefix/" gives "/some/prefix"),
// with no check that it exists. When it is unset or empty, HOME/.wine is returned only while that
// folder exists, and "" otherwise.
TEST(WinePrefixDefault, WineprefixElseTheHomeFoldersDotWine) {
  TempDir home;
  ScopedEnv homeVar("HOME", home.path().string());
  {
    ScopedEnv prefix("WINEPREFIX", "/some/prefix/");
    EXPECT_EQ(platform::DefaultWinePrefix(), "/some/prefix");
  }
  // Both an absent variable (nullptr) and an empty value must fall back the same way.
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv prefix("WINEPREFIX", unset);
    EXPECT_EQ(platform::DefaultWinePrefix(), "");
    fs::create_directory(home.path() / ".wine");
    EXPECT_EQ(platform::DefaultWinePrefix(), (home.path() / ".wine").string());
    // Removed so the next round starts again with no .wine folder.
    fs::remove(home.path() / ".wine");
  }
}

// Exactly two names: the login first and then steamuser, the same order the documents search
// tries.
TEST(WinePrefixUsers, TheLoginNameThenProtons) {
  const std::vector<std::string> names = platform::WineUserNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], LoginName());
  EXPECT_EQ(names[1], "steamuser");
}

}  // namespace
