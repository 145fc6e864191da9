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

// Takes --data-folder DIR, --user-folder DIR, --edition base|expansion and
// --wine-prefix DIR out of args (the rest stays, in order) and locates the
// installation (registry store, else the Wine prefix), creating the user
// folder when missing; the prefix stays in force for the rest of the process.
// On failure prints the message (the start-up message the editor would show
// when the installation cannot be found) and returns false.
bool SetUpEnvironment(Args& args, ToolEnvironment* env);

}  // namespace kaocgtool
