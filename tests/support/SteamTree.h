// Steam's files laid out by a test in a home folder of its own: roots,
// libraries with their libraryfolders.vdf, app manifests, Proton prefixes
// and game folders.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyValues.h"
#include "support/FileBytes.h"

namespace kaocg_test {

namespace steam_tree {

inline platform::KeyValues Leaf(std::string key, std::string value) {
  platform::KeyValues kv;
  kv.key = std::move(key);
  kv.value = std::move(value);
  return kv;
}

inline platform::KeyValues Block(std::string key, std::vector<platform::KeyValues> children) {
  platform::KeyValues kv;
  kv.key = std::move(key);
  kv.block = true;
  kv.children = std::move(children);
  return kv;
}

inline std::string Format(platform::KeyValues top) {
  platform::KeyValues root;
  root.block = true;
  root.children.push_back(std::move(top));
  return platform::FormatKeyValues(root);
}

// A library: its steamapps folder.
inline std::filesystem::path Apps(const std::filesystem::path& library) { return library / "steamapps"; }

// libraryfolders.vdf of a root, listing the libraries as Steam does today.
inline void LibraryFolders(const std::filesystem::path& root, const std::vector<std::filesystem::path>& libraries) {
  std::vector<platform::KeyValues> entries;
  for (std::size_t i = 0; i < libraries.size(); ++i)
    entries.push_back(Block(std::to_string(i), {Leaf("path", libraries[i].string()), Leaf("label", ""),
                                                Block("apps", {Leaf("228980", "1")})}));
  std::filesystem::create_directories(Apps(root));
  WriteFile(Apps(root) / "libraryfolders.vdf", Format(Block("libraryfolders", std::move(entries))));
}

// appmanifest_<id>.acf naming the game's folder under steamapps/common.
inline void AppManifest(const std::filesystem::path& library, std::string_view id, std::string_view installDir) {
  std::filesystem::create_directories(Apps(library) / "common");
  WriteFile(Apps(library) / ("appmanifest_" + std::string(id) + ".acf"),
            Format(Block("AppState", {Leaf("appid", std::string(id)), Leaf("name", "Velmora"),
                                      Leaf("installdir", std::string(installDir))})));
}

// The folder of Proton's prefix for an app id.
inline std::filesystem::path ProtonPrefix(const std::filesystem::path& library, std::string_view id) {
  return Apps(library) / "compatdata" / std::string(id) / "pfx";
}

}  // namespace steam_tree
}  // namespace kaocg_test
