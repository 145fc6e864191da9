// What every file below a folder holds, to show that a run left them as
// they were: each regular file by its size, modification time and a hash of
// all its bytes, each symbolic link by its target.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace kaocg_test {

// FNV-1a over the whole file, read in pieces: the face archives are large.
inline std::uint64_t FileHash(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  std::uint64_t h = 1469598103934665603ull;
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    for (std::streamsize i = 0; i < in.gcount(); ++i) h = (h ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
  }
  return h;
}

// Relative path -> "size mtime hash" or "-> target".
inline std::map<std::string, std::string> TreeSnapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      files[rel] = "-> " + fs::read_symlink(it->path()).string();
      it.disable_recursion_pending();
    } else if (it->is_regular_file()) {
      files[rel] = std::to_string(fs::file_size(it->path())) + " " +
                   std::to_string(fs::last_write_time(it->path()).time_since_epoch().count()) + " " +
                   std::to_string(FileHash(it->path()));
    }
  }
  return files;
}

}  // namespace kaocg_test
