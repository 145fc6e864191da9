/*
 * Provides the registry and file-system side of start-up through platform::Current(): global
 * mutexes, the game-running check, which edition is installed and its folder, the documents
 * folder, folder chains and 32-bit settings. Registry reads open or create their keys first. A
 * non-OK status is taken as "nothing" and gives 0, -1 or an empty string rather than an error. The
 * overloads taking an IRegistry run the same rules on another registry.
 */
#include "app/startup/Environment.h"

#include <cstring>

#include "app/startup/GameLocation.h"
#include "platform/File.h"
#include "platform/FileAttributes.h"
#include "platform/Path.h"
#include "platform/PersonalFolder.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "res/strings.h"

namespace kaocg {
namespace {

// 256 units including the NUL, so a full mutex name may take at most 255 UTF-16 units.
constexpr std::size_t kMutexNameBuffer = 256;    // wide characters, NUL included
constexpr std::size_t kInstallFolderBuffer = 260;  // wide characters
constexpr std::uint32_t kInstallInfoLimit = 260;   // bytes
constexpr std::size_t kMaxDirectoryPath = 260;

constexpr char kSoftwareKey[] = "software";
constexpr char kZevaKey[] = "software\\ZEVA";
constexpr char kBaseEditionKey[] = "software\\ZEVA\\Velmora13";
constexpr char kExpansionEditionKey[] = "software\\ZEVA\\Velmora13VT";
constexpr char kInstallSubKey[] = "\\Install";
constexpr char kInstallValue[] = "InstallInfo";

}  // namespace

platform::MutexHandle CreateGlobalMutex(std::string_view name) {
  const std::string full = std::string(kGlobalMutexPrefix) + std::string(name);
  // The name is counted in UTF-16 units, not UTF-8 bytes, against that buffer.
  if (platform::Utf16Length(full) + 1 > kMutexNameBuffer) return nullptr;
  return platform::Current().mutexes->Create(full);
}

bool CheckGameNotRunning(const std::function<void(int stringId)>& notify) {
  if (!GameRunning()) return true;
  // An empty notify still gives false, only without a message.
  if (notify) notify(res::IDS_GAME_RUNNING);
  return false;
}

int FindInstalledEdition() { return FindInstalledEdition(*platform::Current().registry); }

namespace {

// Whether the expansion's installer has been here: its key holds the
// installation value. The editor's own settings key lives under the
// expansion's key for both editions, so on a base-game installation that
// key exists as soon as a setting has been written.
bool ExpansionInstalledIn(platform::IRegistry& reg) {
  const std::string install = std::string(kExpansionEditionKey) + kInstallSubKey;
  if (!reg.OpenKey(install)) return false;
  // A one-character probe is enough: kMoreData means the value exists but is longer, and it counts
  // as present like kOk.
  char16_t probe[1] = {};
  std::uint32_t size = sizeof probe;
  const platform::RegStatus status = reg.QueryValue(install, kInstallValue, nullptr, probe, &size);
  return status == platform::RegStatus::kOk || status == platform::RegStatus::kMoreData;
}

}  // namespace

int FindInstalledEdition(platform::IRegistry& reg) {
  // When either parent key cannot be created, -1 is returned before any edition is looked at.
  if (!reg.CreateKey(kSoftwareKey) || !reg.CreateKey(kZevaKey)) return -1;
  int result = -1;
  // With the base key and a bare expansion key that holds only the settings key, the result stays
  // 0. With the expansion key alone it is 1.
  const bool base = reg.OpenKey(kBaseEditionKey);
  if (base) result = 0;
  // Beside the base game, the expansion's key alone may be only the
  // settings key's parent; without the base game it is the expansion's.
  if (reg.OpenKey(kExpansionEditionKey) && (!base || ExpansionInstalledIn(reg))) result = 1;
  return result;
}

std::string ReadInstallFolder(bool expansion) {
  return ReadInstallFolder(*platform::Current().registry, expansion);
}

std::string ReadInstallFolder(platform::IRegistry& reg, bool expansion) {
  const std::string edition = expansion ? kExpansionEditionKey : kBaseEditionKey;
  const std::string install = edition + kInstallSubKey;
  // The keys are created parent before child, and the first failure gives an empty folder.
  for (const std::string& key : {std::string(kSoftwareKey), std::string(kZevaKey), edition, install})
    if (!reg.CreateKey(key)) return {};
  // The value is read as UTF-16 text whatever its type, into a 260-byte
  // limit: at most 129 characters and the terminator.
  char16_t buffer[kInstallFolderBuffer] = {};
  // The byte limit is half the zero-filled buffer, so a terminator is always found after the data
  // read.
  std::uint32_t size = kInstallInfoLimit;
  if (reg.QueryValue(install, kInstallValue, nullptr, buffer, &size) != platform::RegStatus::kOk)
    return {};
  std::u16string_view text(buffer, kInstallFolderBuffer);
  // When find gives npos, min keeps the whole buffer.
  text = text.substr(0, std::min(text.find(u'\0'), text.size()));
  return platform::Utf16ToUtf8(text);
}

std::string InstallKey(bool expansion) {
  return std::string(expansion ? kExpansionEditionKey : kBaseEditionKey) + kInstallSubKey;
}

const char* InstallValueName() { return kInstallValue; }

std::string GetPersonalFolder() {
  std::string folder = platform::Current().personalFolder->GetPersonalFolder();
  // An empty folder stays empty rather than becoming a lone separator.
  if (!folder.empty() && !platform::IsSeparator(folder.back())) folder += '/';
  return folder;
}

bool CreateDirectoryPath(std::string_view path) {
  if (platform::Utf16Length(path) > kMaxDirectoryPath) return false;
  const platform::Services& sys = platform::Current();
  // Each prefix ending in a separator is created in turn from the root, skipping those whose
  // attributes can be read. For "a/b/c", only "a/" and "a/b/" are made.
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!platform::IsSeparator(path[i])) continue;
    const std::string_view prefix = path.substr(0, i + 1);
    if (sys.attributes->GetAttributes(prefix) != platform::kInvalidAttributes) continue;
    if (!sys.files->CreateDirectory(prefix)) return false;
  }
  return true;
}

std::uint32_t ReadSetting(std::string_view name) {
  platform::IRegistry& reg = *platform::Current().registry;
  if (!reg.OpenKey(kSettingsKey)) return 0;
  // Zero-filled, so bytes the query does not write read as 0.
  unsigned char bytes[4] = {};
  std::uint32_t size = sizeof bytes;
  if (reg.QueryValue(kSettingsKey, name, nullptr, bytes, &size) != platform::RegStatus::kOk)
    return 0;
  // The bytes are assembled little-endian, whatever the host's byte order: 38 FF FF FF gives
  // 0xFFFFFF38.
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

bool WriteSetting(std::string_view name, std::uint32_t value) {
  platform::IRegistry& reg = *platform::Current().registry;
  // OpenKey rather than CreateKey: while the settings key is missing, every write fails.
  if (!reg.OpenKey(kSettingsKey)) return false;
  // This is the same byte order that ReadSetting reassembles.
  const unsigned char bytes[4] = {static_cast<unsigned char>(value),
                                  static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value >> 16),
                                  static_cast<unsigned char>(value >> 24)};
  return reg.SetValue(kSettingsKey, name, platform::kRegDword, bytes, sizeof bytes);
}

}  // namespace kaocg
