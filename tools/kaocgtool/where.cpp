// kaocgtool where: every installation of the game the editor would find,
// with the prefix and the rule that found it, and the one it uses.
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup/GameLocation.h"
#include "tools/kaocgtool/Command.h"
#include "tools/kaocgtool/ToolEnvironment.h"

namespace kaocgtool {
namespace {

// Works on a copy, so options can be taken out of it without touching the caller's list. Options
// are read first, then anything left over is refused, then the search runs and prints one line per
// installation. The return value is the exit status.
int Where(const Args& given) {
  Args args = given;
  EnvironmentOptions options;
  // Whatever TakeEnvironmentOptions does not take stays in args and is refused just below as an
  // unexpected argument.
  if (int status = TakeEnvironmentOptions(args, &options); status != kExitOk) return status;
  if (!args.empty()) return UsageError("where: " + res::FormatString(res::IDS_TOOL_UNEXPECTED_ARGUMENT, {args[0]}));
  // where reports only what the search finds, so folder options are a usage error rather than
  // being ignored.
  if (!options.dataFolder.empty() || !options.userFolder.empty())
    return UsageError("where: " + res::FormatString(res::IDS_TOOL_WHERE_OPTIONS));
  // Set before the search so that FindInstallations asks this prefix.
  if (!options.winePrefix.empty()) kaocg::UseWinePrefix(options.winePrefix);
  std::string why;
  const std::vector<kaocg::GameLocation> found = kaocg::FindInstallations(options.edition, &why);
  // The search fills why when it finds nothing, and that reason is what NotInstalled is given.
  if (found.empty()) return NotInstalled(why);
  std::printf("used\tedition\tinstallation\tprefix\trule\n");
  // The first entry is the one used: with two found, the first line starts with * and the second
  // with -. An empty prefix prints as - to keep every column filled.
  for (std::size_t i = 0; i < found.size(); ++i) {
    const kaocg::GameLocation& g = found[i];
    std::printf("%s\t%s\t%s\t%s\t%s\n", i == 0 ? "*" : "-", kaocg::IsExpansion(g.edition) ? "expansion" : "base",
                g.installFolder.c_str(), g.prefixFolder.empty() ? "-" : g.prefixFolder.c_str(), g.rule.c_str());
  }
  return kExitOk;
}

}  // namespace

// Name, one-line summary, help text and handler of the where command.
const Command kWhereCommand{
    "where", "list every installation of the game found, and the one used",
    "usage: kaocgtool where [--edition base|expansion] [--wine-prefix DIR]\n\n"
    "Prints a header line and one tab-separated line per installation, in the\n"
    "order the editor prefers them: used (* for the one used), edition, the\n"
    "installation folder, the Wine prefix (- for our registry store) and the\n"
    "rule that found it. The order: our registry store, $WINEPREFIX, ~/.wine,\n"
    "Steam's libraries (Proton's prefixes, then the game folders that hold the\n"
    "game's face archives), Bottles; within each the expansion first.\n"
    "--wine-prefix DIR asks only that prefix after our registry store;\n"
    "--edition looks for that edition only.\n",
    &Where};

}  // namespace kaocgtool
