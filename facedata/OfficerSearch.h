// Finding an officer in a list by part of the name, apart from any window:
// the search runs over the list positions from the current selection,
// upward or downward, wrapping around the ends.
#pragma once

#include <functional>
#include <string_view>

namespace kaocg {

enum SearchDirection : int {
  kSearchUp = 0,
  kSearchDown = 1,
};

// The k-th position (k = 1 ... count) that a search from `current` (-1:
// nothing selected) visits in a list of count items; -1 for any other k.
// The selected item comes last, so a search finds it again only when
// nothing else matches.
int SearchCandidate(int count, int current, int direction, int k);

// The first visited position whose name contains text as a contiguous run of
// UTF-16 code units (no folding, no trimming), or -1 when none does or text
// is empty. nameAt(position) is the officer's name, empty for an item
// without a valid officer. A direction other than up searches downward.
int FindOfficerPosition(int count, int current, int direction, std::u16string_view text,
                        const std::function<std::u16string_view(int position)>& nameAt);

}  // namespace kaocg
