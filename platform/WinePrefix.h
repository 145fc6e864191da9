// A Wine prefix: the folder in which Wine keeps one user's copy of Windows
// (drive_c/, dosdevices/ with one link per drive letter, and the registry
// files user.reg, system.reg). A game run under Wine or Proton is installed
// there; the editor reads the prefix to find it and never writes the
// prefix's registry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/WineRegistry.h"

namespace platform {

inline constexpr char kWineUserRegistryFile[] = "user.reg";
inline constexpr char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr char kPersonalFolderValue[] = "Personal";
// Proton names the prefix's user so, whoever runs it; Wine uses the login
// name.
inline constexpr char kProtonUserName[] = "steamuser";

class IWinePrefix {
 public:
  virtual ~IWinePrefix() = default;
  // The prefix's folder without a trailing separator; empty when no prefix
  // is in use.
  virtual std::string Folder() = 0;
  // The prefix's HKEY_CURRENT_USER (its user.reg), read only.
  virtual WineRegistry& UserRegistry() = 0;
  // A Windows path ("C:\Games\Name\") as a path of this system: the drive
  // letter through the prefix's dosdevices/<letter>: link (C: is drive_c
  // and Z: the root when the link is missing), then every name matched
  // without regard to letter case as the path service does. "." and ".."
  // stay inside the drive, as on Windows. False with the reason in *why when
  // the path has no drive letter, the drive has no link, or its link leads
  // nowhere.
  virtual bool MapWindowsPath(std::string_view windowsPath, std::string* path, std::string* why) = 0;
  // The documents folder of the prefix's user, ending in a separator: the
  // "Personal" value of the shell folders key when the registry holds one,
  // else drive_c/users/<user>/Documents of the first user in
  // WineUserNames() who has that folder. False with the reason in *why.
  virtual bool DocumentsFolder(std::string* folder, std::string* why) = 0;
};

// The POSIX backend over a prefix folder; an empty folder is no prefix.
class WinePrefix final : public IWinePrefix {
 public:
  explicit WinePrefix(std::string folder);

  std::string Folder() override { return folder_; }
  WineRegistry& UserRegistry() override { return registry_; }
  bool MapWindowsPath(std::string_view windowsPath, std::string* path, std::string* why) override;
  bool DocumentsFolder(std::string* folder, std::string* why) override;

 private:
  std::string folder_;
  WineRegistry registry_;
};

// The prefix Wine itself would use: $WINEPREFIX when set and not empty, else
// ~/.wine when that folder exists; empty when neither.
std::string DefaultWinePrefix();

// The names the prefix's user may have, in the order they are tried: the
// login name (Wine), then Proton's.
std::vector<std::string> WineUserNames();

// Splits "C:\rest" (also "c:/rest", "\\?\C:\rest" and "\??\C:\rest") into
// the drive letter, lower case, and the rest after the separators; false
// for anything else (relative, UNC and Unix paths).
bool SplitDrivePath(std::string_view path, char* drive, std::string_view* rest);

// A text value (REG_SZ, REG_EXPAND_SZ) of a key as UTF-8, up to its first
// NUL; false when it is missing, not text, or longer than 32767 characters.
bool QueryText(IRegistry& registry, std::string_view key, std::string_view name, std::string* text);

}  // namespace platform
