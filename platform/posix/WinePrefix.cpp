/*
 * Maps Windows drive paths into a Wine prefix and finds that prefix's Documents folder.
 * MapWindowsPath follows the drive's dosdevices link, or falls back to drive_c for c: and to the
 * system root for z:. It then appends the rest of the path, as normalized by DriveRelative, and
 * resolves the result through Current().paths. DocumentsFolder first maps the Personal value from
 * the prefix's user registry, then probes a Documents folder for each name from WineUserNames.
 * Every failure returns false and puts a formatted reason in why.
 */
#include "platform/WinePrefix.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/Path.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "res/Format.h"
#include "res/strings.h"

namespace platform {
namespace {

// An unset variable and an empty one both yield "", so callers cannot tell them apart.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The names of rest, "." dropped and ".." taking back the name before it but
// never climbing above the drive's root, as Windows reads a drive path.
std::string DriveRelative(std::string_view rest) {
  std::vector<std::string_view> names;
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsSeparator(rest[i])) ++i;
    std::size_t end = i;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view name = rest.substr(i, end - i);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    i = end;
  }
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += '/';
    out += name;
  }
  // A trailing separator on rest is kept as one '/', so a folder path still reads as a folder; an
  // empty result gets none, since root already ends in '/'.
  if (!out.empty() && !rest.empty() && IsSeparator(rest.back())) out += '/';
  return out;
}

}  // namespace

// An empty folder leaves both members empty, which MapWindowsPath reports as having no prefix.
WinePrefix::WinePrefix(std::string folder)
    : folder_(folder.empty() ? std::string() : WithoutTrailingSeparators(std::move(folder))),
      registry_(folder_.empty() ? std::string() : folder_ + "/" + kWineUserRegistryFile) {}

bool WinePrefix::MapWindowsPath(std::string_view windowsPath, std::string* path, std::string* why) {
  char drive = 0;
  std::string_view rest;
  if (!SplitDrivePath(windowsPath, &drive, &rest)) {
    *why = res::FormatString(res::IDS_WINE_NOT_DRIVE_PATH, {windowsPath});
    return false;
  }
  if (folder_.empty()) {
    *why = res::FormatString(res::IDS_WINE_NO_PREFIX, {windowsPath});
    return false;
  }
  // Drive 'c' gives <prefix>/dosdevices/c:.
  const std::string linkName = std::string("dosdevices/") + drive + ":";
  const std::string link = folder_ + "/" + linkName;
  std::string root;
  struct stat st;
  // lstat looks at the link itself, so a link whose target is gone still takes this branch and is
  // reported as dangling instead of falling back to drive_c or the root.
  if (::lstat(link.c_str(), &st) == 0) {
    char* real = ::realpath(link.c_str(), nullptr);
    if (!real) {
      char target[4096];
      const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
      *why = n > 0 ? res::FormatString(res::IDS_WINE_LINK_DANGLES,
                                       {link, std::string_view(target, static_cast<std::size_t>(n))})
                   : res::FormatString(res::IDS_WINE_LINK_UNREADABLE, {link});
      return false;
    }
    root = real;
    std::free(real);
  } else if (drive == 'c') {
    root = folder_ + "/drive_c";
  } else if (drive == 'z') {
    root = "/";
  } else {
    *why = res::FormatString(res::IDS_WINE_NO_DRIVE_LINK, {std::string(1, static_cast<char>(drive - 'a' + 'A')), link});
    return false;
  }
  if (root.back() != '/') root += '/';
  *path = Current().paths->Resolve(root + DriveRelative(rest));
  return true;
}

bool WinePrefix::DocumentsFolder(std::string* folder, std::string* why) {
  std::string personal;
  // Wine keeps the expanded form under "Shell Folders"; a value still
  // holding a variable was not written by Wine and cannot be followed.
  if (QueryText(registry_, kShellFoldersKey, kPersonalFolderValue, &personal) && !personal.empty() &&
      personal.find('%') == std::string::npos) {
    std::string mapped, mapWhy;
    if (!MapWindowsPath(personal, &mapped, &mapWhy)) {
      *why = res::FormatString(res::IDS_WINE_DOCUMENTS_UNUSABLE, {personal, kPersonalFolderValue, kShellFoldersKey, mapWhy});
      return false;
    }
    // Both successful branches return Documents with a trailing '/'.
    if (mapped.back() != '/') mapped += '/';
    *folder = mapped;
    return true;
  }
  std::string tried;
  for (const std::string& user : WineUserNames()) {
    const std::string candidate = Current().paths->Resolve(folder_ + "/drive_c/users/" + user + "/Documents");
    if (IsFolder(candidate)) {
      *folder = candidate + "/";
      return true;
    }
    // tried collects each probed path relative to the prefix, joined by the IDS_WINE_NOR text, for
    // the failure message.
    tried += (tried.empty() ? "" : res::LoadString(res::IDS_WINE_NOR)) + ("drive_c/users/" + user + "/Documents");
  }
  *why = res::FormatString(res::IDS_WINE_NO_DOCUMENTS, {kPersonalFolderValue, tried});
  return false;
}

std::string DefaultWinePrefix() {
  const std::string explicitPrefix = Env("WINEPREFIX");
  // An explicit WINEPREFIX is taken without checking that it exists, unlike ~/.wine, which must be
  // a folder.
  if (!explicitPrefix.empty()) return WithoutTrailingSeparators(explicitPrefix);
  const std::string home = Env("HOME");
  if (home.empty()) return {};
  const std::string folder = WithoutTrailingSeparators(home) + "/.wine";
  return IsFolder(folder) ? folder : std::string();
}

std::vector<std::string> WineUserNames() {
  std::vector<std::string> names;
  std::string login;
  // The effective user's account name comes first; $USER is used only when no name is found.
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) login = pw->pw_name;
  if (login.empty()) login = Env("USER");
  if (!login.empty()) names.push_back(login);
  // The Proton user name follows unless it equals the login, so no name is probed twice.
  if (login != kProtonUserName) names.push_back(kProtonUserName);
  return names;
}

}  // namespace platform
