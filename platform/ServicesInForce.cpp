/*
 * Keeps one process-wide set of services, built from SystemServices() at first use; Current()
 * reads it, and ScopedServices overwrites its non-null members for a while.
 */
#include "platform/Services.h"

namespace platform {
namespace {

Services& InForce() {
  static Services services = SystemServices();
  return services;
}

}  // namespace

const Services& Current() { return InForce(); }

ScopedServices::ScopedServices(const Services& replacement) : previous_(InForce()) {
  Services& s = InForce();
  if (replacement.registry) s.registry = replacement.registry;
  if (replacement.mutexes) s.mutexes = replacement.mutexes;
  if (replacement.personalFolder) s.personalFolder = replacement.personalFolder;
  if (replacement.attributes) s.attributes = replacement.attributes;
  if (replacement.paths) s.paths = replacement.paths;
  if (replacement.files) s.files = replacement.files;
  if (replacement.winePrefix) s.winePrefix = replacement.winePrefix;
  if (replacement.prefixDiscovery) s.prefixDiscovery = replacement.prefixDiscovery;
}

// Restores the whole set copied at construction, so nested scopes must end in reverse order;
// otherwise the last to end brings back fakes of a scope already gone.
ScopedServices::~ScopedServices() { InForce() = previous_; }

}  // namespace platform
