// Where the game is installed, from our registry store or, for a game run
// under Wine or Proton, from the Wine prefix's own registry; and whether the
// game runs, by its mutex or by a process started from its folder.
#pragma once

#include <string>

#include "facedata/Installation.h"

namespace kaocg {

struct GameLocation {
  int edition = kEditionNone;
  // Ends in a separator: the registry store's "InstallInfo" as it is, or
  // the prefix's mapped to a path of this system.
  std::string installFolder;
  // The documents folder that goes with it, ending in a separator: the
  // personal folder service's, or the prefix user's.
  std::string documentsFolder;
  bool fromPrefix = false;
};

// Locates the game as start-up does. Our registry store is asked first
// (FindInstalledEdition and ReadInstallFolder, with the keys they create);
// when it names no installation (no edition key, or an empty folder), the
// Wine prefix in force (platform::Current().winePrefix) is asked by the same
// rule, and only read: its folder must map to an existing folder, and the
// documents folder is the prefix's. Our store wins when both name one. When
// the game is found in the prefix and the prefix has the editor's settings
// key, our store gets that key too, since the settings are written there.
// edition, when not kEditionNone, is asked for instead of the installed one.
// False when neither names an installation; *why then says which prefix
// file was read and why it gave nothing (empty when no prefix is in use),
// and out->edition is what our store said.
bool LocateGame(int edition, GameLocation* out, std::string* why);

// The installation folder by the same rule, changing nothing: for the
// game-running check, which may come before start-up has located the game.
// Empty when neither names one.
std::string PeekInstallFolder();

// True when a process runs a program from inside the installation folder:
// the game under Wine, whose mutex lives inside Wine's server.
bool GameProcessRunning();

// The game-running test of start-up, the commands and the close check: the
// game's global mutex exists (or cannot be created), or GameProcessRunning().
bool GameRunning();

}  // namespace kaocg
