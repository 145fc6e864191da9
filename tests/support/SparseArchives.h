// Face image archives of their exact length made on disk for the tests,
// sparse: only the header prefix and the entries a test writes take space.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "facedata/ImageArchiveFormat.h"
#include "facedata/LinkArchive.h"

namespace kaocg_test {

// An archive with the computed index, no entries written.
inline void MakeArchive(const std::filesystem::path& path, const kaocg_func::ArchiveConstants& c) {
  std::filesystem::create_directories(path.parent_path());
  const std::vector<uint8_t> prefix = kaocg_func::BuildLinkPrefix(c);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
  }
  std::filesystem::resize_file(path, kaocg_func::ArchiveFileLength(c));
}

// The editable archive of a type in a user folder ("GRP" below it).
inline std::filesystem::path EditableArchivePath(const std::string& userFolder, int archiveType) {
  static const char* const names[] = {"EDIT_KAO_L.s13", "EDIT_KAO_M.s13", "EDIT_KAO_S.s13"};
  return std::filesystem::path(userFolder) / "GRP" / names[archiveType - kaocg_func::kArchiveEditableLarge];
}

// All three editable archives of the user folder, empty and read-only as
// the transfers leave them.
inline void MakeEditableArchives(const std::string& userFolder) {
  namespace fs = std::filesystem;
  for (int t = kaocg_func::kArchiveEditableLarge; t <= kaocg_func::kArchiveEditableSmall; ++t) {
    const fs::path path = EditableArchivePath(userFolder, t);
    MakeArchive(path, kaocg_func::kArchiveConstants[1][static_cast<std::size_t>(t)]);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
}

}  // namespace kaocg_test
