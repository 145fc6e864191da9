// The platform services the process uses. The code reaches them through
// Current(); a test installs fakes for a while with ScopedServices.
#pragma once

namespace platform {

class IRegistry;
class IMutexes;
class IPersonalFolder;
class IFileAttributes;
class IPathResolver;
class IFiles;
class IWinePrefix;
class IPrefixDiscovery;

struct Services {
  IRegistry* registry = nullptr;
  IMutexes* mutexes = nullptr;
  IPersonalFolder* personalFolder = nullptr;
  IFileAttributes* attributes = nullptr;
  IPathResolver* paths = nullptr;
  IFiles* files = nullptr;
  IWinePrefix* winePrefix = nullptr;
  // The other prefixes the game may be in (Steam, Bottles); none on Windows.
  IPrefixDiscovery* prefixDiscovery = nullptr;
};

// The services in force: the backends of the system (created at first use)
// unless replaced.
const Services& Current();

// The backends of the system built for alone. POSIX: the registry store at
// DefaultRegistryPath(), lock-file mutexes, the XDG documents folder, the Wine
// prefix at DefaultWinePrefix() and the prefixes found from $HOME. Windows: the system's registry, mutexes,
// known folders and files; no Wine prefix.
const Services& SystemServices();

// Replaces the services in force until destroyed; a null member keeps the
// one in force before.
class ScopedServices {
 public:
  explicit ScopedServices(const Services& replacement);
  ~ScopedServices();
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services previous_;
};

}  // namespace platform
