#include "tools/kaocgtool/ToolEnvironment.h"

#include "app/startup/Environment.h"
#include "app/startup/GameLocation.h"
#include "platform/FileAttributes.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/WinePrefix.h"
#include "res/strings.h"

namespace kaocgtool {
namespace {

// The start-up message, with the registry store's own trouble when it is
// the cause, and why the Wine prefix gave nothing when one was read.
bool NotInstalled(const std::string& prefixWhy) {
  std::string message = res::LoadString(res::IDS_NOT_INSTALLED);
  const std::string why = platform::Current().registry->StoreError();
  if (!why.empty()) message += " (registry store: " + why + ")";
  if (!prefixWhy.empty()) message += " (Wine prefix: " + prefixWhy + ")";
  Fail(message);
  return false;
}

// --wine-prefix: the prefix for the rest of the process.
void UseWinePrefix(const std::string& folder) {
  static platform::WinePrefix prefix(folder);
  static platform::ScopedServices use(platform::Services{.winePrefix = &prefix});
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && !platform::IsSeparator(folder.back())) folder += '/';
  return folder;
}

}  // namespace

const char kEnvironmentOptions[] =
    "  --edition base|expansion  the edition (default: from the registry store)\n"
    "  --data-folder DIR         the game's grp folder (default: from the registry store)\n"
    "  --user-folder DIR         the editor's user folder (default: the documents\n"
    "                            folder + ZEVA/Velmora13/)\n"
    "  --wine-prefix DIR         the Wine prefix read when the registry store names\n"
    "                            no installation (default: $WINEPREFIX, else ~/.wine)\n";

bool SetUpEnvironment(Args& args, ToolEnvironment* env) {
  std::string edition, dataFolder, userFolder, winePrefix;
  Args rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* target = a == "--edition"       ? &edition
                          : a == "--data-folder" ? &dataFolder
                          : a == "--user-folder" ? &userFolder
                          : a == "--wine-prefix" ? &winePrefix
                                                 : nullptr;
    if (!target) {
      rest.push_back(a);
      continue;
    }
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      Fail(a + " needs a value");
      return false;
    }
    *target = args[++i];
  }
  args = rest;
  if (!winePrefix.empty()) UseWinePrefix(winePrefix);

  int asked = kaocg::kEditionNone;
  if (edition == "base") {
    asked = kaocg::kEditionBase;
  } else if (edition == "expansion") {
    asked = kaocg::kEditionExpansion;
  } else if (!edition.empty()) {
    Fail("--edition is base or expansion, not '" + edition + "'");
    return false;
  }
  // The registry store, else the Wine prefix, unless the options say all.
  const bool fromRegistry = asked == kaocg::kEditionNone || dataFolder.empty();
  kaocg::GameLocation game;
  std::string prefixWhy;
  if (fromRegistry && !kaocg::LocateGame(asked, &game, &prefixWhy)) return NotInstalled(prefixWhy);
  env->edition = asked != kaocg::kEditionNone ? asked : game.edition;
  env->dataFolder = !dataFolder.empty() ? WithSeparator(dataFolder) : game.installFolder + kaocg::kDataFolderSuffix;
  const std::string documents = fromRegistry ? game.documentsFolder : kaocg::GetPersonalFolder();
  env->userFolder = userFolder.empty() ? documents + kaocg::kUserFolderSuffix : WithSeparator(userFolder);
  if (platform::Current().attributes->GetAttributes(env->userFolder) ==
      platform::kInvalidAttributes)
    kaocg::CreateDirectoryPath(env->userFolder);
  return true;
}

}  // namespace kaocgtool
