#include "app/startup/GameLocation.h"

#include <cstdint>

#include "app/startup/Environment.h"
#include "platform/FileAttributes.h"
#include "platform/ProcessScan.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/WinePrefix.h"

namespace kaocg {
namespace {

// "InstallInfo" holds at most 129 characters and the terminator.
constexpr std::uint32_t kInstallInfoLimit = 260;

// Another registry seen without changing it: creating a key only opens it.
class ReadOnlyRegistry final : public platform::IRegistry {
 public:
  explicit ReadOnlyRegistry(platform::IRegistry& inner) : inner_(inner) {}
  bool CreateKey(std::string_view key) override { return inner_.OpenKey(key); }
  bool OpenKey(std::string_view key) override { return inner_.OpenKey(key); }
  platform::RegStatus QueryValue(std::string_view key, std::string_view name, std::uint32_t* type, void* data,
                                 std::uint32_t* size) override {
    return inner_.QueryValue(key, name, type, data, size);
  }
  bool SetValue(std::string_view, std::string_view, std::uint32_t, const void*, std::uint32_t) override {
    return false;
  }
  std::string StoreError() const override { return inner_.StoreError(); }

 private:
  platform::IRegistry& inner_;
};

// The edition (the one asked for, else the installed one) and its folder,
// by the rule of start-up.
bool FromRegistry(platform::IRegistry& registry, int asked, int* edition, std::string* folder) {
  *edition = asked != kEditionNone ? asked : FindInstalledEdition(registry);
  if (*edition == kEditionNone) return false;
  *folder = ReadInstallFolder(registry, IsExpansion(*edition));
  return !folder->empty();
}

bool IsFolder(const std::string& path) {
  const std::uint32_t attributes = platform::Current().attributes->GetAttributes(path);
  return attributes != platform::kInvalidAttributes && (attributes & platform::kAttrDirectory);
}

// Why the prefix's registry named no installation folder, naming the file.
std::string WhyNoFolder(platform::WineRegistry& registry, int edition) {
  if (!registry.StoreError().empty()) return registry.StoreError();
  const std::string& file = registry.Path();
  if (edition == kEditionNone)
    return file + ": names no installation of either edition (no key " + InstallKey(false) + " or " +
           InstallKey(true) + ")";
  const std::string key = InstallKey(IsExpansion(edition));
  const std::string value = std::string("\"") + InstallValueName() + "\" of " + key;
  std::uint32_t size = 0;
  const platform::RegStatus status = registry.QueryValue(key, InstallValueName(), nullptr, nullptr, &size);
  std::string why;
  if (status == platform::RegStatus::kNotFound) why = file + ": no " + value;
  else if (status == platform::RegStatus::kMoreData && size > kInstallInfoLimit)
    why = file + ": " + value + " is longer than 129 characters";
  else why = file + ": " + value + " is empty";
  // Lines of that key that could not be read are the likely cause.
  if (const platform::WineRegistryKey* k = registry.FindKey(key))
    for (const std::string& line : k->unreadLines) why += "; " + line;
  return why;
}

// The game as the prefix in force names it; false with *why (empty when no
// prefix is in use).
bool FromPrefix(int asked, bool withDocuments, GameLocation* out, std::string* why) {
  platform::IWinePrefix* prefix = platform::Current().winePrefix;
  if (!prefix || prefix->Folder().empty()) return false;
  platform::WineRegistry& registry = prefix->UserRegistry();
  int edition = kEditionNone;
  std::string windowsFolder;
  if (!FromRegistry(registry, asked, &edition, &windowsFolder)) {
    *why = WhyNoFolder(registry, edition);
    return false;
  }
  const std::string& file = registry.Path();
  std::string folder, mapWhy;
  if (!prefix->MapWindowsPath(windowsFolder, &folder, &mapWhy)) {
    *why = file + ": the installation folder \"" + windowsFolder + "\" cannot be used: " + mapWhy;
    return false;
  }
  if (!IsFolder(folder)) {
    *why = file + ": the installation folder \"" + windowsFolder + "\" (" + folder + ") does not exist";
    return false;
  }
  if (folder.back() != '/') folder += '/';
  out->edition = edition;
  out->installFolder = folder;
  out->fromPrefix = true;
  std::string documentsWhy;
  if (withDocuments && !prefix->DocumentsFolder(&out->documentsFolder, &documentsWhy)) {
    *why = file + ": " + documentsWhy;
    return false;
  }
  return true;
}

}  // namespace

bool LocateGame(int edition, GameLocation* out, std::string* why) {
  *out = GameLocation();
  why->clear();
  platform::IRegistry& store = *platform::Current().registry;
  int stored = kEditionNone;
  std::string folder;
  if (FromRegistry(store, edition, &stored, &folder)) {
    out->edition = stored;
    out->installFolder = folder;
    out->documentsFolder = GetPersonalFolder();
    return true;
  }
  if (!FromPrefix(edition, true, out, why)) {
    *out = GameLocation();
    out->edition = stored;
    return false;
  }
  // The game's installer made the settings key in the prefix, which is
  // never written; our store stands in for it.
  if (!store.OpenKey(kSettingsKey) && platform::Current().winePrefix->UserRegistry().OpenKey(kSettingsKey))
    store.CreateKey(kSettingsKey);
  return true;
}

std::string PeekInstallFolder() {
  ReadOnlyRegistry store(*platform::Current().registry);
  int edition = kEditionNone;
  std::string folder;
  if (FromRegistry(store, kEditionNone, &edition, &folder)) return folder;
  GameLocation wine;
  std::string why;
  if (FromPrefix(kEditionNone, false, &wine, &why)) return wine.installFolder;
  return {};
}

bool GameProcessRunning() {
  const std::string folder = PeekInstallFolder();
  return !folder.empty() && platform::ProcessRunsFrom(folder, platform::Current().winePrefix);
}

bool GameRunning() {
  if (!CreateGlobalMutex(kGameMutexName)) return true;  // the handle, when made, is closed again at once
  return GameProcessRunning();
}

}  // namespace kaocg
