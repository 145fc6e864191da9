#include "facedata/FaceReadSession.h"

#include <optional>
#include <utility>

#include "facedata/KaoCGImageArchive.h"
#include "platform/File.h"
#include "platform/FileAttributes.h"
#include "platform/Services.h"

namespace kaocg_func {

CFaceReadSession::CFaceReadSession(kaocg::Installation installation) : installation_(std::move(installation)) {}

CFaceReadSession::~CFaceReadSession() = default;

bool CFaceReadSession::IsOpen(int archiveType) const {
  if (archiveType < 0 || archiveType >= kImageArchiveTypeCount) return false;
  return archives_[static_cast<std::size_t>(archiveType)].file != nullptr;
}

CFaceReadSession::OpenArchive* CFaceReadSession::Open(int archiveType, int imageNumber) {
  OpenArchive& a = archives_[static_cast<std::size_t>(archiveType)];
  if (a.file) return &a;

  const bool expansion = kaocg::IsExpansion(installation_.edition);
  const bool editable = IsEditableImageArchive(archiveType);
  const platform::Services& services = platform::Current();
  const std::optional<std::string> path =
      BuildArchivePath(archiveType, installation_.userFolder, installation_.dataFolder);
  if (!path) return nullptr;
  // The attribute is handled as around a single read: cleared before the
  // open, set again whatever happened. It is set again at once rather than
  // at the end of the run, so the editable archive is read-only on disk for
  // all of it; the open handle reads on regardless.
  bool ok = !editable || services.attributes->SetAttributes(*path, platform::kAttrNormal);
  std::unique_ptr<platform::File> file;
  if (ok) {
    file = services.files->Open(*path, platform::kModeRead | platform::kShareExclusive);
    ok = file != nullptr;
  }
  if (editable && !services.attributes->SetAttributes(*path, platform::kAttrReadOnly)) ok = false;
  if (!ok) return nullptr;

  a.file = std::move(file);
  a.archive = std::make_unique<CKaoCGImageArchive>(nullptr, imageNumber, archiveType, expansion);
  a.archive->Attach(a.file.get());
  a.archive->SetMode(kModeRead);
  a.headerOk = a.archive->SerializeHeader();
  return &a;
}

bool CFaceReadSession::Read(int imageNumber, CDIB* bitmap) {
  const bool expansion = kaocg::IsExpansion(installation_.edition);
  const std::optional<ImagePlace> place = FindImagePlace(imageNumber, expansion);
  if (!place) return false;
  OpenArchive* a = Open(place->archiveType, imageNumber);
  if (!a || !a->headerOk) return false;
  a->archive->SetTarget(bitmap, imageNumber, expansion);
  const bool ok = a->archive->SerializeBody();
  a->archive->SetTarget(nullptr, imageNumber, expansion);
  return ok;
}

}  // namespace kaocg_func
