// Face packs: one zip file (".kaopack") that carries registered user faces
// as PNG pictures of the three face sizes and a "manifest.json" naming them,
// with the edition the faces came from and the face assignments it carries.
// A person can open one with any zip program, look at the faces and edit
// them, so a pack is read as hostile input:
//
// - entries are found only by the names the manifest gives; nothing is
//   extracted to disk and no name is used as a path;
// - every size is capped from the central directory before anything is
//   inflated (each entry and the total of the entries read), and the bytes
//   an entry inflates to are counted while they arrive, since the directory
//   can lie;
// - the manifest is at most kMaxManifestBytes, nested no deeper than a
//   manifest is, and checked whole (types, ranges, references) before use;
// - pictures go through the import's picture reader with its caps and must
//   have exactly the face's size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "facedata/ImageArchiveFormat.h"

class CDIB;

namespace kaocg_func {

inline constexpr char kFacePackExtension[] = ".kaopack";
inline constexpr char kFacePackManifestName[] = "manifest.json";
inline constexpr char kFacePackFormatName[] = "kaopack";
inline constexpr int kFacePackVersion = 1;

// Caps of the reader.
inline constexpr std::size_t kMaxManifestBytes = std::size_t{4} << 20;
inline constexpr std::size_t kMaxPackPictureBytes = std::size_t{4} << 20;
inline constexpr std::uint64_t kMaxPackInflatedBytes = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kMaxPackFileBytes = std::uint64_t{1} << 30;
inline constexpr std::size_t kMaxPackFaces = static_cast<std::size_t>(kLastRegistrableFace - kFirstUserFace + 1);
inline constexpr std::size_t kMaxPackAssignments = 4096;
inline constexpr std::size_t kMaxPackEntryNameBytes = 255;
inline constexpr std::size_t kMaxPackNameBytes = 255;

// One face of a pack: its id (what assignments refer to), the user face
// number it had where it was written (for people reading the manifest), and
// its pictures' entry names, indexed by face size.
struct PackFace {
  int id = 0;
  int from = 0;
  std::array<std::string, kFaceSizeCount> entries;
};

// An officer, named by roster position and name, and the face it is given:
// a face of the pack (packFace, an id) or a face number of the game's stock
// (face); exactly one of the two is set, the other is -1.
struct PackAssignment {
  int position = 0;
  std::string name;  // UTF-8
  int packFace = -1;
  int face = -1;
};

struct PackManifest {
  int version = kFacePackVersion;
  int edition = 0;  // 0 base game, 1 expansion
  std::vector<PackFace> faces;
  std::vector<PackAssignment> assignments;
};

// The manifest as JSON text, UTF-8.
std::string ManifestToJson(const PackManifest& manifest);

// Parses and checks a manifest: its format and version, the edition, every
// face (unique ids, three valid entry names, at most kMaxPackFaces) and every
// assignment (a valid position, a name, exactly one face that exists). False
// with the reason in *reason.
bool ManifestFromJson(std::string_view text, PackManifest* manifest, std::string* reason);

// The entry names a writer gives a face's pictures.
std::string PackPictureName(int id, int faceSize);

// Writes a pack: the manifest and the named entries (PNG bytes) into zip
// bytes. The pictures are stored as they are (PNG is compressed already),
// the manifest deflated. False with the reason.
bool WriteFacePack(const PackManifest& manifest,
                   const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries,
                   std::vector<std::uint8_t>* out, std::string* reason);

// Reads a pack held in memory (the bytes must outlive the reader).
class FacePackReader {
 public:
  FacePackReader();
  ~FacePackReader();
  FacePackReader(const FacePackReader&) = delete;
  FacePackReader& operator=(const FacePackReader&) = delete;

  // Opens the zip, reads and checks the manifest, finds every entry it names
  // and checks their sizes against the caps. False with the reason.
  bool Open(const std::uint8_t* data, std::size_t size, std::string* reason);
  const PackManifest& Manifest() const { return manifest_; }

  // The picture of face i (index into Manifest().faces) of a size, as the
  // 24-bit work picture of exactly the face's visible size. False with the
  // reason (naming the entry).
  bool ReadFace(std::size_t i, int faceSize, CDIB* picture, std::string* reason);

 private:
  bool ReadEntry(const std::string& name, std::size_t cap, std::vector<std::uint8_t>* out, std::string* reason);

  struct Zip;
  std::unique_ptr<Zip> zip_;
  PackManifest manifest_;
  std::uint64_t inflated_ = 0;  // bytes inflated so far, against the total cap
};

// Writes a pack file whole or not at all: a new file beside it, flushed and
// put in its place. False with the reason.
bool WriteFacePackFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* reason);

// Reads a pack file into memory, refusing one over kMaxPackFileBytes.
bool ReadFacePackFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* reason);

}  // namespace kaocg_func
