/*
 * Maps a search step k to a list position, wrapping around the ends, and scans every position for
 * a name containing the text.
 */
#include "facedata/OfficerSearch.h"

namespace kaocg {

int SearchCandidate(int count, int current, int direction, int k) {
  if (count <= 0 || k < 1 || k > count) return -1;
  // A selection the list no longer holds counts as none.
  if (current < -1 || current >= count) current = -1;
  if (direction == kSearchUp) {
    const int t = current < 0 ? 0 : current;
    // With count=5 and current=2 going up, k=1 gives 1 and k=5 gives 2, so the selection is
    // visited last. With no selection, k=1 gives 4.
    return (count - k + t) % count;
  }
  const int s = current < 0 ? count - 1 : current;
  // With no selection, s is the last index, so k=1 gives 0.
  return (s + k) % count;
}

int FindOfficerPosition(int count, int current, int direction, std::u16string_view text,
                        const std::function<std::u16string_view(int position)>& nameAt) {
  if (text.empty() || count <= 0 || !nameAt) return -1;
  for (int k = 1; k <= count; ++k) {
    const int position = SearchCandidate(count, current, direction, k);
    if (nameAt(position).find(text) != std::u16string_view::npos) return position;
  }
  return -1;
}

}  // namespace kaocg
