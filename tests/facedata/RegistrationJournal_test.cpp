// The journal file as hostile input: every way a file can be cut short,
// damaged or made up is refused, and no range it names lies outside the
// places of an editable archive that a registration writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "facedata/ImageArchiveFormat.h"
#include "facedata/LinkArchive.h"
#include "facedata/RegistrationJournal.h"

namespace kaocg_func {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The constants of the editable large archive in the first set of kArchiveConstants; most ranges
// below are measured against them.
const ArchiveConstants& Large() { return kArchiveConstants[0][kArchiveEditableLarge]; }

// Four ranges over the three editable archives: 5000 bytes starting 3 bytes into large entry 7,
// one byte of the large bitmap, 8 bytes at offset 40 of the medium archive, and one whole small
// entry at slot 1099.
std::vector<JournalRange> ThreeArchives() {
  return {
      {kArchiveEditableLarge, ComputedEntryOffset(Large(), 7) + 3, Bytes(5000, 0x11)},
      {kArchiveEditableLarge, UsedSlotBitmapOffset(Large()), Bytes{0x7F}},
      {kArchiveEditableMedium, 40, Bytes(8, 0x22)},
      {kArchiveEditableSmall, ComputedEntryOffset(kArchiveConstants[0][kArchiveEditableSmall], 1099),
       Bytes(kFaceGeometry[kFaceSmall].entrySize, 0x33)},
  };
}

// Recomputes the trailing checksum, so that a made-up journal gets past it.
void Reseal(Bytes& b) {
  std::uint32_t c = 0xFFFFFFFFu;
  // Covers every byte except the last four, which hold the stored checksum, and works through each
  // byte one bit at a time from the low end.
  for (std::size_t i = 0; i + 4 < b.size(); ++i) {
    c ^= b[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  // Stored little-endian over the old checksum, so DecodeJournal only finds the damage that was
  // made on purpose.
  StoreLE32(b.data() + b.size() - 4, c ^ 0xFFFFFFFFu);
}

TEST(RegistrationJournal, RoundTripsItsRanges) {
  const std::vector<JournalRange> ranges = ThreeArchives();
  const Bytes file = EncodeJournal(ranges);
  std::vector<JournalRange> back;
  ASSERT_EQ(DecodeJournal(file.data(), file.size(), &back), JournalError::kNone);
  ASSERT_EQ(back.size(), ranges.size());
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_EQ(back[i].archiveType, ranges[i].archiveType);
    EXPECT_EQ(back[i].offset, ranges[i].offset);
    EXPECT_EQ(back[i].bytes, ranges[i].bytes);
  }
}

TEST(RegistrationJournal, RefusesEveryDamagedOrMadeUpFile) {
  const Bytes good = EncodeJournal(ThreeArchives());
  // The first range's name length sits at 12, its name at 13 (14 bytes),
  // its offset at 27 and its length at 35.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    JournalError expected;
  };
  // Together the cases fix the order of the checks: an empty file is reported as truncated before
  // any checksum is read, a changed magic is reported even without resealing, and a half-length
  // file fails on its checksum before any range is parsed.
  const Case cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }, JournalError::kTruncated},
      {"cut short", [](Bytes& b) { b.resize(b.size() / 2); }, JournalError::kBadChecksum},
      {"one byte flipped", [](Bytes& b) { b[200] ^= 1; }, JournalError::kBadChecksum},
      {"another magic", [](Bytes& b) { b[7] = '2'; }, JournalError::kBadMagic},
      {"too many ranges", [](Bytes& b) { StoreLE32(b.data() + 8, static_cast<std::uint32_t>(kMaxJournalRanges + 1)); Reseal(b); }, JournalError::kTooLarge},
      {"more ranges than bytes", [](Bytes& b) { StoreLE32(b.data() + 8, 5); Reseal(b); }, JournalError::kTruncated},
      {"fewer ranges than bytes", [](Bytes& b) { StoreLE32(b.data() + 8, 3); Reseal(b); }, JournalError::kTruncated},
      {"a shipped archive", [](Bytes& b) { b[13] = 'X'; Reseal(b); }, JournalError::kBadArchive},
      {"no name", [](Bytes& b) { b[12] = 0; Reseal(b); }, JournalError::kBadArchive},
      {"a long name", [](Bytes& b) { b[12] = 200; Reseal(b); }, JournalError::kBadArchive},
      {"the info table",
       [](Bytes& b) { StoreLE32(b.data() + 27, Large().infoTableOffset); StoreLE32(b.data() + 31, 0); Reseal(b); },
       JournalError::kOutsideLayout},
      {"an entry's gap",
       [](Bytes& b) {
         // Four bytes before entry 7 lie in the gap between two entries; the upper four bytes of
         // the offset are cleared so that the lower four alone give the place.
         StoreLE32(b.data() + 27, static_cast<std::uint32_t>(ComputedEntryOffset(Large(), 7) - 4));
         StoreLE32(b.data() + 31, 0);
         Reseal(b);
       },
       JournalError::kOutsideLayout},
      {"past the end", [](Bytes& b) { StoreLE32(b.data() + 31, 0xFFFFFFFFu); Reseal(b); }, JournalError::kOutsideLayout},
      {"longer than an entry", [](Bytes& b) { StoreLE32(b.data() + 35, 262201); Reseal(b); }, JournalError::kTooLarge},
      {"zero length", [](Bytes& b) { StoreLE32(b.data() + 35, 0); Reseal(b); }, JournalError::kOutsideLayout},
      {"longer than the file", [](Bytes& b) { StoreLE32(b.data() + 35, 200000); Reseal(b); }, JournalError::kTruncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    c.damage(b);
    // Starts with one element, so the check below shows that a failed decode also empties the
    // output.
    std::vector<JournalRange> ranges(1);
    EXPECT_EQ(DecodeJournal(b.data(), b.size(), &ranges), c.expected);
    EXPECT_TRUE(ranges.empty());
  }
  // A file one byte over kMaxJournalBytes is refused as too large, whatever its contents.
  Bytes huge(kMaxJournalBytes + 1);
  std::vector<JournalRange> ranges;
  EXPECT_EQ(DecodeJournal(huge.data(), huge.size(), &ranges), JournalError::kTooLarge);
}

