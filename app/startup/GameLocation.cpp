#include "app/startup/GameLocation.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "app/startup/Environment.h"
#include "facedata/KaoCGArchive.h"
#include "facedata/LinkArchive.h"
#include "platform/File.h"
#include "platform/FileAttributes.h"
#include "platform/Path.h"
#include "platform/ProcessScan.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/WinePrefix.h"
#include "platform/WinePrefixes.h"
#include "res/Format.h"
#include "res/strings.h"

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
    return res::FormatString(res::IDS_PREFIX_NO_INSTALLATION, {file, InstallKey(false), InstallKey(true)});
  const std::string key = InstallKey(IsExpansion(edition));
  const std::string value = res::FormatString(res::IDS_PREFIX_VALUE_OF_KEY, {InstallValueName(), key});
  std::uint32_t size = 0;
  const platform::RegStatus status = registry.QueryValue(key, InstallValueName(), nullptr, nullptr, &size);
  std::string why;
  if (status == platform::RegStatus::kNotFound) why = res::FormatString(res::IDS_PREFIX_NO_VALUE, {file, value});
  else if (status == platform::RegStatus::kMoreData && size > kInstallInfoLimit)
    why = res::FormatString(res::IDS_PREFIX_VALUE_TOO_LONG, {file, value, kInstallInfoLimit / 2 - 1});
  else why = res::FormatString(res::IDS_PREFIX_VALUE_EMPTY, {file, value});
  // Lines of that key that could not be read are the likely cause.
  if (const platform::WineRegistryKey* k = registry.FindKey(key))
    for (const std::string& line : k->unreadLines) why += res::FormatString(res::IDS_PREFIX_UNREAD_LINE, {line});
  return why;
}

constexpr std::size_t kReasonsShown = 8;

// What the search collects: the installations in order, each folder once,
// and the reasons prefixes gave nothing.
struct Search {
  int asked = kEditionNone;
  bool withDocuments = true;
  bool firstOnly = false;
  std::vector<GameLocation> found;
  std::vector<std::string> seen;  // resolved installation folders
  std::string why;
  std::size_t reasons = 0;

  bool Done() const { return firstOnly && !found.empty(); }
  // A home with many Steam games has as many prefixes: the message names
  // the first few and counts the rest.
  void Because(const std::string& line) {
    if (line.empty()) return;
    if (++reasons > kReasonsShown) return;
    if (!why.empty()) why += '\n';
    why += line;
  }
  void CountTheRest() {
    if (reasons > kReasonsShown) why += "\n" + res::FormatString(res::IDS_PREFIX_MORE_GAVE_NOTHING, {reasons - kReasonsShown});
  }
  void Add(GameLocation location) {
    const std::string key = platform::CanonicalPath(location.installFolder);
    for (const std::string& s : seen)
      if (s == key) return;
    seen.push_back(key);
    found.push_back(std::move(location));
  }
};

// The installation of the prefix at folder, with its documents folder.
bool InPrefix(platform::IWinePrefix& prefix, const std::string& windowsFolder, int edition, const std::string& rule,
              Search& search, GameLocation* out, std::string* why) {
  const std::string& file = prefix.UserRegistry().Path();
  std::string folder, mapWhy;
  if (!prefix.MapWindowsPath(windowsFolder, &folder, &mapWhy)) {
    *why = res::FormatString(res::IDS_PREFIX_FOLDER_UNUSABLE, {file, windowsFolder, mapWhy});
    return false;
  }
  if (!IsFolder(folder)) {
    *why = res::FormatString(res::IDS_PREFIX_FOLDER_MISSING, {file, windowsFolder, folder});
    return false;
  }
  if (folder.back() != '/') folder += '/';
  *out = GameLocation();
  out->edition = edition;
  out->installFolder = folder;
  out->fromPrefix = true;
  out->prefixFolder = prefix.Folder();
  out->rule = rule;
  std::string documentsWhy;
  if (search.withDocuments && !prefix.DocumentsFolder(&out->documentsFolder, &documentsWhy)) {
    *why = file + ": " + documentsWhy;
    return false;
  }
  return true;
}

