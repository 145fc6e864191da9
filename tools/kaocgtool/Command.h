// Subcommands of kaocgtool. Each one is a function over its arguments (the
// words after the subcommand's name) that returns the exit status:
// kExitOk, kExitFailure after one line naming the file and the reason, or
// kExitUsage after one line saying what is wrong with the command line (the
// dispatcher then adds the command's usage). Every command is listed in
// CommandTable.cpp.
#pragma once

#include <span>
#include <string>
#include <vector>

// Every message a command prints comes from the string table.
#include "res/Format.h"
#include "res/strings.h"

namespace kaocgtool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args& args);

struct Command {
  const char* name;     // "g1t info", "officers list": a group word and a subcommand, or one word
  const char* summary;  // one line for the overview
  const char* usage;    // the text of --help
  CommandFn run;
};

// Every command, sorted by name.
std::span<const Command* const> Commands();

// Runs the command line (the words after the program's name); the exit status.
// Leading "--lang ja|en" chooses the language of the messages, else the
// system's language does.
int RunCommandLine(const std::vector<std::string>& commandLine);

// Prints "kaocgtool: <message>" on standard error and returns kExitFailure.
int Fail(const std::string& message);

// Prints "kaocgtool: <message>" on standard error and returns kExitUsage.
int UsageError(const std::string& message);

// True when args holds "--help" or "-h".
bool WantsHelp(const Args& args);

// The commands, each defined in its own source file.
extern const Command kArchiveInfoCommand;
extern const Command kDemoInstallCommand;
extern const Command kFaceExportCommand;
extern const Command kFaceExportAllCommand;
extern const Command kFaceImportCommand;
extern const Command kG1tDecodeCommand;
extern const Command kG1tEncodeCommand;
extern const Command kG1tInfoCommand;
extern const Command kHoldMutexCommand;
extern const Command kOfficersListCommand;
extern const Command kOfficersSetCommand;
extern const Command kPackExportCommand;
extern const Command kPackImportCommand;
extern const Command kPackInfoCommand;
extern const Command kPictureCommand;
extern const Command kWhereCommand;

}  // namespace kaocgtool
