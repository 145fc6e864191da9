// The environment of the commands that work on an installation: found as the
// editor finds it (registry store or Wine prefix, documents folder), with
// options to override each part.
#pragma once

#include <string>

#include "facedata/Installation.h"
#include "tools/kaocgtool/Command.h"

namespace kaocgtool {

// The installation the command works on, made from the options or the
// registry store and handed to the face data.
using ToolEnvironment = kaocg::Installation;

// The usage lines of the options below, for the commands' help texts.
extern const char kEnvironmentOptions[];

// What the options below ask for; empty members are found as the editor
// finds them.
struct EnvironmentOptions {
  int edition = -1;  // kEditionNone: from the registry store
  std::string dataFolder;
  std::string userFolder;
  std::string winePrefix;  // empty: $WINEPREFIX, else ~/.wine
};

// Takes --data-folder DIR, --user-folder DIR, --edition base|expansion and
// --wine-prefix DIR out of args (the rest stays, in order). kExitOk, or
// kExitUsage after a message for an option without its value or an unknown
// edition.
int TakeEnvironmentOptions(Args& args, EnvironmentOptions* options);

// Locates the installation (the registry store, else the Wine prefix),
// creating the user folder when missing; a --wine-prefix stays in force for
// the rest of the process. kExitOk, or kExitFailure after the start-up
// message the editor would show when the installation cannot be found.
int LocateEnvironment(const EnvironmentOptions& options, ToolEnvironment* env);

// The start-up message for a game not found, with the registry store's own
// trouble when it is the cause and why the prefixes gave nothing; the
// failure status.
int NotInstalled(const std::string& prefixWhy);

}  // namespace kaocgtool
