/*
 * Builds the POSIX platform services once, as function-local statics made on the first call, and
 * returns one shared Services table holding pointers to them.
 */
#include "platform/Services.h"

#include "platform/File.h"
#include "platform/FileAttributes.h"
#include "platform/Mutex.h"
#include "platform/Path.h"
#include "platform/PersonalFolder.h"
#include "platform/Registry.h"
#include "platform/WinePrefix.h"
#include "platform/WinePrefixes.h"

namespace platform {

const Services& SystemServices() {
  static PosixPathResolver paths;
  static FileRegistry registry(DefaultRegistryPath());
  static LockFileMutexes mutexes;
  static XdgPersonalFolder personal;
  static PosixFileAttributes attributes;
  static PosixFiles files;
  static WinePrefix wine(DefaultWinePrefix());
  static HomePrefixDiscovery discovery;
  // Function-local statics live until the program exits, so the table's pointers stay valid after
  // return.
  static const Services services{&registry, &mutexes, &personal, &attributes, &paths, &files, &wine, &discovery};
  return services;
}

}  // namespace platform
