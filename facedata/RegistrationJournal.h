// The rollback journal that makes the registration of an imported face one
// unit: before the first byte of an editable archive changes, the old bytes
// of every range the registration will change are written to a journal file
// in the user's GRP folder and put on the disk. Deleting the journal is the
// moment the new face counts as registered. A program that finds a complete
// journal whose writer is gone puts the old bytes back, so a crash, a power
// cut or a full disk leaves the three sizes all old or all new.
//
// The journal is read as hostile input: it never makes a write outside the
// places the editable archives' layout has for the header and index, an
// entry, or the used-slot bitmap, whatever it claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "facedata/ImageArchiveFormat.h"

namespace kaocg_func {

// Beside the editable archives in the user folder's "GRP" folder.
inline constexpr char kJournalFileName[] = "EDIT_KAO.jnl";

// The bytes of one range of one editable archive (archive type 3 to 5).
struct JournalRange {
  int archiveType = 0;
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

// The most faces one registration writes: every registrable user slot.
inline constexpr std::size_t kMaxFacesPerRegistration =
    static_cast<std::size_t>(kLastRegistrableFace - kFirstUserFace + 1);
// A journal holds at most this many ranges (a registration writes, per
// archive, the header and index, one entry per face and the used-slot
// bitmap) and no range longer than an entry.
inline constexpr std::size_t kMaxJournalRanges = 3 * (kMaxFacesPerRegistration + 2);
// No journal file is longer than this; a longer one was not written here.
// Per range at most its name and place (45 bytes) and its bytes: the header
// and index, every face's entry and the bitmap of each archive.
inline constexpr std::size_t kMaxJournalBytes =
    16 + kMaxJournalRanges * 45 +
    kFaceSizeCount * (std::size_t{kArchiveConstants[0][kArchiveEditableLarge].infoTableOffset} + kUsedSlotBitmapBytes) +
    kMaxFacesPerRegistration * (std::size_t{kFaceGeometry[kFaceLarge].entrySize} + kFaceGeometry[kFaceMedium].entrySize +
                                kFaceGeometry[kFaceSmall].entrySize);

enum class JournalError {
  kNone,
  kTruncated,      // shorter than its header, its ranges or its checksum
  kBadMagic,       // not a journal of this program, or of another version
  kBadChecksum,    // the bytes are not the ones written
  kBadArchive,     // names no editable archive
  kOutsideLayout,  // a range outside the places a registration writes
  kTooLarge,       // more ranges or bytes than a registration writes
};

const char* JournalErrorText(JournalError error);

// The file bytes of a journal over these ranges (their old bytes).
std::vector<std::uint8_t> EncodeJournal(const std::vector<JournalRange>& ranges);

// Decodes a journal file. On any error ranges is left empty.
JournalError DecodeJournal(const std::uint8_t* data, std::size_t size, std::vector<JournalRange>* ranges);

// True when [offset, offset + length) lies inside one place of an editable
// archive of this type that a registration writes: the header and index, one
// entry, or the used-slot bitmap. Zero-length ranges are refused.
bool RangeFitsArchiveLayout(int archiveType, std::uint64_t offset, std::uint64_t length);

// What the start of a program found and did.
enum class RecoveryResult {
  kNothing,     // no journal
  kRolledBack,  // a complete journal was played back and deleted
  kDiscarded,   // an incomplete or damaged journal was deleted; no archive had changed
  kBusy,        // another program is registering a face now (its lock is held)
  kFailed,      // the journal could not be played back; it stays for the next program
};
struct Recovery {
  RecoveryResult result = RecoveryResult::kNothing;
  std::string file;    // the file it failed on
  std::string reason;  // why, in a few words
  bool Ok() const { return result != RecoveryResult::kBusy && result != RecoveryResult::kFailed; }
};

// Looks for a journal in userFolder's GRP folder and settles it. Every
// program that opens the editable archives runs this first.
Recovery RecoverRegistration(const std::string& userFolder);

}  // namespace kaocg_func
