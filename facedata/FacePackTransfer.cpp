/*
 * Exports and plans imports of face packs against an installation's user archives. Export reads
 * which user slots are used, turns each chosen stored face into PNG pictures with FacePng, numbers
 * the faces 0 to n-1 in ascending face order and writes the pack. Import planning encodes each
 * pack face the way a registration would store it, then matches it against the registered faces:
 * first by a hash key over the three entries, then byte for byte. Faces with no match are given
 * free slots. RegisterPackFaces later reads the same pack faces through the same FacePackReader,
 * and relies on plan.toRegister[k] lining up with plan.newFaces[k].
 */
#include "facedata/FacePackTransfer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "facedata/Bushou.h"
#include "facedata/KaoCGArchive.h"
#include "import/DIB.h"
#include "import/PngFile.h"
#include "platform/File.h"
#include "platform/Services.h"
#include "res/Format.h"
#include "res/strings.h"

namespace kaocg_func {
namespace {

// A slot number is the face number minus kFirstUserFace, so slots run from 0 to kRegistrableSlots
// - 1.
constexpr int kRegistrableSlots = kLastRegistrableFace - kFirstUserFace + 1;

// Returns false so that callers can refuse with `return Refuse(...)`; a null reason just drops the
// text.
bool Refuse(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
  return false;
}

bool IsRegistrableFace(int face) { return face >= kFirstUserFace && face <= kLastRegistrableFace; }

// The bytes of an entry that the encoder sets: the G1T of one texture
// without the extended header. The rest of a stored entry is not the face.
std::size_t EncodedEntryBytes(int faceSize) {
  // Four bytes per texel of the square texture, plus the fixed G1T overhead; a side of 64 gives
  // kFaceG1TOverhead + 16384.
  const std::size_t side = static_cast<std::size_t>(kFaceGeometry[static_cast<std::size_t>(faceSize)].textureSide);
  return kFaceG1TOverhead + side * side * 4;
}

// FNV-1a over 64-bit words (and the tail bytewise): the key a face's three
// entries are looked up by before they are compared byte for byte.
std::uint64_t Fnv(std::uint64_t h, const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  // Each word is assembled little-endian from the bytes, so the key is the same on any host. The
  // keys are only ever compared with other keys made by this function.
  for (; i + 8 <= size; i += 8) {
    std::uint64_t w = 0;
    for (int k = 0; k < 8; ++k) w |= std::uint64_t{data[i + static_cast<std::size_t>(k)]} << (8 * k);
    h = (h ^ w) * 0x100000001B3ull;
  }
  // Sizes that are not a multiple of 8 hash their last 1 to 7 bytes one at a time.
  for (; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
  return h;
}
constexpr std::uint64_t kFnvBasis = 0xCBF29CE484222325ull;

// The three entries of a face, indexed by face size, each cut to the bytes
// the encoder sets.
using FaceEntries = std::array<std::vector<std::uint8_t>, kFaceSizeCount>;

// The hash runs on from one entry into the next, so all three sizes form one key. Equal keys do
// not prove equal entries, which is why matches are compared in full afterwards.
std::uint64_t KeyOf(const FaceEntries& e) {
  std::uint64_t h = kFnvBasis;
  for (const auto& bytes : e) h = Fnv(h, bytes.data(), bytes.size());
  return h;
}

// The editable archives opened for reading the stored entries of user slots.
class StoredEntries {
 public:
  // All three archives must open before Read is used, since Read dereferences each file. If an
  // archive path cannot be built, the folder itself is tried and named on failure.
  bool Open(const std::string& userFolder, std::string* failedFile) {
    for (int size = kFaceSmall; size <= kFaceLarge; ++size) {
      const std::string path = BuildArchivePath(EditableArchiveOfSize(size), userFolder, {}).value_or(userFolder);
      files_[static_cast<std::size_t>(size)] = platform::Current().files->Open(path, platform::kModeRead);
      if (!files_[static_cast<std::size_t>(size)]) return Refuse(failedFile, path);
      paths_[static_cast<std::size_t>(size)] = path;
    }
    return true;
  }
  // Reads only the encoded prefix of the slot's entry, the same span that PackEntries cuts its
  // output to, so the two can be compared with ==.
  bool Read(int slot, FaceEntries* out, std::string* failedFile) {
    for (int size = kFaceSmall; size <= kFaceLarge; ++size) {
      const ArchiveConstants& c = *FindArchiveConstants(EditableArchiveOfSize(size), false);
      std::vector<std::uint8_t>& bytes = (*out)[static_cast<std::size_t>(size)];
      bytes.resize(EncodedEntryBytes(size));
      platform::File& f = *files_[static_cast<std::size_t>(size)];
      if (!f.Seek(ComputedEntryOffset(c, static_cast<std::uint32_t>(slot))) || f.Read(bytes.data(), bytes.size()) != bytes.size())
        return Refuse(failedFile, paths_[static_cast<std::size_t>(size)]);
    }
    return true;
  }

 private:
  std::array<std::unique_ptr<platform::File>, kFaceSizeCount> files_;
  std::array<std::string, kFaceSizeCount> paths_;
};

// The three canvases of pack face i, as the registration takes them.
bool PackCanvases(FacePackReader& pack, std::size_t i, CDIB (&canvases)[kFaceSizeCount], std::string* reason) {
  // A failure at any size stops the loop, and the reason comes from ReadFace or names the canvas
  // allocation.
  for (int size = kFaceLarge; size >= kFaceSmall; --size) {
    CDIB face;
    if (!pack.ReadFace(i, size, &face, reason)) return false;
    if (!MakeFaceCanvas(face, size, &canvases[size])) return Refuse(reason, res::FormatString(res::IDS_PACK_OUT_OF_MEMORY_CANVAS));
  }
  return true;
}

// The entries pack face i would be stored as.
bool PackEntries(FacePackReader& pack, std::size_t i, FaceEntries* out, std::string* reason) {
  CDIB canvases[kFaceSizeCount];
  if (!PackCanvases(pack, i, canvases, reason)) return false;
  for (int size = kFaceSmall; size <= kFaceLarge; ++size) {
    const ArchiveConstants& c = *FindArchiveConstants(EditableArchiveOfSize(size), false);
    std::vector<std::uint8_t>& bytes = (*out)[static_cast<std::size_t>(size)];
    // The buffer is sized to the whole entry and zeroed, because EncodeEntry writes a full entry;
    // only the encoded prefix is kept afterwards.
    bytes.assign(c.entrySize, 0);
    // Every pack face is encoded for user slot 0's image number, whatever slot it will take in the
    // end.
    CKaoCGImageArchive archive(&canvases[size], UserSlotImageNumber(0, size), EditableArchiveOfSize(size), false);
    if (!archive.EncodeEntry(bytes.data()))
      return Refuse(reason, res::FormatString(res::IDS_PACK_FACE_NOT_ENCODED,
                                              {pack.Manifest().faces[i].entries[static_cast<std::size_t>(size)]}));
    bytes.resize(EncodedEntryBytes(size));
  }
  return true;
}

// A stored picture cut to the face's visible area as an RGB PNG.
bool FacePng(const kaocg::Installation& installation, int face, int size, std::vector<std::uint8_t>* png,
             std::string* reason) {
  CDIB stored;
  // A failure names the face and the editable archive of that size, or an empty path when none can
  // be built.
  if (!TransferFaceImage(installation, FaceToImageNumber(face, size, installation.edition), &stored, kModeRead, true))
    return Refuse(reason, res::FormatString(res::IDS_PACK_FACE_NOT_READ,
                                            {face, BuildArchivePath(EditableArchiveOfSize(size), installation.userFolder, {})
                                                       .value_or("")}));
  const FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(size)];
  // The stored picture must be 32-bit and at least the visible size; only its top-left visible
  // area is copied.
  if (stored.GetBitCount() != 32 || stored.GetWidth() < g.visibleWidth || stored.GetHeight() < g.visibleHeight)
    return Refuse(reason, res::FormatString(res::IDS_PACK_FACE_NOT_STORED, {face}));
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(g.visibleWidth) * static_cast<std::size_t>(g.visibleHeight) * 3);
  std::uint8_t* out = rgb.data();
  for (int y = 0; y < g.visibleHeight; ++y) {
    const std::uint8_t* row = stored.GetPixelAddress(0, y);
    for (int x = 0; x < g.visibleWidth; ++x, row += 4, out += 3) {
      // Stored pixels are read as B, G, R plus a fourth byte per pixel. They are written out as R,
      // G, B and the fourth byte is dropped.
      out[0] = row[2];
      out[1] = row[1];
      out[2] = row[0];
    }
  }
  std::string why;
  if (!pngfile::Encode(rgb.data(), static_cast<std::uint32_t>(g.visibleWidth), static_cast<std::uint32_t>(g.visibleHeight),
                       pngfile::Layout::kRgb, *png, &why))
    return Refuse(reason, res::FormatString(res::IDS_PACK_FACE_NOT_PNG, {face, why}));
  return true;
}

std::string OfficerText(int position, const std::string& name) {
  return res::FormatString(res::IDS_PACK_OFFICER, {position, name});
}

}  // namespace

