// The face image archives: every face picture of every size is one entry of
// a LINK archive, named across the six archives by its image number. The
// archive reads one entry into a 32-bit picture for display, and writes a
// new face, masked to the face's shape, into an entry of an editable archive.
// Every operation seeks to its one entry, so the cost of a transfer does not
// depend on the archive's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGArchive.h"

class CDIB;

namespace kaocg_func {

class CKaoCGImageArchive final : public CKaoCGArchive {
 public:
  // bitmap: receives the picture (read) or is encoded (write); not owned.
  // The slot is imageNumber minus the first image number of archiveType in
  // the edition (expansion false: the base game). An archive type outside 0
  // to 5 leaves slot, counts, offsets and constant at zero, and every
  // transfer then fails.
  CKaoCGImageArchive(CDIB* bitmap, int imageNumber, int archiveType, bool expansion);
  ~CKaoCGImageArchive() override;

  // Reads and checks, or writes, the header and the index.
  bool SerializeHeader() override;
  // Reads and decodes, or encodes and writes, the slot's entry; a write also
  // sets the slot's bit in the used-slot bitmap.
  bool SerializeBody() override;

  // The entry bytes of the bitmap (entry size bytes at buffer); false when
  // the bitmap is not a 24-bit picture of the archive's texture size or the
  // texture does not fit.
  bool EncodeEntry(std::uint8_t* buffer) const;
  // The picture of an entry into the bitmap; false, with the bitmap
  // untouched, when the bytes are not a one-texture G1T that decodes.
  bool DecodeEntry(const std::uint8_t* buffer) const;

  // Points the archive at another picture of the same archive, so that one
  // header and index serve a run of reads.
  void SetTarget(CDIB* bitmap, int imageNumber, bool expansion);

  int GetSlot() const { return slot_; }
  int GetArchiveType() const { return archiveType_; }
  std::uint32_t GetEntryCount() const { return entryCount_; }
  std::uint32_t GetInfoTableOffset() const { return infoTableOffset_; }
  std::uint32_t GetEntrySize() const { return entrySize_; }
  // Offset i of the index, or 0 beyond it.
  std::uint32_t GetEntryOffset(std::uint32_t i) const {
    return i < offsetCapacity_ ? entryOffsets_[i] : 0;
  }

 private:
  bool HeaderMatchesConstants() const;
  bool TransferU32(std::uint32_t* value);

  CDIB* bitmap_;
  int slot_ = 0;
  int archiveType_;
  std::uint32_t magic_ = kLinkMagic;
  std::uint32_t entryCount_ = 0;
  std::uint32_t constant32_ = 0;
  std::uint32_t secondCount_ = 0;
  std::uint32_t infoTableOffset_ = 0;
  std::unique_ptr<std::uint32_t[]> entryOffsets_;
  std::uint32_t entrySize_ = 0;
  // The entry bytes of the last read, kept for the next one.
  std::unique_ptr<std::uint8_t[]> readBuffer_;

  // The constants of the archive type, which the header must match, and how
  // many offsets the index array holds.
  const ArchiveConstants* constants_ = nullptr;
  std::uint32_t offsetCapacity_ = 0;
};

// Reads (mode 0) the picture of image number n of the installation's
// archives into bitmap, or writes (mode 1) bitmap into its entry. withHeader:
// the header and index are read (or written) first; without, the computed
// offsets are used, which are exact for the editable archives. An editable
// archive is made writable for the transfer and read-only again after it,
// whatever happened.
bool TransferFaceImage(const kaocg::Installation& installation, int imageNumber, CDIB* bitmap, int mode,
                       bool withHeader);

// The canvas a cut face of a size is registered from: a black 24-bit
// top-down picture of the size's texture with the face's visible area
// copied opaque into its top-left corner. False when the canvas cannot be
// made; a face smaller than the visible area leaves the rest black.
bool MakeFaceCanvas(const CDIB& face, int faceSize, CDIB* canvas);

// Registers an imported face: the three canvases (24-bit, cleared to black,
// with the cut picture at the top-left corner) go to the slots of face
// number faceNumber (kFirstUserFace to kLastRegistrableFace) of the three
// editable archives as one unit, through the rollback journal of
// RegistrationJournal.h: afterwards all three sizes are the new face, or all
// three the old one and the result names the file and the reason.
struct RegistrationResult {
  bool large = false;
  bool medium = false;
  bool small = false;
  std::string file;    // on failure: the file that failed
  std::string reason;  // on failure: why, in a few words
  bool All() const { return large && medium && small; }
};
RegistrationResult RegisterImportedFace(const kaocg::Installation& installation, int faceNumber, CDIB* large,
                                        CDIB* medium, CDIB* small);

// Registers several faces as one unit, through the same journal: afterwards
// every face's three sizes are new, or every slot is as it was and the
// result names the file and the reason. faceNumbers are distinct user faces
// (kFirstUserFace to kLastRegistrableFace); canvases(i, pictures, reason)
// fills the three canvases of face i, indexed by face size, as
// RegisterImportedFace takes them. It is asked once per face, after the
// journal is on the disk, so that the pictures of a thousand faces are never
// all held at once; a false answer (with a reason) undoes the run.
using FaceCanvasSource = std::function<bool(std::size_t i, CDIB (&pictures)[kFaceSizeCount], std::string* reason)>;
RegistrationResult RegisterUserFaces(const kaocg::Installation& installation, const std::vector<int>& faceNumbers,
                                     const FaceCanvasSource& canvases);

}  // namespace kaocg_func
