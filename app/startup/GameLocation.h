// Where the game is installed, from our registry store or, for a game run
// under Wine or Proton, from a Wine prefix's own registry or a Steam game
// folder; and whether the game runs, by its mutex or by a process started
// from its folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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
  // The prefix it was found in, without a trailing separator (empty for our
  // store), and the rule that found it, for the user.
  std::string prefixFolder;
  std::string rule;
};

// The rule of our registry store, as FindInstallations names it.
inline constexpr char kRuleRegistryStore[] = "registry store";
inline constexpr char kRuleChosenPrefix[] = "--wine-prefix";

// Every installation of the game, in the order the editor prefers them: our
// registry store (FindInstalledEdition and ReadInstallFolder, with the keys
// they create), then the Wine prefix in force (platform::Current().winePrefix:
// $WINEPREFIX, else ~/.wine), then the other prefixes
// (platform::Current().prefixDiscovery: ~/.wine, Steam, Bottles). A prefix
// is asked through its registry by the same rule, and only read: its
// folder must map to an existing folder, and the documents folder is the
// prefix's. A Steam game folder counts when it holds the three shipped face
// archives of one edition, with the documents folder of its Proton prefix.
// Within each rule the expansion comes before the base game; one folder is
// listed once. edition, when not kEditionNone, is the only one looked for.
// When a prefix was chosen (ChooseWinePrefix) only that prefix is asked
// after our store. Reasons why prefixes gave nothing go to *why, one line
// each (the first few, then their count), when why is not null.
std::vector<GameLocation> FindInstallations(int edition, std::string* why);

// Locates the game as start-up does: the first of FindInstallations. When
// the game is found in a prefix and the prefix has the editor's settings
// key, our store gets that key too, since the settings are written there.
// False when none is found; *why then says which prefix files were read and
// why they gave nothing (empty when no prefix is in use), and out->edition
// is what our store said. *found, when given, is how many installations
// there are.
bool LocateGame(int edition, GameLocation* out, std::string* why, std::size_t* found = nullptr);

// Makes FindInstallations ask only this prefix after our store; an empty
// folder asks every prefix again.
void ChooseWinePrefix(std::string folder);

// The --wine-prefix option of the editor and the tool: that prefix in
// force (platform::Current().winePrefix) and chosen, for the rest of the
// process. Called once, before the game is located.
void UseWinePrefix(const std::string& folder);

// The first installation by the same rule, changing nothing: for the
// game-running check, which may come before start-up has located the game.
// Its installFolder is empty when there is none.
GameLocation PeekInstallation();
std::string PeekInstallFolder();

// True when a process runs a program from inside the installation folder:
// the game under Wine, whose mutex lives inside Wine's server.
bool GameProcessRunning();

// The game-running test of start-up, the commands and the close check: the
// game's global mutex exists (or cannot be created), or GameProcessRunning().
bool GameRunning();

}  // namespace kaocg