// The three bitmaps are ORed together. Slot s is bit s%8 of byte s/8, counted from the low bit, so
// slot 10 is bit 2 of byte 1. The first archive that cannot be read refuses, leaving *used partly
// filled.
bool ReadUsedUserSlots(const std::string& userFolder, std::vector<bool>* used, std::string* failedFile) {
  used->assign(static_cast<std::size_t>(kRegistrableSlots), false);
  for (int size = kFaceSmall; size <= kFaceLarge; ++size) {
    const int type = EditableArchiveOfSize(size);
    const std::string path = BuildArchivePath(type, userFolder, {}).value_or(userFolder);
    std::unique_ptr<platform::File> file = platform::Current().files->Open(path, platform::kModeRead);
    std::uint8_t bits[kUsedSlotBitmapBytes] = {};
    if (!file || !file->Seek(UsedSlotBitmapOffset(*FindArchiveConstants(type, false))) ||
        file->Read(bits, sizeof bits) != sizeof bits)
      return Refuse(failedFile, path);
    for (int slot = 0; slot < kRegistrableSlots; ++slot)
      if ((bits[slot / 8] >> (slot % 8)) & 1) (*used)[static_cast<std::size_t>(slot)] = true;
  }
  return true;
}

bool ExportFacePack(const kaocg::Installation& installation, const bushou_manager& roster,
                    const PackExportRequest& request, PackExportResult* result, std::string* reason) {
  std::vector<bool> used;
  std::string failed;
  if (!ReadUsedUserSlots(installation.userFolder, &used, &failed))
    return Refuse(reason, failed + ": its used user slots cannot be read");
  // A face counts only if it is in the registrable range and its slot is marked used.
  auto registered = [&used](int face) { return IsRegistrableFace(face) && used[static_cast<std::size_t>(face - kFirstUserFace)]; };

  // The set drops duplicates and orders the faces, which fixes the ascending order in which pack
  // ids are given.
  std::set<int> faces;
  if (request.faces.empty()) {
    for (int slot = 0; slot < kRegistrableSlots; ++slot)
      if (used[static_cast<std::size_t>(slot)]) faces.insert(kFirstUserFace + slot);
  }
  // A face the caller names explicitly must be registered, or the whole export is refused.
  for (const int face : request.faces) {
    if (!registered(face)) return Refuse(reason, res::FormatString(res::IDS_PACK_NOT_REGISTERED_FACE, {face}));
    faces.insert(face);
  }
  PackManifest manifest;
  manifest.edition = kaocg::IsExpansion(installation.edition) ? 1 : 0;
  struct Changed {
    int position;
    std::string name;
    int face;
  };
  std::vector<Changed> changed;
  if (request.changedOfficers) {
    for (int i = 0; i < roster.GetCount(); ++i) {
      const bushou* b = roster.GetOfficer(i);
      // Skips missing or invalid officers, officers whose slot has a fixed face, and officers
      // still on their default face.
      if (!b || !b->IsValid() || kaocg::HasFixedFace(b->GetSlot()) || b->GetFace() == b->GetDefaultFace()) continue;
      const int face = b->GetFace();
      // A user slot that holds no registered face has nothing to carry.
      if (face >= kFirstUserFace && face <= kLastUserFace && !registered(face)) continue;
      // Registered user faces are carried in the pack. Other faces outside the user range stay
      // stock face numbers.
      if (registered(face)) faces.insert(face);
      changed.push_back({i, b->GetNameUtf8(), face});
    }
  }

  // Maps a face number to its pack id, so that assignments can refer to the faces carried.
  std::map<int, int> idOf;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
  for (const int face : faces) {
    PackFace f;
    f.id = static_cast<int>(manifest.faces.size());
    f.from = face;
    idOf[face] = f.id;
    // The pictures are made from large to small, and any picture that fails stops the export
    // before anything is written.
    for (int size = kFaceLarge; size >= kFaceSmall; --size) {
      std::vector<std::uint8_t> png;
      if (!FacePng(installation, face, size, &png, reason)) return false;
      f.entries[static_cast<std::size_t>(size)] = PackPictureName(f.id, size);
      entries.emplace_back(f.entries[static_cast<std::size_t>(size)], std::move(png));
    }
    manifest.faces.push_back(std::move(f));
  }
  for (const Changed& c : changed) {
    PackAssignment a;
    a.position = c.position;
    a.name = c.name;
    // Sets exactly one of packFace and face; the other keeps its -1.
    const auto it = idOf.find(c.face);
    if (it != idOf.end()) a.packFace = it->second;
    else a.face = c.face;
    manifest.assignments.push_back(std::move(a));
  }
  if (!WriteFacePack(manifest, entries, &result->bytes, reason)) return false;
  result->faces = manifest.faces.size();
  result->assignments = manifest.assignments.size();
  return true;
}

