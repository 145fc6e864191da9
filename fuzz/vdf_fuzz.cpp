// Steam's KeyValues files (libraryfolders.vdf, appmanifest_<id>.acf) on
// hostile input: the parser must never read out of bounds or go past its
// bounds, and whatever it accepts must come back the same through Steam's
// writing and a second read.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyValues.h"
#include "platform/SteamLibrary.h"

namespace {

bool Same(const platform::KeyValues& a, const platform::KeyValues& b) {
  if (a.key != b.key || a.value != b.value || a.block != b.block || a.children.size() != b.children.size())
    return false;
  for (std::size_t i = 0; i < a.children.size(); ++i)
    if (!Same(a.children[i], b.children[i])) return false;
  return true;
}

std::size_t Depth(const platform::KeyValues& kv) {
  std::size_t deepest = 0;
  for (const platform::KeyValues& child : kv.children)
    if (child.block) deepest = std::max(deepest, 1 + Depth(child));
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> libraries;
  platform::SteamAppManifest manifest;
  std::string why;
  if (platform::ParseLibraryFolders(text, &libraries, &why)) {
    if (libraries.size() > platform::kMaxSteamLibraries) std::abort();
    for (const std::string& l : libraries)
      if (l.empty() || l[0] != '/') std::abort();
  }
  if (platform::ParseAppManifest(text, &manifest, &why) &&
      (manifest.installDir.find('/') != std::string::npos || manifest.installDir == ".."))
    std::abort();
  platform::KeyValues root;
  if (!platform::ParseKeyValues(text, &root, &why)) return 0;
  if (Depth(root) > platform::kMaxKeyValuesDepth) std::abort();
  const std::string again = platform::FormatKeyValues(root);
  // Escaping may make the written form larger than a file we would read.
  if (again.size() > platform::kMaxKeyValuesBytes) return 0;
  platform::KeyValues reread;
  if (!platform::ParseKeyValues(again, &reread, &why)) std::abort();
  if (!Same(root, reread)) std::abort();
  if (platform::FormatKeyValues(reread) != again) std::abort();
  return 0;
}
