/*
 * Reads Steam's library list and app manifests through the KeyValues parser, keeping only entries
 * whose keys or ids are short decimal numbers and whose paths or folder names cannot point
 * elsewhere; AppManifestId applies the same id rule to file names.
 */
#include "platform/SteamLibrary.h"

#include "platform/KeyValues.h"
#include "platform/Text.h"
#include "res/Format.h"
#include "res/strings.h"

namespace platform {
namespace {

// Ten digits hold any 32-bit unsigned number (4294967295); longer digit strings are not taken as
// ids.
constexpr std::size_t kMaxAppIdDigits = 10;

bool IsAppId(std::string_view text) {
  if (text.empty() || text.size() > kMaxAppIdDigits) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Only a leading '/' counts, so drive paths such as "D:\Games" and relative paths are skipped.
bool IsAbsolute(std::string_view path) { return !path.empty() && path[0] == '/'; }

}  // namespace

bool ParseLibraryFolders(std::string_view text, std::vector<std::string>* libraries, std::string* why) {
  libraries->clear();
  KeyValues root;
  if (!ParseKeyValues(text, &root, why)) return false;
  const KeyValues* list = root.Find("libraryfolders");
  if (!list || !list->block) {
    *why = res::LoadString(res::IDS_STEAM_NO_LIBRARYFOLDERS);
    return false;
  }
  for (const KeyValues& entry : list->children) {
    // Only the numbered entries are libraries; the rest are Steam's own
    // bookkeeping ("TimeNextStatsReport", "ContentStatsID").
    if (!IsAppId(entry.key)) continue;
    // The present form nests "path" inside the numbered block; the older form gives the path as
    // the entry's own value, as in "1" "/mnt/games".
    const std::string_view path = entry.block ? entry.Text("path") : std::string_view(entry.value);
    if (!IsAbsolute(path)) continue;
    // The cap is checked after the filters, so skipped entries use none of the slots; libraries
    // past the cap are dropped and true is still returned.
    if (libraries->size() >= kMaxSteamLibraries) break;
    libraries->emplace_back(path);
  }
  return true;
}

bool ParseAppManifest(std::string_view text, SteamAppManifest* manifest, std::string* why) {
  KeyValues root;
  if (!ParseKeyValues(text, &root, why)) return false;
  const KeyValues* state = root.Find("AppState");
  if (!state || !state->block) {
    *why = res::LoadString(res::IDS_STEAM_NO_APPSTATE);
    return false;
  }
  const std::string_view id = state->Text("appid");
  const std::string_view dir = state->Text("installdir");
  if (!IsAppId(id)) {
    *why = res::LoadString(res::IDS_STEAM_NO_APPID);
    return false;
  }
  // One name inside steamapps/common: nothing that climbs out of it.
  if (dir.empty() || dir == "." || dir == ".." || dir.find_first_of("/\\") != std::string_view::npos ||
      dir.find('\0') != std::string_view::npos) {
    *why = res::LoadString(res::IDS_STEAM_NO_INSTALLDIR);
    return false;
  }
  manifest->appId = id;
  manifest->installDir = dir;
  return true;
}

std::string AppManifestId(std::string_view fileName) {
  constexpr std::string_view kHead = "appmanifest_", kTail = ".acf";
  // At least one character must lie between head and tail: "appmanifest_.acf" has 16 characters,
  // equal to 12 + 4, and gives empty.
  if (fileName.size() <= kHead.size() + kTail.size()) return {};
  if (!EqualsNoCase(fileName.substr(0, kHead.size()), kHead) ||
      !EqualsNoCase(fileName.substr(fileName.size() - kTail.size()), kTail))
    return {};
  const std::string_view id = fileName.substr(kHead.size(), fileName.size() - kHead.size() - kTail.size());
  return IsAppId(id) ? std::string(id) : std::string();
}

}  // namespace platform
