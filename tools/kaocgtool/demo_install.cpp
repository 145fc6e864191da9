// kaocgtool demo-install: a complete installation to run the editor and the
// tool on, without the game.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/kaocgtool/Command.h"
#include "tools/kaocgtool/DemoInstall.h"

namespace kaocgtool {
namespace {

// Parses the arguments in one pass: an option with a value takes the next argument, the first bare
// word becomes DIR, and a second bare word is a usage error. It then builds the installation,
// times it, writes a summary to standard error unless --quiet is given, and writes the environment
// line to standard output.
int DemoInstall(const Args& args) {
  DemoInstallOptions options;
  bool quiet = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The missing-value check runs before the branches that use args[++i], so those never index
    // past the end. For example, "DIR --edition" stops here instead of reading args[2].
    if ((a == "--edition" || a == "--shipped-faces") && i + 1 >= args.size()) {
      return UsageError("demo-install: " + res::FormatString(res::IDS_TOOL_NEEDS_VALUE, {a}));
    } else if (a == "--edition") {
      const std::string& e = args[++i];
      // "base" maps to edition 0 and "expansion" to 1; any other word is refused. Without
      // --edition, the edition keeps the value DemoInstallOptions starts with.
      if (e == "base") options.edition = 0;
      else if (e == "expansion") options.edition = 1;
      else return UsageError("demo-install: " + res::FormatString(res::IDS_TOOL_BAD_EDITION, {e}));
    } else if (a == "--shipped-faces") {
      char* end = nullptr;
      // Base 10. The check below refuses an empty value, trailing characters ("12x" leaves end at
      // 'x'), negative numbers and anything above 100000, so the cast to int cannot truncate.
      const long n = std::strtol(args[++i].c_str(), &end, 10);
      if (args[i].empty() || !end || *end || n < 0 || n > 100000)
        return UsageError("demo-install: " + res::FormatString(res::IDS_TOOL_BAD_COUNT, {"--shipped-faces", args[i]}));
      options.shippedFaces = static_cast<int>(n);
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--wine") {
      options.wine = true;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("demo-install: " + res::FormatString(res::IDS_TOOL_UNKNOWN_OPTION, {a}));
    } else if (options.dir.empty()) {
      options.dir = a;
    } else {
      return UsageError("demo-install: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"DIR"}));
    }
  }
  if (options.dir.empty()) return UsageError("demo-install: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"DIR"}));

  // The timing covers only BuildDemoInstallation, not argument parsing or printing.
  const auto start = std::chrono::steady_clock::now();
  DemoInstallResult result;
  std::string error;
  // On failure the reason filled in by BuildDemoInstallation follows the command prefix, and
  // nothing is written to standard output.
  if (!BuildDemoInstallation(options, &result, &error)) return Fail("demo-install: " + error);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!quiet) {
    char megabytes[32], duration[32];
    // Shown as whole decimal megabytes: 123456789 bytes prints "123". The duration keeps one
    // decimal, so 2.345 s prints "2.3".
    std::snprintf(megabytes, sizeof megabytes, "%.0f", static_cast<double>(result.bytesWritten) / 1e6);
    std::snprintf(duration, sizeof duration, "%.1f", seconds);
    std::fprintf(stderr, "kaocgtool: %s\n",
                 res::FormatString(options.edition == 1 ? res::IDS_TOOL_DEMO_INSTALLED_EXPANSION : res::IDS_TOOL_DEMO_INSTALLED_BASE,
                                   {result.gameFolder, megabytes, duration})
                     .c_str());
    // The extra note is printed only when XDG_CONFIG_HOME is set to a non-empty value and --wine
    // was not given.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && !options.wine)
      std::fprintf(stderr, "kaocgtool: %s\n", res::LoadString(res::IDS_TOOL_XDG_CONFIG_HOME_SET));
  }
  // The one line on standard output, for scripts: eval "export $(kaocgtool demo-install DIR)".
  // With --wine it is WINEPREFIX=DIR/prefix.
  std::printf("%s\n", result.environment.c_str());
  return kExitOk;
}

}  // namespace

// Pairs the command name, its one-line summary and its usage text with DemoInstall.
const Command kDemoInstallCommand{
    "demo-install", "create a demo installation of the game to run the editor on",
    "usage: kaocgtool demo-install DIR [--edition base|expansion] [--shipped-faces N] [--wine] [--quiet]\n"
    "\n"
    "Creates a complete installation of the chosen edition (expansion by default)\n"
    "under DIR: DIR/game/grp/ with the shipped face archives KAO_L.s13, KAO_M.s13,\n"
    "KAO_S.s13 (a drawn portrait showing its face number in every entry) and the\n"
    "editable archives EDIT_KAO_L.S13, EDIT_KAO_M.S13, EDIT_KAO_S.S13 (all slots\n"
    "blank), and DIR/home with a registry store naming the installation and an\n"
    "empty documents folder, so that the editor's first run copies the editable\n"
    "archives. Prints the environment setting that makes the editor and kaocgtool\n"
    "use DIR, for example HOME=DIR/home.\n"
    "\n"
    "DIR must be empty, missing, or an earlier demo installation (rebuilt).\n"
    "  --shipped-faces N  portraits for the first N faces of each shipped archive\n"
    "                     only, blank faces for the rest (faster, for tests)\n"
    "  --wine             lay it out as a Wine prefix instead, DIR/prefix: the game\n"
    "                     in drive C: (C:\\Games\\Velmora13\\), user.reg naming it,\n"
    "                     dosdevices/c: and z:, the user's Documents folder; prints\n"
    "                     WINEPREFIX=DIR/prefix (no registry store of our own)\n"
    "  --quiet            no summary on standard error\n",
    &DemoInstall};

}  // namespace kaocgtool
