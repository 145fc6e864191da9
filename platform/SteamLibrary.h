// What the editor reads of Steam: the libraries a Steam installation lists
// and, for each game installed there, its id and folder name. Steam runs a
// Windows game through Proton in a Wine prefix of its own,
// <library>/steamapps/compatdata/<id>/pfx, with the game itself in
// <library>/steamapps/common/<installdir>.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr char kSteamAppsFolder[] = "steamapps";
inline constexpr char kLibraryFoldersFile[] = "libraryfolders.vdf";
inline constexpr char kCompatDataFolder[] = "compatdata";
inline constexpr char kSteamCommonFolder[] = "common";
inline constexpr char kProtonPrefixFolder[] = "pfx";
// More libraries than this in one list are not looked at.
inline constexpr std::size_t kMaxSteamLibraries = 64;

// The library folders that the text of libraryfolders.vdf lists, in its
// order: Steam's present form ("libraryfolders" { "0" { "path" "..." } })
// and its older one ("LibraryFolders" { "1" "..." }). Only absolute paths
// count; at most kMaxSteamLibraries. False with the reason in *why when the
// text is not KeyValues or holds no such list.
bool ParseLibraryFolders(std::string_view text, std::vector<std::string>* libraries, std::string* why);

struct SteamAppManifest {
  std::string appId;       // decimal digits
  std::string installDir;  // one folder name under steamapps/common
};

// The id and folder name of appmanifest_<id>.acf's text ("AppState" {
// "appid" "..." "installdir" "..." }). False with the reason when either is
// missing, the id is not a number, or the folder is not a single plain name.
bool ParseAppManifest(std::string_view text, SteamAppManifest* manifest, std::string* why);

// The id of an app manifest's file name ("appmanifest_1234.acf" gives
// "1234"); empty for any other name.
std::string AppManifestId(std::string_view fileName);

}  // namespace platform
