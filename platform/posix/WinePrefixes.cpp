#include "platform/WinePrefixes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/KeyValues.h"
#include "platform/SteamLibrary.h"
#include "platform/Text.h"

namespace platform {
namespace {

// A folder listing beyond this many names is cut: a home is not that large,
// and a hostile one must not make us read without end.
constexpr std::size_t kMaxListing = 16384;

constexpr const char* kSteamRoots[] = {
    ".steam/steam",
    ".steam/root",
    ".local/share/Steam",
    ".var/app/com.valvesoftware.Steam/.local/share/Steam",
};
constexpr const char* kBottlesFolders[] = {
    ".local/share/bottles/bottles",
    ".var/app/com.usebottles.bottles/data/bottles/bottles",
};

std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string out(real);
  std::free(real);
  return out;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads a small regular file whole; false for anything larger than the
// KeyValues bound, or not a regular file.
bool ReadSmallFile(const std::string& path, std::string* bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<unsigned long long>(st.st_size) > kMaxKeyValuesBytes) {
    ::close(fd);
    return false;
  }
  bytes->assign(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t have = 0;
  while (have < bytes->size()) {
    const ssize_t got = ::read(fd, bytes->data() + have, bytes->size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes->resize(have);
  return true;
}

// Steam's ids in numeric order, other names after them as spelled.
bool NameOrder(const std::string& a, const std::string& b) {
  const bool an = !a.empty() && a.find_first_not_of("0123456789") == std::string::npos;
  const bool bn = !b.empty() && b.find_first_not_of("0123456789") == std::string::npos;
  if (an != bn) return an;
  if (an && a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// The names in a folder, with the entries of a kind: real folders (a link
// is never followed, since a prefix's z: link leads to the whole system),
// or regular files.
std::vector<std::string> List(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::lstat((folder + "/" + name).c_str(), &st) != 0) continue;
    if (folders ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) continue;
    names.push_back(name);
    if (names.size() >= kMaxListing) break;
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), NameOrder);
  return names;
}

// Adds a folder once, by its resolved path.
bool AddOnce(std::set<std::string>& seen, const std::string& path, std::string* real) {
  *real = RealPath(path);
  return !real->empty() && seen.insert(*real).second;
}

// The libraries of every Steam root, each once: the root, then those its
// libraryfolders.vdf lists.
std::vector<std::string> SteamLibraries(const std::string& home) {
  std::vector<std::string> libraries;
  std::set<std::string> roots, seen;
  auto add = [&](const std::string& path) {
    std::string real;
    if (libraries.size() < kMaxSteamLibraries && AddOnce(seen, path, &real) &&
        IsFolder(real + "/" + kSteamAppsFolder))
      libraries.push_back(real);
  };
  for (const char* root : kSteamRoots) {
    std::string real;
    if (!AddOnce(roots, home + "/" + root, &real)) continue;
    add(real);
    std::string text, why;
    std::vector<std::string> listed;
    if (ReadSmallFile(real + "/" + kSteamAppsFolder + "/" + kLibraryFoldersFile, &text) &&
        ParseLibraryFolders(text, &listed, &why))
      for (const std::string& library : listed) add(library);
  }
  return libraries;
}

void AddSteamLibrary(const std::string& library, std::set<std::string>& prefixes,
                     std::vector<PrefixCandidate>* out) {
  const std::string apps = library + "/" + kSteamAppsFolder;
  const std::string compat = apps + "/" + kCompatDataFolder;
  for (const std::string& id : List(compat, true)) {
    const std::string pfx = compat + "/" + id + "/" + kProtonPrefixFolder;
    std::string real;
    if (!IsFolder(pfx) || !AddOnce(prefixes, pfx, &real)) continue;
    out->push_back({real, {}, "Steam: " + pfx});
  }
  // The game folders, each with the prefix of the id its manifest gives.
  std::map<std::string, std::string> idOfFolder;
  for (const std::string& file : List(apps, false)) {
    if (AppManifestId(file).empty()) continue;
    std::string text, why;
    SteamAppManifest manifest;
    if (ReadSmallFile(apps + "/" + file, &text) && ParseAppManifest(text, &manifest, &why))
      idOfFolder.emplace(manifest.installDir, manifest.appId);
  }
  const std::string common = apps + "/" + kSteamCommonFolder;
  for (const std::string& folder : List(common, true)) {
    auto id = idOfFolder.find(folder);
    if (id == idOfFolder.end()) continue;  // no manifest: no prefix to pair it with
    const std::string pfx = compat + "/" + id->second + "/" + kProtonPrefixFolder;
    const std::string real = RealPath(pfx);
    if (real.empty() || !IsFolder(real)) continue;
    out->push_back({real, common + "/" + folder,
                    "Steam: game folder " + common + "/" + folder + " (appmanifest_" + id->second + ".acf)"});
  }
}

std::string Home(const std::string& given) {
  if (!given.empty()) return given;
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

}  // namespace

std::vector<PrefixCandidate> HomePrefixDiscovery::Candidates() {
  std::vector<PrefixCandidate> out;
  std::string home = Home(home_);
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home.empty()) return out;
  std::set<std::string> prefixes;
  std::string real;
  if (AddOnce(prefixes, home + "/.wine", &real) && IsFolder(real)) out.push_back({real, {}, "~/.wine"});
  for (const std::string& library : SteamLibraries(home)) AddSteamLibrary(library, prefixes, &out);
  for (const char* bottles : kBottlesFolders) {
    const std::string folder = home + "/" + bottles;
    for (const std::string& name : List(folder, true))
      if (AddOnce(prefixes, folder + "/" + name, &real)) out.push_back({real, {}, "Bottles: " + folder + "/" + name});
  }
  return out;
}

std::string DefaultWinePrefixRule() {
  const char* variable = std::getenv("WINEPREFIX");
  return variable && *variable ? "$WINEPREFIX" : "~/.wine";
}

}  // namespace platform
