/*
 * Memoizes inner_.Resolve by exact path string: the first call asks inner_, and later calls return
 * the stored answer.
 */
#include "platform/Path.h"

namespace platform {

std::string RememberingPathResolver::Resolve(std::string_view path) {
  const std::string key(path);
  if (const auto it = known_.find(key); it != known_.end()) return it->second;
  std::string resolved = inner_.Resolve(path);
  known_.emplace(key, resolved);
  return resolved;
}

}  // namespace platform
