#include "facedata/RegistrationJournal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "facedata/ImageArchiveFormat.h"
#include "facedata/KaoCGImageArchive.h"
#include "facedata/LinkArchive.h"
#include "import/DIB.h"
#include "platform/File.h"
#include "platform/FileAttributes.h"
#include "platform/FlushTogether.h"
#include "platform/Services.h"
#include "res/strings.h"

namespace kaocg_func {
namespace {

// File layout, little-endian:
//   0   8  magic "KAOJRNL1"
//   8   4  range count
//   12  ... per range: archive name length (1 byte), the name, offset (8),
//           length (4), the old bytes
//   end 4  CRC-32 of every byte before it
constexpr std::array<std::uint8_t, 8> kJournalMagic = {'K', 'A', 'O', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kJournalHeaderBytes = kJournalMagic.size() + 4;
constexpr std::size_t kJournalChecksumBytes = 4;
constexpr std::size_t kMaxArchiveNameBytes = 32;

// CRC-32 (the polynomial of zip and PNG), eight bytes a step: a journal is
// about 340 KB, and a byte at a time made its checksum a tenth of a
// registration's time.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}
constexpr CrcTables kCrc = MakeCrcTables();
static_assert(kCrc[0][1] == 0x77073096u && kCrc[0][255] == 0x2D02EF8Du);

// The running register of a CRC-32 over data, from 0xFFFFFFFF; the checksum
// is the register's complement at the end.
std::uint32_t Crc32Update(std::uint32_t c, const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const std::uint32_t lo = c ^ (std::uint32_t{data[i]} | std::uint32_t{data[i + 1]} << 8 |
                                  std::uint32_t{data[i + 2]} << 16 | std::uint32_t{data[i + 3]} << 24);
    c = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^ kCrc[4][lo >> 24] ^
        kCrc[3][data[i + 4]] ^ kCrc[2][data[i + 5]] ^ kCrc[1][data[i + 6]] ^ kCrc[0][data[i + 7]];
  }
  for (; i < size; ++i) c = kCrc[0][(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  return Crc32Update(0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu;
}

std::uint64_t LoadLE64(const std::uint8_t* p) { return std::uint64_t{LoadLE32(p)} | std::uint64_t{LoadLE32(p + 4)} << 32; }
void StoreLE64(std::uint8_t* p, std::uint64_t v) {
  StoreLE32(p, static_cast<std::uint32_t>(v));
  StoreLE32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

const ArchiveConstants& EditableConstants(int archiveType) {
  // The editable archives have the same layout in both editions.
  return *FindArchiveConstants(archiveType, false);
}

std::string GrpFolder(const std::string& userFolder) { return userFolder + "GRP/"; }
std::string JournalPath(const std::string& userFolder) { return GrpFolder(userFolder) + kJournalFileName; }

// Where a failure happened and why, for the one line the user is shown.
struct Failure {
  std::string file;
  std::string reason;
};

// The editable archives of one registration or one play-back, held open and
// locked from the first read to the last write, so that no other program
// changes them in between.
struct HeldArchive {
  int archiveType = 0;
  std::string path;
  std::unique_ptr<platform::File> file;
  bool madeWritable = false;
};

std::optional<Failure> OpenHeld(const std::string& userFolder, HeldArchive* held) {
  const platform::Services& sys = platform::Current();
  const std::optional<std::string> path = BuildArchivePath(held->archiveType, userFolder, {});
  if (!path) return Failure{userFolder, res::LoadString(res::IDS_JOURNAL_PATH_TOO_LONG)};
  held->path = *path;
  // Read-only again afterwards even when this fails, as every transfer does.
  held->madeWritable = true;
  if (!sys.attributes->SetAttributes(held->path, platform::kAttrNormal))
    return Failure{held->path, res::LoadString(res::IDS_JOURNAL_NOT_WRITABLE)};
  held->file = sys.files->Open(held->path, platform::kModeReadWrite | platform::kShareExclusive);
  if (!held->file) return Failure{held->path, res::LoadString(res::IDS_JOURNAL_NOT_OPENED)};
  const std::int64_t length = held->file->Length();
  if (length < 0 || static_cast<std::uint64_t>(length) != ArchiveFileLength(EditableConstants(held->archiveType)))
    return Failure{held->path, res::LoadString(res::IDS_JOURNAL_WRONG_LENGTH)};
  return std::nullopt;
}

// The editable archives are read-only between operations, whatever happened.
bool MakeReadOnlyAgain(std::vector<HeldArchive>& held) {
  bool ok = true;
  for (HeldArchive& h : held) {
    if (h.madeWritable && !platform::Current().attributes->SetAttributes(h.path, platform::kAttrReadOnly)) ok = false;
    h.madeWritable = false;
  }
  return ok;
}

HeldArchive* FindHeld(std::vector<HeldArchive>& held, int archiveType) {
  for (HeldArchive& h : held)
    if (h.archiveType == archiveType) return &h;
  return nullptr;
}

std::optional<Failure> FlushHeld(std::vector<HeldArchive>& held);

// Writes the bytes of every range into its archive and flushes each archive.
std::optional<Failure> WriteRanges(std::vector<HeldArchive>& held, const std::vector<JournalRange>& ranges) {
  for (const JournalRange& r : ranges) {
    HeldArchive* h = FindHeld(held, r.archiveType);
    if (!h || !h->file->Seek(r.offset) || !h->file->Write(r.bytes.data(), r.bytes.size()))
      return Failure{h ? h->path : std::string(), res::LoadString(res::IDS_FILE_CANNOT_BE_WRITTEN)};
  }
  return FlushHeld(held);
}

bool DeleteJournal(const std::string& userFolder) {
  const platform::Services& sys = platform::Current();
  return sys.files->DeleteFile(JournalPath(userFolder)) && sys.files->FlushFolder(GrpFolder(userFolder));
}

// A file over an open archive that lets the archive's own write path run
// without changing the file: writes are kept in memory, reads see them.
class StagingFile final : public platform::File {
 public:
  struct Staged {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
  };

  explicit StagingFile(platform::File* real) : real_(real) {}

  std::size_t Read(void* buffer, std::size_t n) override {
    if (!real_->Seek(position_)) return 0;
    const std::size_t got = real_->Read(buffer, n);
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (const Staged& w : writes) {
      const std::uint64_t from = std::max(position_, w.offset);
      const std::uint64_t to = std::min(position_ + got, w.offset + w.bytes.size());
      if (from < to)
        std::memcpy(out + (from - position_), w.bytes.data() + (from - w.offset), static_cast<std::size_t>(to - from));
    }
    position_ += got;
    return got;
  }
  bool Write(const void* buffer, std::size_t n) override {
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    // The header and index arrive in many small writes, one after another.
    if (!writes.empty() && writes.back().offset + writes.back().bytes.size() == position_)
      writes.back().bytes.insert(writes.back().bytes.end(), in, in + n);
    else
      writes.push_back({position_, std::vector<std::uint8_t>(in, in + n)});
    position_ += n;
    return true;
  }
  bool Seek(std::uint64_t position) override {
    position_ = position;
    return true;
  }
  std::int64_t Length() override { return real_->Length(); }
  bool Flush() override { return true; }
  bool WriteFailed() const override { return false; }

  std::vector<Staged> writes;

 private:
  platform::File* real_;
  std::uint64_t position_ = 0;
};

// Runs the archive's own write of the header and index against a staging
// file and keeps, of each range it writes, the span that differs from the
// file (usually none: the header is what the constants say): old bytes into
// oldRanges, new ones into newRanges.
std::optional<Failure> StageHeader(HeldArchive& held, bool expansion, std::vector<JournalRange>* oldRanges,
                                   std::vector<JournalRange>* newRanges) {
  StagingFile staging(held.file.get());
  {
    CKaoCGImageArchive archive(nullptr, FirstImageNumber(held.archiveType, expansion), held.archiveType, expansion);
    archive.Attach(&staging);
    archive.SetMode(kModeWrite);
    const bool ok = archive.SerializeHeader();
    archive.Detach();
    if (!ok) return Failure{held.path, res::LoadString(res::IDS_JOURNAL_HEADER_NOT_WRITTEN)};
  }
  for (StagingFile::Staged& w : staging.writes) {
    std::vector<std::uint8_t> old(w.bytes.size());
    if (!held.file->Seek(w.offset) || held.file->Read(old.data(), old.size()) != old.size())
      return Failure{held.path, res::LoadString(res::IDS_FILE_CANNOT_BE_READ)};
    std::size_t first = 0, end = old.size();
    while (first < end && old[first] == w.bytes[first]) ++first;
    while (end > first && old[end - 1] == w.bytes[end - 1]) --end;
    if (first == end) continue;
    if (!RangeFitsArchiveLayout(held.archiveType, w.offset + first, end - first))
      return Failure{held.path, res::LoadString(res::IDS_JOURNAL_OUTSIDE_LAYOUT)};
    oldRanges->push_back({held.archiveType, w.offset + first,
                          std::vector<std::uint8_t>(old.begin() + static_cast<std::ptrdiff_t>(first),
                                                    old.begin() + static_cast<std::ptrdiff_t>(end))});
    newRanges->push_back({held.archiveType, w.offset + first,
                          std::vector<std::uint8_t>(w.bytes.begin() + static_cast<std::ptrdiff_t>(first),
                                                    w.bytes.begin() + static_cast<std::ptrdiff_t>(end))});
  }
  return std::nullopt;
}

// One range of the journal whose old bytes are read from the archive while
// the journal is written, so that a registration of many faces never holds
// all their old entries in memory.
struct Place {
  int archiveType;
  std::uint64_t offset;
  std::uint64_t length;
};

// Writes the journal of the old bytes of every place, in the file layout of
// EncodeJournal, through a buffer of about a megabyte.
std::optional<Failure> WriteJournalOfPlaces(platform::File& journal, const std::string& journalPath,
                                            std::vector<HeldArchive>& held, const std::vector<Place>& places) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  std::vector<std::uint8_t> buffer;
  buffer.reserve(kChunk + 64);
  std::uint32_t crc = 0xFFFFFFFFu;
  auto drain = [&]() {
    crc = Crc32Update(crc, buffer.data(), buffer.size());
    const bool ok = buffer.empty() || journal.Write(buffer.data(), buffer.size());
    buffer.clear();
    return ok;
  };
  const Failure full{journalPath, res::LoadString(res::IDS_FILE_CANNOT_BE_WRITTEN)};
  buffer.insert(buffer.end(), kJournalMagic.begin(), kJournalMagic.end());
  buffer.resize(kJournalHeaderBytes);
  StoreLE32(buffer.data() + kJournalMagic.size(), static_cast<std::uint32_t>(places.size()));
  for (const Place& p : places) {
    HeldArchive* h = FindHeld(held, p.archiveType);
    if (!h) return Failure{journalPath, res::LoadString(res::IDS_JOURNAL_ARCHIVE_NOT_OPEN)};
    const char* name = ArchiveFileName(p.archiveType);
    const std::size_t n = std::strlen(name);
    std::uint8_t head[1 + kMaxArchiveNameBytes + 12];
    head[0] = static_cast<std::uint8_t>(n);
    std::memcpy(head + 1, name, n);
    StoreLE64(head + 1 + n, p.offset);
    StoreLE32(head + 1 + n + 8, static_cast<std::uint32_t>(p.length));
    buffer.insert(buffer.end(), head, head + 1 + n + 12);
    if (!h->file->Seek(p.offset)) return Failure{h->path, res::LoadString(res::IDS_FILE_CANNOT_BE_READ)};
    for (std::uint64_t left = p.length; left > 0;) {
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
      const std::size_t at = buffer.size();
      buffer.resize(at + take);
      if (h->file->Read(buffer.data() + at, take) != take) return Failure{h->path, res::LoadString(res::IDS_FILE_CANNOT_BE_READ)};
      left -= take;
      if (buffer.size() >= kChunk && !drain()) return full;
    }
  }
  if (!drain()) return full;
  std::uint8_t sum[kJournalChecksumBytes];
  StoreLE32(sum, crc ^ 0xFFFFFFFFu);
  if (!journal.Write(sum, sizeof sum)) return full;
  return std::nullopt;
}

// Puts back the old bytes of the journal this registration wrote and still
// holds open; false when they cannot all be put back.
// Reads back the ranges the journal holds, through its own handle, when it
// is no longer than maxBytes.
// The old bytes a registration keeps in memory for its last step: every
// single face and packs of up to about 190 faces.
constexpr std::uint64_t kMaxJournalBytesInMemory = 64u << 20;

bool ReadOwnJournal(platform::File& journal, std::uint64_t maxBytes, std::vector<JournalRange>* ranges) {
  const std::int64_t length = journal.Length();
  if (length < 0 || static_cast<std::uint64_t>(length) > std::min(maxBytes, kMaxJournalBytes) || !journal.Seek(0))
    return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  return journal.Read(bytes.data(), bytes.size()) == bytes.size() &&
         DecodeJournal(bytes.data(), bytes.size(), ranges) == JournalError::kNone;
}

bool PlayBackOwnJournal(platform::File& journal, std::vector<HeldArchive>& held) {
  std::vector<JournalRange> ranges;
  return ReadOwnJournal(journal, kMaxJournalBytes, &ranges) && !WriteRanges(held, ranges);
}

// Flushes every held archive, together.
std::optional<Failure> FlushHeld(std::vector<HeldArchive>& held) {
  std::vector<std::function<bool()>> flushes;
  std::vector<char> flushed(held.size(), 0);
  for (std::size_t i = 0; i < held.size(); ++i)
    flushes.push_back([&held, &flushed, i] { return (flushed[i] = held[i].file->Flush()) != 0; });
  if (!platform::FlushTogether(flushes))
    for (std::size_t i = 0; i < held.size(); ++i)
      if (!flushed[i]) return Failure{held[i].path, res::LoadString(res::IDS_JOURNAL_NOT_FLUSHED)};
  return std::nullopt;
}

// A canvas the archive's encoder takes for a face size: 24 bits, the
// texture's side.
bool CanvasFits(const CDIB* canvas, int faceSize) {
  const int side = kFaceGeometry[static_cast<std::size_t>(faceSize)].textureSide;
  return canvas && !canvas->IsEmpty() && canvas->GetBitCount() == 24 && canvas->GetWidth() == side &&
         canvas->GetHeight() == side;
}

RegistrationResult Refused(const Failure& f) {
  RegistrationResult r;
  r.file = f.file;
  r.reason = f.reason;
  return r;
}

}  // namespace

const char* JournalErrorText(JournalError error) {
  switch (error) {
    case JournalError::kNone: return res::LoadString(res::IDS_JOURNAL_NO_ERROR);
    case JournalError::kTruncated: return res::LoadString(res::IDS_JOURNAL_INCOMPLETE);
    case JournalError::kBadMagic: return res::LoadString(res::IDS_JOURNAL_BAD_MAGIC);
    case JournalError::kBadChecksum: return res::LoadString(res::IDS_JOURNAL_BAD_CHECKSUM);
    case JournalError::kBadArchive: return res::LoadString(res::IDS_JOURNAL_BAD_ARCHIVE);
    case JournalError::kOutsideLayout: return res::LoadString(res::IDS_JOURNAL_BAD_RANGE);
    case JournalError::kTooLarge: return res::LoadString(res::IDS_JOURNAL_TOO_LARGE);
  }
  return res::LoadString(res::IDS_JOURNAL_UNKNOWN_ERROR);
}

bool RangeFitsArchiveLayout(int archiveType, std::uint64_t offset, std::uint64_t length) {
  if (!IsEditableImageArchive(archiveType) || length == 0) return false;
  const ArchiveConstants& c = EditableConstants(archiveType);
  const std::uint64_t fileLength = ArchiveFileLength(c);
  if (offset > fileLength || length > fileLength - offset) return false;
  const std::uint64_t end = offset + length;
  if (end <= c.infoTableOffset) return true;  // header and index
  const std::uint64_t bitmap = UsedSlotBitmapOffset(c);
  if (offset >= bitmap) return end <= bitmap + kUsedSlotBitmapBytes;
  if (offset < c.firstEntryOffset) return false;
  const std::uint64_t stride = std::uint64_t{c.entrySize} + kLinkEntryGap;
  const std::uint64_t slot = (offset - c.firstEntryOffset) / stride;
  if (slot >= c.entryCount) return false;
  return end <= ComputedEntryOffset(c, static_cast<std::uint32_t>(slot)) + c.entrySize;
}

std::vector<std::uint8_t> EncodeJournal(const std::vector<JournalRange>& ranges) {
  std::size_t size = kJournalHeaderBytes + kJournalChecksumBytes;
  for (const JournalRange& r : ranges) size += 1 + std::strlen(ArchiveFileName(r.archiveType)) + 12 + r.bytes.size();
  std::vector<std::uint8_t> out(size);
  std::uint8_t* p = out.data();
  std::memcpy(p, kJournalMagic.data(), kJournalMagic.size());
  StoreLE32(p + kJournalMagic.size(), static_cast<std::uint32_t>(ranges.size()));
  p += kJournalHeaderBytes;
  for (const JournalRange& r : ranges) {
    const char* name = ArchiveFileName(r.archiveType);
    const std::size_t n = std::strlen(name);
    *p++ = static_cast<std::uint8_t>(n);
    std::memcpy(p, name, n);
    p += n;
    StoreLE64(p, r.offset);
    StoreLE32(p + 8, static_cast<std::uint32_t>(r.bytes.size()));
    p += 12;
    if (!r.bytes.empty()) std::memcpy(p, r.bytes.data(), r.bytes.size());
    p += r.bytes.size();
  }
  StoreLE32(p, Crc32(out.data(), size - kJournalChecksumBytes));
  return out;
}

JournalError DecodeJournal(const std::uint8_t* data, std::size_t size, std::vector<JournalRange>* ranges) {
  ranges->clear();
  if (size > kMaxJournalBytes) return JournalError::kTooLarge;
  if (size < kJournalHeaderBytes + kJournalChecksumBytes) return JournalError::kTruncated;
  if (std::memcmp(data, kJournalMagic.data(), kJournalMagic.size()) != 0) return JournalError::kBadMagic;
  const std::size_t body = size - kJournalChecksumBytes;
  // The checksum first: a journal cut short by a crash ends in bytes that
  // are no checksum of what comes before.
  if (Crc32(data, body) != LoadLE32(data + body)) return JournalError::kBadChecksum;
  const std::uint32_t count = LoadLE32(data + kJournalMagic.size());
  if (count > kMaxJournalRanges) return JournalError::kTooLarge;
  std::vector<JournalRange> out;
  std::size_t at = kJournalHeaderBytes;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (body - at < 1) return JournalError::kTruncated;
    const std::size_t nameLength = data[at++];
    if (nameLength == 0 || nameLength > kMaxArchiveNameBytes) return JournalError::kBadArchive;
    if (body - at < nameLength + 12) return JournalError::kTruncated;
    const std::string_view name(reinterpret_cast<const char*>(data + at), nameLength);
    at += nameLength;
    int type = -1;
    for (int t = kArchiveEditableLarge; t <= kArchiveEditableSmall; ++t)
      if (name == ArchiveFileName(t)) type = t;
    if (type < 0) return JournalError::kBadArchive;
    const std::uint64_t offset = LoadLE64(data + at);
    const std::uint32_t length = LoadLE32(data + at + 8);
    at += 12;
    if (length > EditableConstants(type).entrySize) return JournalError::kTooLarge;
    if (!RangeFitsArchiveLayout(type, offset, length)) return JournalError::kOutsideLayout;
    if (body - at < length) return JournalError::kTruncated;
    out.push_back({type, offset, std::vector<std::uint8_t>(data + at, data + at + length)});
    at += length;
  }
  // Bytes after the last range were not written by this program.
  if (at != body) return JournalError::kTruncated;
  *ranges = std::move(out);
  return JournalError::kNone;
}

Recovery RecoverRegistration(const std::string& userFolder) {
  const platform::Services& sys = platform::Current();
  const std::string journalPath = JournalPath(userFolder);
  Recovery recovery;
  if (sys.attributes->GetAttributes(journalPath) == platform::kInvalidAttributes) return recovery;

  // The lock is held by a registration that is still running.
  std::unique_ptr<platform::File> journal = sys.files->Open(journalPath, platform::kModeRead | platform::kShareExclusive);
  if (!journal) {
    if (sys.attributes->GetAttributes(journalPath) == platform::kInvalidAttributes) return recovery;
    return {RecoveryResult::kBusy, journalPath, res::LoadString(res::IDS_JOURNAL_HELD)};
  }
  const std::int64_t length = journal->Length();
  std::vector<std::uint8_t> bytes;
  std::vector<JournalRange> ranges;
  JournalError error = JournalError::kTooLarge;
  if (length >= 0 && static_cast<std::uint64_t>(length) <= kMaxJournalBytes) {
    bytes.resize(static_cast<std::size_t>(length));
    error = journal->Read(bytes.data(), bytes.size()) == bytes.size()
                ? DecodeJournal(bytes.data(), bytes.size(), &ranges)
                : JournalError::kTruncated;
  }
  if (error != JournalError::kNone) {
    // The archives are touched only once the whole journal is on the disk:
    // a journal that is not whole means none of them was.
    if (!DeleteJournal(userFolder)) return {RecoveryResult::kFailed, journalPath, res::LoadString(res::IDS_JOURNAL_NOT_DELETED)};
    return {RecoveryResult::kDiscarded, journalPath, JournalErrorText(error)};
  }

  std::vector<HeldArchive> held;
  std::optional<Failure> failure;
  for (const JournalRange& r : ranges) {
    if (FindHeld(held, r.archiveType)) continue;
    held.push_back({});
    held.back().archiveType = r.archiveType;
    failure = OpenHeld(userFolder, &held.back());
    if (failure) break;
  }
  if (!failure) failure = WriteRanges(held, ranges);
  for (HeldArchive& h : held) h.file.reset();
  const bool readOnly = MakeReadOnlyAgain(held);
  if (failure) return {RecoveryResult::kFailed, failure->file, failure->reason};
  if (!DeleteJournal(userFolder)) return {RecoveryResult::kFailed, journalPath, res::LoadString(res::IDS_JOURNAL_NOT_DELETED)};
  if (!readOnly) return {RecoveryResult::kFailed, held.front().path, res::LoadString(res::IDS_JOURNAL_NOT_READ_ONLY)};
  return {RecoveryResult::kRolledBack, journalPath, {}};
}

RegistrationResult RegisterUserFaces(const kaocg::Installation& installation, const std::vector<int>& faceNumbers,
                                     const FaceCanvasSource& canvases) {
  if (faceNumbers.empty()) return Refused({installation.userFolder, res::LoadString(res::IDS_JOURNAL_NO_FACE)});
  if (faceNumbers.size() > kMaxFacesPerRegistration)
    return Refused({installation.userFolder, res::LoadString(res::IDS_JOURNAL_TOO_MANY_FACES)});
  std::vector<char> seen(kUserSlotCount, 0);
  for (const int face : faceNumbers) {
    if (face < kFirstUserFace || face > kLastRegistrableFace)
      return Refused({std::to_string(face), res::LoadString(res::IDS_JOURNAL_NOT_REGISTRABLE)});
    if (seen[static_cast<std::size_t>(face - kFirstUserFace)]++)
      return Refused({std::to_string(face), res::LoadString(res::IDS_JOURNAL_GIVEN_TWICE)});
  }
  const platform::Services& sys = platform::Current();
  const std::string& userFolder = installation.userFolder;
  const Recovery recovery = RecoverRegistration(userFolder);
  if (!recovery.Ok()) return Refused({recovery.file, recovery.reason});

  const bool expansion = kaocg::IsExpansion(installation.edition);
  std::vector<HeldArchive> held;
  std::vector<JournalRange> oldHeaders, newHeaders;
  std::vector<Place> places;
  std::vector<JournalRange> newBitmaps;
  std::optional<Failure> failure;
  for (int size = kFaceLarge; size >= kFaceSmall && !failure; --size) {
    held.push_back({});
    HeldArchive& h = held.back();
    h.archiveType = EditableArchiveOfSize(size);
    failure = OpenHeld(userFolder, &h);
    if (!failure) failure = StageHeader(h, expansion, &oldHeaders, &newHeaders);
    if (failure) break;
    // The used-slot bitmap with every face's bit set.
    const ArchiveConstants& c = EditableConstants(h.archiveType);
    std::vector<std::uint8_t> used(kUsedSlotBitmapBytes);
    if (!h.file->Seek(UsedSlotBitmapOffset(c)) || h.file->Read(used.data(), used.size()) != used.size()) {
      failure = Failure{h.path, res::LoadString(res::IDS_JOURNAL_BITMAP_UNREADABLE)};
      break;
    }
    const std::vector<std::uint8_t> oldUsed = used;
    for (const int face : faceNumbers) {
      const int slot = face - kFirstUserFace;
      used[static_cast<std::size_t>(slot / 8)] |= static_cast<std::uint8_t>(1u << (slot % 8));
      places.push_back({h.archiveType, ComputedEntryOffset(c, static_cast<std::uint32_t>(slot)), c.entrySize});
    }
    if (used != oldUsed) {
      places.push_back({h.archiveType, UsedSlotBitmapOffset(c), kUsedSlotBitmapBytes});
      newBitmaps.push_back({h.archiveType, UsedSlotBitmapOffset(c), std::move(used)});
    }
  }
  for (const JournalRange& r : oldHeaders) places.push_back({r.archiveType, r.offset, r.bytes.size()});

  // The journal and its name are on the disk before any archive changes.
  const std::string journalPath = JournalPath(userFolder);
  std::unique_ptr<platform::File> journal;
  if (!failure) {
    journal = sys.files->Open(journalPath,
                              platform::kModeReadWrite | platform::kModeCreate | platform::kShareExclusive);
    if (!journal) {
      failure = Failure{journalPath, res::LoadString(res::IDS_JOURNAL_NOT_CREATED)};
    } else {
      failure = WriteJournalOfPlaces(*journal, journalPath, held, places);
      if (!failure &&
          !platform::FlushTogether({[&journal] { return journal->Flush(); },
                                    [&sys, &userFolder] { return sys.files->FlushFolder(GrpFolder(userFolder)); }}))
        failure = Failure{journalPath, res::LoadString(res::IDS_FILE_CANNOT_BE_WRITTEN)};
      if (failure) {
        journal.reset();
        sys.files->DeleteFile(journalPath);
      }
    }
  }

  if (!failure && journal) {
    failure = WriteRanges(held, newHeaders);
    // Each face's entries, encoded one face at a time.
    std::vector<std::uint8_t> entry;
    for (std::size_t i = 0; i < faceNumbers.size() && !failure; ++i) {
      CDIB pictures[kFaceSizeCount];
      std::string reason;
      if (!canvases(i, pictures, &reason)) {
        failure = Failure{std::to_string(faceNumbers[i]), reason.empty() ? res::LoadString(res::IDS_JOURNAL_PICTURES_NOT_MADE) : reason};
        break;
      }
      const int slot = faceNumbers[i] - kFirstUserFace;
      for (int size = kFaceLarge; size >= kFaceSmall && !failure; --size) {
        HeldArchive* h = FindHeld(held, EditableArchiveOfSize(size));
        const ArchiveConstants& c = EditableConstants(h->archiveType);
        entry.assign(c.entrySize, 0);
        CKaoCGImageArchive archive(&pictures[size], UserSlotImageNumber(slot, size), h->archiveType, expansion);
        if (!CanvasFits(&pictures[size], size) || !archive.EncodeEntry(entry.data()))
          failure = Failure{h->path, res::LoadString(res::IDS_JOURNAL_NOT_ENCODED)};
        if (!failure && (!h->file->Seek(ComputedEntryOffset(c, static_cast<std::uint32_t>(slot))) ||
                         !h->file->Write(entry.data(), entry.size())))
          failure = Failure{h->path, res::LoadString(res::IDS_FILE_CANNOT_BE_WRITTEN)};
      }
    }
    if (!failure) failure = WriteRanges(held, newBitmaps);
    // Read-only again before the new faces count, so that a failure here
    // can still be undone.
    if (!failure && !MakeReadOnlyAgain(held)) failure = Failure{held.front().path, res::LoadString(res::IDS_JOURNAL_NOT_READ_ONLY)};
    // Deleting the journal's name lets go of its handle on Windows (the file
    // is open shared with nobody): should the deletion fail, the old bytes
    // must already be in memory. A pack's long journal is played back
    // through the handle instead, which a failure before this point has.
    std::vector<JournalRange> oldBytes;
    const bool oldInMemory = !failure && ReadOwnJournal(*journal, kMaxJournalBytesInMemory, &oldBytes);
    if (!failure && !DeleteJournal(userFolder)) failure = Failure{journalPath, res::LoadString(res::IDS_JOURNAL_NOT_DELETED)};
    if (failure) {
      // Whatever reached the archives goes back. When even that fails, the
      // journal stays and the next program puts the old bytes back.
      const bool back = oldInMemory ? !WriteRanges(held, oldBytes) : PlayBackOwnJournal(*journal, held);
      if (back) DeleteJournal(userFolder);
    }
  }
  // The lock goes with the journal's handle, after its name is gone.
  journal.reset();
  for (HeldArchive& h : held) h.file.reset();
  if (!MakeReadOnlyAgain(held) && !failure) failure = Failure{held.front().path, res::LoadString(res::IDS_JOURNAL_NOT_READ_ONLY)};
  if (failure) return Refused(*failure);
  RegistrationResult result;
  result.large = result.medium = result.small = true;
  return result;
}

RegistrationResult RegisterImportedFace(const kaocg::Installation& installation, int faceNumber, CDIB* large,
                                        CDIB* medium, CDIB* small) {
  CDIB* const given[kFaceSizeCount] = {small, medium, large};
  for (int size = kFaceLarge; size >= kFaceSmall; --size) {
    if (faceNumber >= kFirstUserFace && faceNumber <= kLastRegistrableFace && !CanvasFits(given[size], size)) {
      const std::optional<std::string> path = BuildArchivePath(EditableArchiveOfSize(size), installation.userFolder, {});
      return Refused({path.value_or(installation.userFolder), res::LoadString(res::IDS_JOURNAL_NOT_ENCODED)});
    }
  }
  return RegisterUserFaces(installation, {faceNumber},
                           [&given](std::size_t, CDIB (&pictures)[kFaceSizeCount], std::string*) {
                             for (int size = kFaceSmall; size <= kFaceLarge; ++size)
                               if (!pictures[size].Copy(*given[size])) return false;
                             return true;
                           });
}

}  // namespace kaocg_func
