/*
 * Parses the environment options out of the argument list and resolves them into the installation
 * the commands work on. TakeEnvironmentOptions runs first, removing its options from args and
 * filling EnvironmentOptions; LocateEnvironment then applies any Wine prefix, asks the registry
 * store or prefix through LocateGame when the edition or data folder is missing, and fills in the
 * edition, data folder and user folder. NotInstalled builds the failure message when the game
 * cannot be found.
 */
#include "tools/kaocgtool/ToolEnvironment.h"

#include "app/startup/Environment.h"
#include "app/startup/GameLocation.h"
#include "platform/FileAttributes.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "res/Format.h"
#include "res/strings.h"

namespace kaocgtool {
namespace {

std::string WithSeparator(std::string folder) {
  // An empty folder stays empty; otherwise a '/' is appended unless the last character is already
  // a separator, so "/data/grp" becomes "/data/grp/" and "/data/grp/" is unchanged.
  if (!folder.empty() && !platform::IsSeparator(folder.back())) folder += '/';
  return folder;
}

}  // namespace

int NotInstalled(const std::string& prefixWhy) {
  std::string message = res::LoadString(res::IDS_NOT_INSTALLED);
  // Only a non-empty StoreError adds the store note.
  const std::string why = platform::Current().registry->StoreError();
  if (!why.empty()) message += res::FormatString(res::IDS_TOOL_REGISTRY_STORE_NOTE, {why});
  // One reason per prefix asked, on one line.
  std::string reasons = prefixWhy;
  // prefixWhy holds one line per prefix; "a\nb" becomes "a;b".
  for (char& c : reasons)
    if (c == '\n') c = ';';
  if (!reasons.empty()) message += res::FormatString(res::IDS_TOOL_WINE_PREFIX_NOTE, {reasons});
  return Fail(message);
}

const char kEnvironmentOptions[] =
    "  --edition base|expansion  the edition (default: from the registry store)\n"
    "  --data-folder DIR         the game's grp folder (default: from the registry store)\n"
    "  --user-folder DIR         the editor's user folder (default: the documents\n"
    "                            folder + ZEVA/Velmora13/)\n"
    "  --wine-prefix DIR         the only Wine prefix read when the registry store\n"
    "                            names no installation (default: $WINEPREFIX,\n"
    "                            ~/.wine, Steam's and Bottles' prefixes; see where)\n";

int TakeEnvironmentOptions(Args& args, EnvironmentOptions* options) {
  std::string edition;
  Args rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Every option matched here takes a value; target points at the string that receives it, and
    // the edition goes into a local so it can be checked after the loop.
    std::string* target = a == "--edition"       ? &edition
                          : a == "--data-folder" ? &options->dataFolder
                          : a == "--user-folder" ? &options->userFolder
                          : a == "--wine-prefix" ? &options->winePrefix
                                                 : nullptr;
    if (!target) {
      rest.push_back(a);
      continue;
    }
    // A missing or empty next argument is a usage error, e.g. "--edition" as the last argument;
    // any other value is taken as given, even one starting with "--".
    if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError(res::FormatString(res::IDS_TOOL_NEEDS_VALUE, {a}));
    *target = args[++i];
  }
  // args keeps only the unmatched arguments, in their original order.
  args = rest;
  if (edition == "base") {
    options->edition = kaocg::kEditionBase;
  } else if (edition == "expansion") {
    options->edition = kaocg::kEditionExpansion;
  } else if (!edition.empty()) {
    return UsageError(res::FormatString(res::IDS_TOOL_BAD_EDITION, {edition}));
  }
  return kExitOk;
}

int LocateEnvironment(const EnvironmentOptions& options, ToolEnvironment* env) {
  // The prefix is applied before LocateGame so that the lookup below reads it.
  if (!options.winePrefix.empty()) kaocg::UseWinePrefix(options.winePrefix);
  // The registry store, else the Wine prefix, unless the options say all.
  const bool fromRegistry = options.edition == kaocg::kEditionNone || options.dataFolder.empty();
  kaocg::GameLocation game;
  std::string prefixWhy;
  if (fromRegistry && !kaocg::LocateGame(options.edition, &game, &prefixWhy)) return NotInstalled(prefixWhy);
  // An edition given in the options takes precedence over the one found.
  env->edition = options.edition != kaocg::kEditionNone ? options.edition : game.edition;
  env->dataFolder = !options.dataFolder.empty() ? WithSeparator(options.dataFolder)
                                                : game.installFolder + kaocg::kDataFolderSuffix;
  // Without the lookup there is no game location, so the documents folder comes from
  // GetPersonalFolder.
  const std::string documents = fromRegistry ? game.documentsFolder : kaocg::GetPersonalFolder();
  env->userFolder = options.userFolder.empty() ? documents + kaocg::kUserFolderSuffix
                                               : WithSeparator(options.userFolder);
  // The user folder is created only when GetAttributes reports invalid attributes for it.
  if (platform::Current().attributes->GetAttributes(env->userFolder) ==
      platform::kInvalidAttributes)
    kaocg::CreateDirectoryPath(env->userFolder);
  return kExitOk;
}

}  // namespace kaocgtool
