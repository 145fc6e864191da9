// The registration journal reader on hostile files: it must never read out
// of bounds or allocate without limit, every range it accepts must lie
// inside the places a registration writes, and what it accepts must encode
// back to the same bytes.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "facedata/RegistrationJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<kaocg_func::JournalRange> ranges;
  if (kaocg_func::DecodeJournal(data, size, &ranges) != kaocg_func::JournalError::kNone) {
    if (!ranges.empty()) std::abort();
    return 0;
  }
  for (const kaocg_func::JournalRange& r : ranges)
    if (!kaocg_func::RangeFitsArchiveLayout(r.archiveType, r.offset, r.bytes.size())) std::abort();
  const std::vector<std::uint8_t> again = kaocg_func::EncodeJournal(ranges);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  return 0;
}
