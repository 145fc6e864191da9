/*
 * Makes the user's editable copies of the three face archives and prepares the large one.
 * PrepareEditableArchives walks the sizes from the large copy on, copying each missing archive
 * from the data folder and, only for the large copy, rewriting its info records through
 * PrepareLargeCopy. EditableArchivesPresent makes the same per-size existence check without
 * copying anything. CopyPath forms each path from the user folder, "GRP\\" and CopyStepFileName of
 * kArchiveEditableLarge plus the size offset.
 */
#include "facedata/EditableArchives.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "facedata/ImageArchiveFormat.h"
#include "facedata/LinkArchive.h"
#include "platform/File.h"
#include "platform/FileAttributes.h"
#include "platform/Services.h"

namespace kaocg_func {

bool PrepareLargeCopy(const std::string& userFolder) {
  const platform::Services& sys = platform::Current();
  const std::string path = userFolder + "GRP\\" + CopyStepFileName(kArchiveEditableLarge);
  // The attribute is cleared first so that the read-write open can succeed even on a copy that an
  // earlier run already marked read-only.
  sys.attributes->SetAttributes(path, platform::kAttrNormal);
  {
    std::unique_ptr<platform::File> file = sys.files->Open(path, platform::kModeReadWrite);
    if (!file) return false;
    uint8_t header[kLinkHeaderBytes] = {};
    file->Read(header, sizeof header);
    // An editable archive has exactly 1,100 info records; a damaged count
    // must not make the loop rewrite the entries behind the table.
    const uint32_t count = std::min(LoadLE32(header + 4), kUserSlotCount);
    const uint32_t infoTable = LoadLE32(header + 16);
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t at = uint64_t{infoTable} + uint64_t{kLinkInfoRecordBytes} * i;
      uint8_t record[kLinkInfoRecordBytes];
      // Each record is read, patched at bytes 8 and 10 and written back in place. A failed seek or
      // a short read ends the loop, so a table reaching past the file's end is not extended.
      if (!file->Seek(at) || file->Read(record, sizeof record) != sizeof record) break;
      StoreLE16(record + 8, kLargeInfoRecordValue);
      StoreLE16(record + 10, kLargeInfoRecordValue);
      if (!file->Seek(at) || !file->Write(record, sizeof record)) break;
    }
  }
  sys.attributes->SetAttributes(path, platform::kAttrReadOnly);
  return true;
}

namespace {

std::string CopyPath(const std::string& userFolder, int k) {
  return userFolder + "GRP\\" + CopyStepFileName(kArchiveEditableLarge + k);
}

bool CopyExists(const std::string& userFolder, int k) {
  return platform::Current().attributes->GetAttributes(CopyPath(userFolder, k)) != platform::kInvalidAttributes;
}

}  // namespace

bool EditableArchivesPresent(const std::string& userFolder) {
  for (int k = 0; k < kFaceSizeCount; ++k)
    if (!CopyExists(userFolder, k)) return false;
  return true;
}

PrepareResult PrepareEditableArchives(const std::string& userFolder, const std::string& dataFolder,
                                      const std::function<bool(std::string_view)>& createDirectoryPath,
                                      const std::function<void()>& step) {
  const platform::Services& sys = platform::Current();
  for (int k = 0; k < kFaceSizeCount; ++k) {
    const std::string name = CopyStepFileName(kArchiveEditableLarge + k);
    const std::string target = CopyPath(userFolder, k);
    if (!CopyExists(userFolder, k)) {
      createDirectoryPath(target);
      if (!sys.files->CopyFile(dataFolder + name, target, false)) return PrepareResult::kCopyFailed;
      // Only the large copy (k == 0) is prepared. A failed preparation deletes it, so the next run
      // finds it missing and copies it afresh instead of keeping a half-prepared copy.
      if (k == 0 && !PrepareLargeCopy(userFolder)) {
        sys.files->DeleteFile(target);
        return PrepareResult::kPrepareFailed;
      }
    }
    if (step) step();
  }
  return PrepareResult::kOk;
}

}  // namespace kaocg_func
