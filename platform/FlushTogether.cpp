/*
 * Starts a thread for each flush after the first, runs the first flush and any flush whose thread
 * could not start on the caller's thread, then joins every thread; any false result clears the one
 * shared atomic flag.
 */
#include "platform/FlushTogether.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace platform {

bool FlushTogether(const std::vector<std::function<bool()>>& flushes) {
  std::atomic<bool> ok{true};
  std::vector<std::thread> threads;
  std::vector<const std::function<bool()>*> inline_;
  threads.reserve(flushes.size());
  for (std::size_t i = 1; i < flushes.size(); ++i) {
    const std::function<bool()>* flush = &flushes[i];
    try {
      threads.emplace_back([flush, &ok] {
        if (!(*flush)()) ok = false;
      });
    } catch (const std::system_error&) {
      inline_.push_back(flush);
    }
  }
  if (!flushes.empty() && !flushes.front()()) ok = false;
  for (const std::function<bool()>* flush : inline_)
    if (!(*flush)()) ok = false;
  // Joining before the return keeps the threads' reference to ok valid.
  for (std::thread& t : threads) t.join();
  return ok;
}

}  // namespace platform
