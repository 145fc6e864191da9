// The environment of the commands that work on an installation: found as the
// editor finds it (registry store, documents folder), with options to
// override each part.
#pragma once

#include <string>

#include "tools/kaocgtool/Command.h"

namespace kaocgtool {

struct ToolEnvironment {
  int edition = -1;
  std::string dataFolder;
  std::string userFolder;
};

// The usage lines of the options below, for the commands' help texts.
extern const char kEnvironmentOptions[];

// What the options below ask for; empty members are found as the editor
// finds them.
struct EnvironmentOptions {
  int edition = -1;  // kEditionNone: from the registry store
  std::string dataFolder;
  std::string userFolder;
};

// Takes --data-folder DIR, --user-folder DIR and --edition base|expansion
// out of args (the rest stays, in order). kExitOk, or kExitUsage after a
// message for an option without its value or an unknown edition.
int TakeEnvironmentOptions(Args& args, EnvironmentOptions* options);

// Locates the installation, creating the user folder when missing, then
// makes it the process's current one. kExitOk, or kExitFailure after the
// start-up message the editor would show when the installation cannot be
// found.
int LocateEnvironment(const EnvironmentOptions& options, ToolEnvironment* env);

}  // namespace kaocgtool
