// The Wine prefixes a game may be installed in beyond the one in force:
// ~/.wine, the prefixes Steam's Proton makes for each game in every Steam
// library, and Bottles' prefixes. The editor asks each in turn for the
// game's registry key, and takes a Steam game folder holding the game's
// face archives as an installation even when its prefix lacks the key.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct PrefixCandidate {
  // The prefix's folder, without a trailing separator.
  std::string prefix;
  // For a Steam game folder (<library>/steamapps/common/<installdir>), that
  // folder, to be told by the archives it holds; empty for a prefix to be
  // asked through its registry.
  std::string gameFolder;
  // How it was found, for the user: the rule and the files it read.
  std::string rule;
};

class IPrefixDiscovery {
 public:
  virtual ~IPrefixDiscovery() = default;
  // In the order they are to be asked: ~/.wine, then every Steam library's
  // prefixes followed by its game folders, then Bottles. Each folder once,
  // links resolved; files that cannot be read are passed over.
  virtual std::vector<PrefixCandidate> Candidates() = 0;
};

// The POSIX backend over a home folder (empty: $HOME at every call). Steam's
// roots are ~/.steam/steam, ~/.steam/root, ~/.local/share/Steam and
// Flatpak's ~/.var/app/com.valvesoftware.Steam/.local/share/Steam; each
// root is a library itself and lists the others in
// steamapps/libraryfolders.vdf. Bottles keeps its prefixes in
// ~/.local/share/bottles/bottles/ (Flatpak: ~/.var/app/com.usebottles.bottles/
// data/bottles/bottles/).
class HomePrefixDiscovery final : public IPrefixDiscovery {
 public:
  explicit HomePrefixDiscovery(std::string home = {}) : home_(std::move(home)) {}
  std::vector<PrefixCandidate> Candidates() override;

 private:
  std::string home_;
};

// How the prefix in force was chosen, for the user: "$WINEPREFIX" when that
// variable names it, else "~/.wine".
std::string DefaultWinePrefixRule();

}  // namespace platform
