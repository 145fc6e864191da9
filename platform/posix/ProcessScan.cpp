#include "platform/ProcessScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Path.h"
#include "platform/Services.h"
#include "platform/SteamLibrary.h"
#include "platform/WinePrefix.h"

namespace platform {
namespace {

constexpr char kProcFolder[] = "/proc";
// The first word of a command line is a path; nothing longer is one.
constexpr std::size_t kMaxFirstWord = 4096;
constexpr std::size_t kMaxEnvironment = 1u << 20;

// The names of an absolute path with "." dropped and ".." applied.
std::vector<std::string> Names(std::string_view path) {
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t end = i;
    while (end < path.size() && path[end] != '/') ++end;
    const std::string_view name = path.substr(i, end - i);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.emplace_back(name);
    }
    i = end;
  }
  return names;
}

std::string Join(const std::vector<std::string>& names, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "/" + names[i];
  return out.empty() ? "/" : out;
}

std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string out(real);
  std::free(real);
  return out;
}

// Reads at most limit bytes of a small file of /proc.
std::string ReadSmall(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string bytes(limit, '\0');
  std::size_t have = 0;
  while (have < limit) {
    const ssize_t got = ::read(fd, bytes.data() + have, limit - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(have);
  return bytes;
}

std::string ReadLink(const std::string& path) {
  char target[4096];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return {};
  return std::string(target, static_cast<std::size_t>(n));
}

// The prefixes a process of Wine may run in, as Wine and Proton choose it:
// its WINEPREFIX; the pfx folder of Proton's STEAM_COMPAT_DATA_PATH (a game
// Steam started carries both, and a launcher in between may keep only the
// latter); else its home's .wine. Empty when its environment cannot be
// read (another user's process, whose prefix is not ours anyway).
std::vector<std::string> ProcessPrefixes(const std::string& base) {
  const std::string environment = ReadSmall(base + "/environ", kMaxEnvironment);
  std::string prefix, compat, home;
  for (std::size_t i = 0; i < environment.size();) {
    const std::size_t end = std::min(environment.find('\0', i), environment.size());
    const std::string_view entry(environment.data() + i, end - i);
    if (entry.substr(0, 11) == "WINEPREFIX=") prefix = entry.substr(11);
    if (entry.substr(0, 23) == "STEAM_COMPAT_DATA_PATH=") compat = entry.substr(23);
    if (entry.substr(0, 5) == "HOME=") home = entry.substr(5);
    i = end + 1;
  }
  std::vector<std::string> prefixes;
  if (!prefix.empty()) prefixes.push_back(prefix);
  if (!compat.empty()) prefixes.push_back(compat + "/" + kProtonPrefixFolder);
  if (prefixes.empty() && !home.empty()) prefixes.push_back(home + "/.wine");
  return prefixes;
}

bool RunsInPrefix(const std::string& base, const std::string& ourPrefix) {
  for (const std::string& prefix : ProcessPrefixes(base))
    if (CanonicalPath(prefix) == ourPrefix) return true;
  return false;
}

bool SameFile(const std::string& a, const struct stat& b) {
  struct stat st;
  return ::stat(a.c_str(), &st) == 0 && st.st_dev == b.st_dev && st.st_ino == b.st_ino;
}

}  // namespace

std::string CanonicalPath(std::string_view path) {
  if (path.empty()) return {};
  const std::vector<std::string> names = Names(path);
  // The longest part that exists decides where the links lead; the rest is
  // new and stays as spelled.
  for (std::size_t count = names.size() + 1; count-- > 0;) {
    std::string real = RealPath(Join(names, count));
    if (real.empty()) continue;
    for (std::size_t i = count; i < names.size(); ++i) real += (real == "/" ? "" : "/") + names[i];
    return real;
  }
  return Join(names, names.size());
}

namespace {

// CanonicalPath of a program's path, its folder's part looked up in
// `folders` (filled as it goes): the programs of a machine's processes come
// from a few folders (a program started by its bare name is looked for in
// its working folder), and making a folder canonical costs a system call for
// each of its names. Only a program that is itself a link takes the whole
// way; one that is not there is its folder's canonical path and its name, as
// CanonicalPath makes it.
std::string CanonicalProgramPath(const std::string& program, std::unordered_map<std::string, std::string>& folders) {
  const std::vector<std::string> names = Names(program);
  struct stat st;
  const std::string whole = Join(names, names.size());
  if (names.size() < 2 || (::lstat(whole.c_str(), &st) == 0 && S_ISLNK(st.st_mode))) return CanonicalPath(whole);
  const std::string folder = Join(names, names.size() - 1);
  auto known = folders.find(folder);
  if (known == folders.end()) known = folders.emplace(folder, CanonicalPath(folder)).first;
  if (known->second.empty()) return CanonicalPath(whole);
  return (known->second == "/" ? "" : known->second) + "/" + names.back();
}

// Both paths canonical already.
bool IsInsideCanonicalFolder(const std::string& p, const std::string& f) {
  if (p.empty() || f.empty()) return false;
  if (f == "/") return true;
  return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

}  // namespace

bool IsInsideFolder(std::string_view path, std::string_view folder) {
  return IsInsideCanonicalFolder(CanonicalPath(path), CanonicalPath(folder));
}

std::string ProgramPath(std::string_view firstWord, std::string_view workingFolder, IWinePrefix* prefix) {
  // A launcher may leave the Windows quotes around a path with spaces.
  if (firstWord.size() >= 2 && firstWord.front() == '"' && firstWord.back() == '"')
    firstWord = firstWord.substr(1, firstWord.size() - 2);
  if (firstWord.empty()) return {};
  char drive;
  std::string_view rest;
  if (SplitDrivePath(firstWord, &drive, &rest)) {
    std::string mapped, why;
    if (!prefix || prefix->Folder().empty() || !prefix->MapWindowsPath(firstWord, &mapped, &why)) return {};
    return mapped;
  }
  std::string path(firstWord);
  if (path[0] != '/') {
    if (workingFolder.empty()) return {};
    path = std::string(workingFolder) + "/" + path;
  }
  // Wine's programs started by a Unix path may still spell it with
  // backslashes or another letter case than the folder has.
  return Current().paths->Resolve(path);
}

bool ProcessRunsFrom(std::string_view folder, IWinePrefix* prefix) {
  if (folder.empty()) return false;
  const std::string installed = CanonicalPath(std::string(Current().paths->Resolve(folder)));
  const std::string ourPrefix = prefix && !prefix->Folder().empty() ? CanonicalPath(prefix->Folder()) : std::string();
  DIR* proc = ::opendir(kProcFolder);
  if (!proc) return false;
  const long self = static_cast<long>(::getpid());
  struct stat ownProgram {};
  const bool knowOwn = ::stat("/proc/self/exe", &ownProgram) == 0;
  std::unordered_map<std::string, std::string> folders;
  bool found = false;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (!end || *end || pid <= 0 || pid == self) continue;
    const std::string base = std::string(kProcFolder) + "/" + entry->d_name;
    std::string commandLine = ReadSmall(base + "/cmdline", kMaxFirstWord);
    const std::string firstWord = commandLine.substr(0, commandLine.find('\0'));
    if (firstWord.empty()) continue;  // kernel threads, zombies
    char drive;
    std::string_view rest;
    const std::string_view unquoted = firstWord.size() >= 2 && firstWord.front() == '"' && firstWord.back() == '"'
                                          ? std::string_view(firstWord).substr(1, firstWord.size() - 2)
                                          : std::string_view(firstWord);
    const bool windows = SplitDrivePath(unquoted, &drive, &rest);
    // A Windows path means a folder of the prefix the process runs in: only
    // a process of our prefix can be the game found there.
    if (windows && (ourPrefix.empty() || !RunsInPrefix(base, ourPrefix))) continue;
    const bool relative = !windows && !unquoted.empty() && unquoted[0] != '/';
    const std::string workingFolder = relative ? ReadLink(base + "/cwd") : std::string();
    // Most processes were started by a bare name found on the PATH, which
    // names a file of the working folder here. Where that folder (canonical,
    // as the system tells it) is outside the game's, only a link there could
    // lead into it: the folder is not searched for the name in other letter
    // cases, which would read the whole folder for each such process.
    if (relative && !workingFolder.empty() && unquoted.find('/') == std::string_view::npos &&
        workingFolder != installed && !IsInsideCanonicalFolder(workingFolder, installed)) {
      struct stat st;
      const std::string exact = workingFolder + "/" + std::string(unquoted);
      if (::lstat(exact.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    }
    const std::string program = ProgramPath(firstWord, workingFolder, prefix);
    // The game's folder is made canonical once, not for each process: that
    // costs a system call for each of its names.
    if (program.empty() || !IsInsideCanonicalFolder(CanonicalProgramPath(program, folders), installed)) continue;
    // Another copy of this very program (the tool beside the editor, both
    // kept in the game's folder) is not the game.
    if (knowOwn && SameFile(base + "/exe", ownProgram)) continue;
    found = true;
    break;
  }
  ::closedir(proc);
  return found;
}

}  // namespace platform
