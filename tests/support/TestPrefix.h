// A Wine prefix laid out by a test: drive C: with the game's folder, the
// dosdevices/c: link, the user's Documents folder and a user.reg written
// from the text the test gives.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/FileBytes.h"

namespace kaocg_test {

class TestPrefix {
 public:
  // The game's folder as the prefix's registry names it.
  static constexpr char kGameFolder[] = "C:\\\\Games\\\\Velmora13\\\\";

  explicit TestPrefix(const std::filesystem::path& folder)
      : root(folder), game(folder / "drive_c" / "Games" / "Velmora13") {
    const passwd* pw = ::getpwuid(::geteuid());
    documents = folder / "drive_c" / "users" / (pw ? pw->pw_name : "steamuser") / "Documents";
    std::filesystem::create_directories(game / "grp");
    std::filesystem::create_directories(documents);
    std::filesystem::create_directories(folder / "dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", folder / "dosdevices" / "c:");
  }

  // Writes user.reg: Wine's first lines, then keys as written.
  void UserReg(std::string_view keys) const {
    WriteFile(root / "user.reg", "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
                                 "#arch=win64\n" + std::string(keys));
  }

  // An edition's installation key ("Velmora13" or "Velmora13VT") naming
  // folder, written as user.reg writes it (backslashes doubled).
  static std::string InstallKey(std::string_view editionKey, std::string_view folder = kGameFolder) {
    return "\n[Software\\\\ZEVA\\\\" + std::string(editionKey) + "\\\\Install] 1700000000\n#time=1da0b0c0d0e0f00\n"
           "\"InstallInfo\"=\"" + std::string(folder) + "\"\n";
  }

  std::filesystem::path root, game, documents;
};

}  // namespace kaocg_test
