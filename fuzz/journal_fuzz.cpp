// The registration journal reader on hostile files: it must never read out
// of bounds or allocate without limit, every range it accepts must lie
// inside the places a registration writes, and what it accepts must encode
// back to the same bytes. Each input is tried as it is and with its last
// four bytes replaced by the right checksum, so that the ranges behind the
// checksum are explored too.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "facedata/RegistrationJournal.h"

namespace {

void Check(const std::uint8_t* data, std::size_t size) {
  std::vector<kaocg_func::JournalRange> ranges;
  if (kaocg_func::DecodeJournal(data, size, &ranges) != kaocg_func::JournalError::kNone) {
    if (!ranges.empty()) std::abort();
    return;
  }
  for (const kaocg_func::JournalRange& r : ranges)
    if (!kaocg_func::RangeFitsArchiveLayout(r.archiveType, r.offset, r.bytes.size())) std::abort();
  const std::vector<std::uint8_t> again = kaocg_func::EncodeJournal(ranges);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Check(data, size);
  if (size < 4 || size > kaocg_func::kMaxJournalBytes) return 0;
  std::vector<std::uint8_t> sealed(data, data + size);
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i + 4 < size; ++i) {
    c ^= sealed[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  c ^= 0xFFFFFFFFu;
  for (int k = 0; k < 4; ++k) sealed[size - 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(c >> (8 * k));
  Check(sealed.data(), sealed.size());
  return 0;
}
