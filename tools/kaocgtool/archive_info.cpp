// kaocgtool archive info: what a LINK face archive holds, and which of the
// editor's archives it is.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "facedata/ImageArchiveFormat.h"
#include "facedata/LinkArchive.h"
#include "tools/kaocgtool/Command.h"

namespace kaocgtool {
namespace {

using namespace kaocg_func;

// Indexed by archive type, so entry 3 is the role printed for type 3.
const char* const kArchiveRoles[kImageArchiveTypeCount] = {
    "shipped large faces",  "shipped medium faces",  "shipped small faces",
    "editable large faces", "editable medium faces", "editable small faces",
};

// archiveType must lie in [0, kImageArchiveTypeCount); here it comes only from a match.
std::string ArchiveDescription(int archiveType) {
  return std::string(ArchiveFileName(archiveType)) + " (" + kArchiveRoles[archiveType] + ")";
}

int ArchiveInfo(const Args& args) {
  // Exactly one argument, the archive's path.
  if (args.size() != 1) return UsageError("archive info: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"FILE"}));
  std::ifstream file(args[0], std::ios::binary);
  if (!file) return Fail(res::FormatString(res::IDS_TOOL_CANNOT_OPEN, {args[0]}));
  // The length comes from seeking to the end; a failed tellg gives a negative value, which is
  // caught below.
  file.seekg(0, std::ios::end);
  const std::streamoff length = file.tellg();
  file.seekg(0);
  if (length < 0) return Fail(res::FormatString(res::IDS_TOOL_CANNOT_READ, {args[0]}));

  // The header first, then exactly as much of the file as its index needs.
  std::vector<uint8_t> bytes(kLinkHeaderBytes);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the header leaves fewer bytes, and DecodeLinkHeader receives that actual
  // count.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  LinkHeader header{};
  LinkParseError e = DecodeLinkHeader(bytes.data(), bytes.size(), &header);
  if (e != LinkParseError::kNone) return Fail(res::FormatString(res::IDS_TOOL_FILE_REASON, {args[0], LinkParseErrorText(e)}));
  // The entry count is capped at kMaxLinkEntries, so a header claiming more entries cannot size
  // the buffer past that limit, and the product is formed in 64 bits.
  const uint64_t indexBytes = uint64_t{kLinkIndexRecordBytes} * std::min(header.entryCount, kMaxLinkEntries);
  bytes.resize(kLinkHeaderBytes + indexBytes);
  file.read(reinterpret_cast<char*>(bytes.data()) + kLinkHeaderBytes, static_cast<std::streamsize>(indexBytes));
  // A short file shrinks the buffer to what was actually read, and DecodeLinkIndex judges the
  // cut-off index from that size.
  bytes.resize(kLinkHeaderBytes + static_cast<std::size_t>(file.gcount()));
  std::vector<LinkIndexRecord> records;
  e = DecodeLinkIndex(bytes.data(), bytes.size(), &header, &records);

  // The header fields are printed before the index error is checked, so a damaged index still
  // shows its header.
  std::printf("file size          %lld\n", static_cast<long long>(length));
  std::printf("magic              LINK\n");
  std::printf("entry count        %u\n", header.entryCount);
  std::printf("constant           %u\n", header.constant32);
  std::printf("second count       %u\n", header.secondCount);
  std::printf("info table offset  %u\n", header.infoTableOffset);
  if (e != LinkParseError::kNone) return Fail(res::FormatString(res::IDS_TOOL_FILE_REASON, {args[0], LinkParseErrorText(e)}));

  uint32_t entrySize = 0;
  if (!records.empty()) {
    // Records are not assumed to be in offset order; the range comes from the smallest and largest
    // offset.
    const auto [lo, hi] = std::minmax_element(records.begin(), records.end(),
                                              [](const auto& a, const auto& b) { return a.offset < b.offset; });
    // The first record's size stands for all of them; the all_of check below reports when they
    // differ.
    entrySize = records[0].size;
    std::printf("entries            %zu\n", records.size());
    std::printf("entry offsets      %u to %u\n", lo->offset, hi->offset);
    std::printf("entry size         %u\n", entrySize);
    const bool allSame = std::all_of(records.begin(), records.end(), [&](const auto& r) { return r.size == entrySize; });
    if (!allSame) std::printf("                   (the index records do not all carry the same size)\n");
    const auto beyond = std::count_if(records.begin(), records.end(), [&](const auto& r) {
      // The sum is taken in 64 bits so that offset plus size cannot wrap; each entry ending beyond
      // the file's length is counted.
      return uint64_t{r.offset} + r.size > static_cast<uint64_t>(length);
    });
    if (beyond) std::printf("entries past end   %td\n", beyond);
  }

  // Matching uses the header and the first entry's size; an archive without records passes 0.
  const std::vector<ArchiveMatch> matches = MatchArchiveConstants(header, entrySize);
  if (matches.empty()) {
    std::printf("archive            none of the editor's archives\n");
    return 0;
  }
  // The first match gives the type and constants; when there is more than one match, the edition
  // prints as "both".
  const ArchiveMatch& m = matches[0];
  // These constants give the expected file length and, for an editable archive, where its
  // used-slot bitmap lies.
  const ArchiveConstants& c = *FindArchiveConstants(m.archiveType, m.expansion);
  std::printf("archive            type %d, %s\n", m.archiveType, ArchiveDescription(m.archiveType).c_str());
  std::printf("edition            %s\n", matches.size() > 1 ? "both" : m.expansion ? "expansion" : "base game");
  const uint64_t expected = ArchiveFileLength(c);
  std::printf("expected size      %llu%s\n", static_cast<unsigned long long>(expected),
              static_cast<uint64_t>(length) == expected ? "" : " (differs)");
  if (c.editable) {
    const uint64_t at = UsedSlotBitmapOffset(c);
    uint8_t used[kUsedSlotBitmapBytes] = {};
    // clear() resets the end-of-file state left by the earlier short reads, so that seekg and read
    // work again.
    file.clear();
    file.seekg(static_cast<std::streamoff>(at));
    file.read(reinterpret_cast<char*>(used), sizeof used);
    // Fewer bytes than the bitmap means the file ends before it.
    if (file.gcount() != static_cast<std::streamsize>(sizeof used)) {
      std::printf("used slots         unknown (the used-slot bitmap is missing)\n");
    } else {
      int count = 0;
      std::string list;
      for (uint32_t i = 0; i < kUserSlotCount; ++i) {
        // Slot i is bit i%8 of byte i/8, least significant bit first: slot 10 is bit 2 of byte 1.
        if (used[i / 8] & (1u << (i % 8))) {
          ++count;
          // Only the first 20 used slots are listed; with 25 in use, "25 (0 1 ... 19 ...)" is
          // printed.
          if (count <= 20) list += (list.empty() ? "" : " ") + std::to_string(i);
        }
      }
      // With no used slots just the count 0 is printed, without parentheses.
      std::printf("used slots         %d%s%s%s\n", count, count ? " (" : "", list.c_str(),
                  count > 20 ? " ...)" : count ? ")" : "");
    }
  }
  return 0;
}

}  // namespace

const Command kArchiveInfoCommand{"archive info", "the header, index and kind of a LINK face archive",
                                  "usage: kaocgtool archive info FILE\n"
                                  "\n"
                                  "Prints the LINK header fields, the entry count, the range of the entry\n"
                                  "offsets, which of the six face archives and which edition the header's\n"
                                  "constants match, and for an editable archive the number of used slots\n"
                                  "(with the first of them).\n",
                                  &ArchiveInfo};

}  // namespace kaocgtool