// The installations a prefix's registry names: the edition asked for, else
// the expansion, then the base game.
void AskPrefix(platform::IWinePrefix& prefix, const std::string& rule, Search& search) {
  if (prefix.Folder().empty()) return;
  platform::WineRegistry& registry = prefix.UserRegistry();
  const int editions[2] = {kEditionExpansion, kEditionBase};
  bool any = false;
  std::string firstWhy;
  for (int edition : editions) {
    if (search.asked != kEditionNone && search.asked != edition) continue;
    const std::string windowsFolder = ReadInstallFolder(registry, IsExpansion(edition));
    if (windowsFolder.empty()) continue;
    GameLocation location;
    std::string why;
    if (InPrefix(prefix, windowsFolder, edition, rule, search, &location, &why)) {
      any = true;
      search.Add(std::move(location));
      if (search.Done()) return;
    } else if (firstWhy.empty()) {
      firstWhy = why;
    }
  }
  if (any) return;
  if (firstWhy.empty()) {
    const int edition = search.asked != kEditionNone ? search.asked : FindInstalledEdition(registry);
    firstWhy = WhyNoFolder(registry, edition);
  }
  search.Because(firstWhy);
}

// The edition whose three shipped face archives a game folder holds, told
// by their headers; kEditionNone when it holds no such set.
int ArchiveEdition(const std::string& gameFolder) {
  platform::IPathResolver& paths = *platform::Current().paths;
  for (bool expansion : {true, false}) {
    bool all = true;
    for (int type = kaocg_func::kArchiveKaoL; all && type <= kaocg_func::kArchiveKaoS; ++type) {
      const std::string path =
          paths.Resolve(gameFolder + "/" + kDataFolderSuffix + kaocg_func::ArchiveFileName(type));
      std::unique_ptr<platform::File> file = platform::Current().files->Open(path, platform::kModeRead);
      std::uint8_t bytes[kaocg_func::kLinkHeaderBytes];
      kaocg_func::LinkHeader header{};
      all = file && file->Read(bytes, sizeof bytes) == sizeof bytes &&
            kaocg_func::DecodeLinkHeader(bytes, sizeof bytes, &header) == kaocg_func::LinkParseError::kNone;
      if (!all) break;
      const kaocg_func::LinkHeader wanted =
          kaocg_func::MakeLinkHeader(*kaocg_func::FindArchiveConstants(type, expansion));
      all = header.entryCount == wanted.entryCount && header.constant32 == wanted.constant32 &&
            header.secondCount == wanted.secondCount && header.infoTableOffset == wanted.infoTableOffset;
    }
    if (all) return expansion ? kEditionExpansion : kEditionBase;
  }
  return kEditionNone;
}

// A Steam game folder told by its archives, with its Proton prefix's
// documents folder.
void AskGameFolder(const platform::PrefixCandidate& candidate, Search& search) {
  const int edition = ArchiveEdition(candidate.gameFolder);
  if (edition == kEditionNone || (search.asked != kEditionNone && search.asked != edition)) return;
  platform::WinePrefix prefix(candidate.prefix);
  GameLocation location;
  location.edition = edition;
  location.installFolder = candidate.gameFolder + "/";
  location.fromPrefix = true;
  location.prefixFolder = prefix.Folder();
  location.rule = candidate.rule;
  std::string why;
  if (search.withDocuments && !prefix.DocumentsFolder(&location.documentsFolder, &why)) {
    search.Because(candidate.rule + ": " + why);
    return;
  }
  search.Add(std::move(location));
}

std::string& ChosenPrefix() {
  static std::string chosen;
  return chosen;
}

void SearchPrefixes(Search& search) {
  const platform::Services& sys = platform::Current();
  std::vector<std::string> asked;
  const std::string chosen = ChosenPrefix().empty() ? std::string() : platform::CanonicalPath(ChosenPrefix());
  if (sys.winePrefix && !sys.winePrefix->Folder().empty()) {
    asked.push_back(platform::CanonicalPath(sys.winePrefix->Folder()));
    if (chosen.empty() || asked.back() == chosen)
      AskPrefix(*sys.winePrefix, chosen.empty() ? platform::DefaultWinePrefixRule() : kRuleChosenPrefix, search);
  }
  if (search.Done() || !sys.prefixDiscovery) return;
  // A Steam game folder's prefix is the one Steam gave that game, whatever
  // else found it: the folder is still asked by its archives.
  std::vector<platform::PrefixCandidate> candidates = sys.prefixDiscovery->Candidates();
  // Within each rule the expansion comes first: the rules are asked in
  // turn, each one whole (also when only the first installation is
  // wanted), and each one's finds are ordered apart from the others'.
  std::size_t i = 0;
  while (i < candidates.size() && !search.Done()) {
    const std::string group = candidates[i].rule.substr(0, candidates[i].rule.find(':'));
    const std::size_t groupStart = search.found.size();
    for (; i < candidates.size() && candidates[i].rule.substr(0, candidates[i].rule.find(':')) == group; ++i) {
      const platform::PrefixCandidate& c = candidates[i];
      const std::string prefix = platform::CanonicalPath(c.prefix);
      if (!chosen.empty() && prefix != chosen) continue;
      if (!c.gameFolder.empty()) {
        AskGameFolder(c, search);
      } else if (std::find(asked.begin(), asked.end(), prefix) == asked.end()) {
        asked.push_back(prefix);
        platform::WinePrefix wine(c.prefix);
        AskPrefix(wine, c.rule, search);
      }
    }
    std::stable_partition(search.found.begin() + static_cast<std::ptrdiff_t>(groupStart), search.found.end(),
                          [](const GameLocation& l) { return IsExpansion(l.edition); });
  }
}

