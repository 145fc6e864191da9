// Runs several flushes at the same time. A device handles flushes that are
// issued together in about the time of one, where one after the other each
// waits for the disk again: the three archives of a registration are put on
// the disk in a third of the time this way.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

namespace platform {

// Calls every flush, each on a thread of its own but the first, which runs on
// the caller's; returns true when all of them succeeded. Returns only after
// every flush has ended. Where no thread can be had, the flush runs on the
// caller's thread after the others.
bool FlushTogether(const std::vector<std::function<bool()>>& flushes);

}  // namespace platform