bool PlanFacePackImport(const kaocg::Installation& installation, const bushou_manager& roster, FacePackReader& pack,
                        PackImportPlan* plan, std::string* reason) {
  const PackManifest& manifest = pack.Manifest();
  PackImportPlan out;
  std::vector<bool> used;
  std::string failed;
  if (!ReadUsedUserSlots(installation.userFolder, &used, &failed))
    return Refuse(reason, failed + ": its used user slots cannot be read");

  // The registered faces by the key of their stored entries.
  StoredEntries stored;
  if (!stored.Open(installation.userFolder, &failed)) return Refuse(reason, failed + " cannot be opened");
  // A multimap, because two slots can hold identical faces and different faces can share a key.
  std::multimap<std::uint64_t, int> registered;
  FaceEntries entries;
  for (int slot = 0; slot < kRegistrableSlots; ++slot) {
    if (!used[static_cast<std::size_t>(slot)]) continue;
    if (!stored.Read(slot, &entries, &failed)) return Refuse(reason, failed + " cannot be read");
    registered.emplace(KeyOf(entries), kFirstUserFace + slot);
  }

  // Every picture is read here, so that a bad one refuses the pack before
  // anything is written.
  out.target.assign(manifest.faces.size(), -1);
  out.reused.assign(manifest.faces.size(), false);
  FaceEntries storedEntries;
  for (std::size_t i = 0; i < manifest.faces.size(); ++i) {
    // With no face registered there is nothing to compare: reading the
    // pictures is the check, and their encoding waits for the registration.
    if (registered.empty()) {
      CDIB canvases[kFaceSizeCount];
      if (!PackCanvases(pack, i, canvases, reason)) return false;
      out.toRegister.push_back(i);
      continue;
    }
    // The pack face is encoded into the same span as the stored entries, so an equal key can be
    // confirmed with a byte-for-byte compare.
    if (!PackEntries(pack, i, &entries, reason)) return false;
    const auto [first, last] = registered.equal_range(KeyOf(entries));
    // Entries with equal keys keep their insertion order, so the lowest matching slot wins and the
    // search stops at the first full match.
    for (auto it = first; it != last && out.target[i] < 0; ++it) {
      if (!stored.Read(it->second - kFirstUserFace, &storedEntries, &failed)) return Refuse(reason, failed + " cannot be read");
      // This full compare keeps a hash collision from being taken as a reused face.
      if (storedEntries == entries) {
        out.target[i] = it->second;
        out.reused[i] = true;
      }
    }
    if (out.target[i] < 0) out.toRegister.push_back(i);
  }

  // Free slots are collected in ascending order. New face k takes free[k]: with slots 3 and 7 free
  // and pack faces 0 and 2 new, face 0 becomes 3 and face 2 becomes 7.
  std::vector<int> free;
  for (int slot = 0; slot < kRegistrableSlots; ++slot)
    if (!used[static_cast<std::size_t>(slot)]) free.push_back(kFirstUserFace + slot);
  out.freeSlots = free.size();
  // The refusal comes before any face number is given, and it reports both the count needed and
  // the count free.
  if (out.toRegister.size() > free.size())
    return Refuse(reason, res::FormatString(res::IDS_PACK_NOT_ENOUGH_SLOTS, {out.toRegister.size(), free.size()}));
  for (std::size_t k = 0; k < out.toRegister.size(); ++k) {
    out.newFaces.push_back(free[k]);
    out.target[out.toRegister[k]] = free[k];
  }

  std::map<int, std::size_t> indexOfId;
  for (std::size_t i = 0; i < manifest.faces.size(); ++i) indexOfId[manifest.faces[i].id] = i;
  // With a pack from the other edition, every assignment goes to notApplied and none is made.
  const bool sameEdition = manifest.edition == (kaocg::IsExpansion(installation.edition) ? 1 : 0);
  for (const PackAssignment& a : manifest.assignments) {
    const std::string who = OfficerText(a.position, a.name);
    if (!sameEdition) {
      out.notApplied.push_back(res::FormatString(res::IDS_PACK_OTHER_EDITION, {who}));
      continue;
    }
    const bushou* b = a.position < roster.GetCount() ? roster.GetOfficer(a.position) : nullptr;
    // Both the position and the exact UTF-8 name must match, so an officer whose name differs is
    // left out.
    if (!b || !b->IsValid() || b->GetNameUtf8() != a.name) {
      out.notApplied.push_back(res::FormatString(res::IDS_PACK_NO_SUCH_OFFICER, {who}));
      continue;
    }
    if (kaocg::HasFixedFace(b->GetSlot())) {
      out.notApplied.push_back(res::FormatString(res::IDS_PACK_FIXED_FACE, {who}));
      continue;
    }
    int face = -1;
    if (a.packFace >= 0) {
      // The manifest check guarantees the id exists. at() would throw otherwise.
      face = out.target[indexOfId.at(a.packFace)];
    } else if (a.face >= kFirstUserFace && a.face <= kLastUserFace) {
      out.notApplied.push_back(res::FormatString(res::IDS_PACK_USER_FACE_NOT_CARRIED, {who, a.face}));
      continue;
    } else {
      // A stock face is applied only if this edition has an image number for it at all three
      // sizes.
      face = a.face;
      bool pictured = true;
      for (int size = kFaceSmall; size <= kFaceLarge; ++size)
        if (FaceToImageNumber(face, size, installation.edition) < 0) pictured = false;
      if (!pictured) {
        out.notApplied.push_back(res::FormatString(res::IDS_PACK_FACE_WITHOUT_PICTURE, {who, a.face}));
        continue;
      }
    }
    out.assignments.emplace_back(a.position, face);
  }
  *plan = std::move(out);
  return true;
}

RegistrationResult RegisterPackFaces(const kaocg::Installation& installation, FacePackReader& pack,
                                     const PackImportPlan& plan) {
  // With nothing new to register, the result reports all three sizes as done without touching the
  // archives.
  if (plan.newFaces.empty()) {
    RegistrationResult nothing;
    nothing.large = nothing.medium = nothing.small = true;
    return nothing;
  }
  return RegisterUserFaces(installation, plan.newFaces,
                           [&pack, &plan](std::size_t k, CDIB (&pictures)[kFaceSizeCount], std::string* reason) {
                             // k indexes plan.newFaces. toRegister[k] is the pack face that goes
                             // into that slot, and its canvases are read from the pack again here.
                             return PackCanvases(pack, plan.toRegister[k], pictures, reason);
                           });
}

}  // namespace kaocg_func