Search Find(int edition, bool withDocuments, bool firstOnly, platform::IRegistry& store) {
  Search search;
  search.asked = edition;
  search.withDocuments = withDocuments;
  search.firstOnly = firstOnly;
  int stored = kEditionNone;
  std::string folder;
  if (FromRegistry(store, edition, &stored, &folder)) {
    GameLocation location;
    location.edition = stored;
    location.installFolder = folder;
    if (withDocuments) location.documentsFolder = GetPersonalFolder();
    location.rule = kRuleRegistryStore;
    search.Add(std::move(location));
    if (search.Done()) return search;
  }
  SearchPrefixes(search);
  search.CountTheRest();
  return search;
}

}  // namespace

std::vector<GameLocation> FindInstallations(int edition, std::string* why) {
  Search search = Find(edition, true, false, *platform::Current().registry);
  if (why) *why = search.why;
  return std::move(search.found);
}

bool LocateGame(int edition, GameLocation* out, std::string* why, std::size_t* found) {
  *out = GameLocation();
  why->clear();
  platform::IRegistry& store = *platform::Current().registry;
  Search search = Find(edition, true, false, store);
  if (found) *found = search.found.size();
  if (search.found.empty()) {
    *why = search.why;
    // What our store said, for the caller's message.
    int stored = kEditionNone;
    std::string folder;
    FromRegistry(store, edition, &stored, &folder);
    out->edition = stored;
    return false;
  }
  *out = search.found.front();
  if (!out->fromPrefix) return true;
  // The game's installer made the settings key in the prefix, which is
  // never written; our store stands in for it.
  platform::IWinePrefix* inForce = platform::Current().winePrefix;
  platform::WinePrefix other(inForce && inForce->Folder() == out->prefixFolder ? std::string() : out->prefixFolder);
  platform::IWinePrefix& prefix = inForce && inForce->Folder() == out->prefixFolder ? *inForce : other;
  if (!store.OpenKey(kSettingsKey) && prefix.UserRegistry().OpenKey(kSettingsKey)) store.CreateKey(kSettingsKey);
  return true;
}

void ChooseWinePrefix(std::string folder) { ChosenPrefix() = std::move(folder); }

void UseWinePrefix(const std::string& folder) {
  static platform::WinePrefix prefix(folder);
  static platform::ScopedServices use(platform::Services{.winePrefix = &prefix});
  ChooseWinePrefix(folder);
}

GameLocation PeekInstallation() {
  ReadOnlyRegistry store(*platform::Current().registry);
  Search search = Find(kEditionNone, false, true, store);
  return search.found.empty() ? GameLocation() : search.found.front();
}

std::string PeekInstallFolder() { return PeekInstallation().installFolder; }

bool GameProcessRunning() {
  const GameLocation game = PeekInstallation();
  if (game.installFolder.empty()) return false;
  platform::IWinePrefix* inForce = platform::Current().winePrefix;
  if (!game.fromPrefix || (inForce && inForce->Folder() == game.prefixFolder))
    return platform::ProcessRunsFrom(game.installFolder, inForce);
  platform::WinePrefix prefix(game.prefixFolder);
  return platform::ProcessRunsFrom(game.installFolder, &prefix);
}

bool GameRunning() {
  if (!CreateGlobalMutex(kGameMutexName)) return true;  // the handle, when made, is closed again at once
  return GameProcessRunning();
}

}  // namespace kaocg
