// The installation the editor works on: the installed edition and the two
// folders. Start-up (or the command-line tool) makes one once the game is
// located and hands it to whatever needs it; every edition-dependent table
// and every archive path of the face data is chosen from the value given.
#pragma once

#include <string>

namespace kaocg {

inline constexpr int kEditionNone = -1;
inline constexpr int kEditionBase = 0;
inline constexpr int kEditionExpansion = 1;

struct Installation {
  int edition = kEditionNone;  // -1 none, 0 base game, 1 expansion edition
  std::string dataFolder;      // the game's folder + "grp\"
  std::string userFolder;      // the documents folder + "ZEVA\Velmora13\"
};

// Every edition-dependent choice asks only whether the expansion is
// installed; any other value counts as the base game.
inline bool IsExpansion(int edition) { return edition == kEditionExpansion; }

}  // namespace kaocg
