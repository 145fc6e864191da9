// The face pack reader on hostile files: as a zip it must never read out of
// bounds, allocate beyond its caps or crash in libzip's hands; every face of
// a pack it opens is read (at most a few, to keep the runs fast) and must
// come out at its face's size. The same bytes are also parsed as a
// manifest, and a manifest that parses must write back as text that parses
// to the same manifest.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "facedata/FacePack.h"
#include "import/DIB.h"

namespace {

bool SameManifest(const kaocg_func::PackManifest& a, const kaocg_func::PackManifest& b) {
  if (a.version != b.version || a.edition != b.edition || a.faces.size() != b.faces.size() ||
      a.assignments.size() != b.assignments.size())
    return false;
  for (std::size_t i = 0; i < a.faces.size(); ++i)
    if (a.faces[i].id != b.faces[i].id || a.faces[i].from != b.faces[i].from || a.faces[i].entries != b.faces[i].entries)
      return false;
  for (std::size_t i = 0; i < a.assignments.size(); ++i) {
    const auto &x = a.assignments[i], &y = b.assignments[i];
    if (x.position != y.position || x.name != y.name || x.packFace != y.packFace || x.face != y.face) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kaocg_func;
  PackManifest manifest;
  std::string reason;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (ManifestFromJson(text, &manifest, &reason)) {
    PackManifest again;
    if (!ManifestFromJson(ManifestToJson(manifest), &again, &reason) || !SameManifest(manifest, again)) std::abort();
  } else if (reason.empty()) {
    std::abort();
  }

  FacePackReader reader;
  if (!reader.Open(data, size, &reason)) {
    if (reason.empty()) std::abort();
    return 0;
  }
  const std::size_t faces = std::min<std::size_t>(reader.Manifest().faces.size(), 4);
  for (std::size_t i = 0; i < faces; ++i) {
    for (int s = kFaceSmall; s <= kFaceLarge; ++s) {
      CDIB picture;
      if (reader.ReadFace(i, s, &picture, &reason)) {
        const FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(s)];
        if (picture.GetWidth() != g.visibleWidth || picture.GetHeight() != g.visibleHeight) std::abort();
      } else if (reason.empty()) {
        std::abort();
      }
    }
  }
  return 0;
}
