/*
 * Keeps one process-wide Services table, copied from the POSIX defaults, which Current returns.
 * ScopedServices replaces the table's non-null members for its lifetime and restores the whole
 * previous table when it is destroyed.
 */
#include "platform/Services.h"

#include "platform/File.h"
#include "platform/FileAttributes.h"
#include "platform/Mutex.h"
#include "platform/Path.h"
#include "platform/PersonalFolder.h"
#include "platform/Registry.h"
#include "platform/WinePrefix.h"

namespace platform {
namespace {

Services& InForce() {
  // A function-local static, built from the defaults on first use.
  static Services services = PosixServices();
  return services;
}

}  // namespace

const Services& PosixServices() {
  // Function-local statics live until the process exits, so the table can hold their addresses.
  static PosixPathResolver paths;
  static FileRegistry registry(DefaultRegistryPath());
  static LockFileMutexes mutexes;
  static XdgPersonalFolder personal;
  static PosixFileAttributes attributes;
  static PosixFiles files;
  static WinePrefix wine(DefaultWinePrefix());
  static const Services services{&registry, &mutexes, &personal, &attributes, &paths, &files, &wine};
  return services;
}

const Services& Current() { return InForce(); }

// previous_ copies the whole table before any member is replaced. A null member in the replacement
// leaves the one in force.
ScopedServices::ScopedServices(const Services& replacement) : previous_(InForce()) {
  Services& s = InForce();
  if (replacement.registry) s.registry = replacement.registry;
  if (replacement.mutexes) s.mutexes = replacement.mutexes;
  if (replacement.personalFolder) s.personalFolder = replacement.personalFolder;
  if (replacement.attributes) s.attributes = replacement.attributes;
  if (replacement.paths) s.paths = replacement.paths;
  if (replacement.files) s.files = replacement.files;
  if (replacement.winePrefix) s.winePrefix = replacement.winePrefix;
}

// Restores the copy in full, so nested scopes must end in reverse order; ending one early would
// bring back a stale table.
ScopedServices::~ScopedServices() { InForce() = previous_; }

}  // namespace platform