// The cases accept just three kinds of place: the header before the info table, one entry's full
// extent, and the used-slot bitmap. They refuse gaps, zero lengths, offset plus length wrapping
// past 2^64, shipped archives and unknown types.
TEST(RegistrationJournal, RangesStayInsideTheHeaderAnEntryOrTheBitmap) {
  const ArchiveConstants& c = Large();
  const std::uint64_t entry = ComputedEntryOffset(c, 1099);
  const std::uint64_t bitmap = UsedSlotBitmapOffset(c);
  struct Case {
    int type;
    std::uint64_t offset, length;
    bool fits;
  };
  // The bitmap cases put its last byte at bitmap + 137: one byte there fits, two do not.
  const Case cases[] = {
      {kArchiveEditableLarge, 0, c.infoTableOffset, true},
      {kArchiveEditableLarge, 0, std::uint64_t{c.infoTableOffset} + 1, false},
      {kArchiveEditableLarge, c.infoTableOffset, 12, false},
      {kArchiveEditableLarge, c.firstEntryOffset, c.entrySize, true},
      {kArchiveEditableLarge, c.firstEntryOffset, std::uint64_t{c.entrySize} + 1, false},
      {kArchiveEditableLarge, entry, c.entrySize, true},
      {kArchiveEditableLarge, ComputedEntryOffset(c, 1098) + c.entrySize, 1, false},  // the gap
      {kArchiveEditableLarge, bitmap, kUsedSlotBitmapBytes, true},
      {kArchiveEditableLarge, bitmap + 137, 1, true},
      {kArchiveEditableLarge, bitmap + 137, 2, false},
      {kArchiveEditableLarge, 5, 0, false},
      {kArchiveEditableLarge, ~std::uint64_t{0}, 2, false},
      {kArchiveEditableSmall, ComputedEntryOffset(kArchiveConstants[0][kArchiveEditableSmall], 3), 16440, true},
      {kArchiveShippedLarge, 0, 4, false},
      {8, 0, 4, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.type << " " << k.offset << " " << k.length);
    EXPECT_EQ(RangeFitsArchiveLayout(k.type, k.offset, k.length), k.fits);
  }
}

}  // namespace
}  // namespace kaocg_func
