// Which programs the processes of this system run, told from their command
// lines. A game run under Wine keeps its named mutex inside Wine's server,
// out of our sight, but its process shows the program it runs as the first
// word of its command line: a Windows path ("C:\Games\Name\game.exe"), a
// Unix path, or a bare name relative to its working folder, depending on how
// it was started.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class IWinePrefix;

// The path of this system of the program named by a command line's first
// word: a Windows path through the prefix (none: not mapped), an absolute
// path as it is, a relative one from the working folder (empty: not known).
// Empty when it cannot be told.
std::string ProgramPath(std::string_view firstWord, std::string_view workingFolder, IWinePrefix* prefix);

// The path with every symbolic link of its existing part followed, "." and
// ".." applied, and no trailing separator; the part that does not exist is
// kept as spelled.
std::string CanonicalPath(std::string_view path);

// True when path lies inside folder, both taken as CanonicalPath gives them.
bool IsInsideFolder(std::string_view path, std::string_view folder);

// True when a process other than this one, and other than a copy of this
// program, runs a program that lies inside folder. A Windows path counts only
// for a process that runs in the same prefix (its WINEPREFIX, or the pfx
// folder of Proton's STEAM_COMPAT_DATA_PATH, else its home's .wine; the
// paths compared resolved): the same Windows path in another prefix is
// another folder. Processes whose command line cannot be read (another
// user's, on a system that hides them) do not count.
bool ProcessRunsFrom(std::string_view folder, IWinePrefix* prefix);

}  // namespace platform
