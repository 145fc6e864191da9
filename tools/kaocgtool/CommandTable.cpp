// The table of kaocgtool's commands and the dispatch of a command line: a
// command by its one or two words, a group word alone listing its
// subcommands, the overview.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UiLanguage.h"
#include "res/Format.h"
#include "res/Language.h"
#include "res/Version.h"
#include "res/strings.h"
#include "tools/kaocgtool/Command.h"

namespace kaocgtool {
namespace {

// Commands() promises this order, and the overview and group listings print in it, so a new
// command goes in by name; names of equal length that both match resolve to the earlier one here.
const Command* const kCommands[] = {
    &kArchiveInfoCommand, &kDemoInstallCommand, &kFaceExportCommand,   &kFaceExportAllCommand,
    &kFaceImportCommand,  &kG1tDecodeCommand,   &kG1tEncodeCommand,    &kG1tInfoCommand,
    &kHoldMutexCommand,   &kOfficersListCommand, &kOfficersSetCommand, &kPackExportCommand,
    &kPackImportCommand,  &kPackInfoCommand,     &kPictureCommand,
    &kWhereCommand,
};

bool IsHelpWord(std::string_view word) { return word == "--help" || word == "-h"; }

// Splits a command name at each single space, e.g. "officers list" gives {"officers", "list"}; a
// trailing space adds no empty word, but a doubled one would.
std::vector<std::string_view> Words(const char* name) {
  std::vector<std::string_view> words;
  std::string_view rest(name);
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    words.push_back(rest.substr(0, space));
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  }
  return words;
}

// The commands whose first word is group, when they have a second one.
std::vector<const Command*> GroupMembers(std::string_view group) {
  std::vector<const Command*> members;
  for (const Command* c : Commands()) {
    const std::vector<std::string_view> words = Words(c->name);
    // One-word commands never count, so members all have a second word, which PrintGroup relies
    // on.
    if (words.size() > 1 && words[0] == group) members.push_back(c);
  }
  return members;
}

void PrintOverview(std::FILE* out) {
  std::fprintf(out, "usage: kaocgtool [--lang ja|en] COMMAND [ARGS...]\n\ncommands:\n");
  // The name is padded to 22 columns so that summaries line up.
  for (const Command* c : Commands()) std::fprintf(out, "  %-22s %s\n", c->name, c->summary);
  std::fprintf(out, "\nkaocgtool COMMAND --help shows a command's usage; kaocgtool --version the version.\n"
                    "--lang ja or en: the language of the messages (default: the system's).\n");
}

void PrintGroup(std::FILE* out, std::string_view group, const std::vector<const Command*>& members) {
  const std::string g(group);
  std::fprintf(out, "usage: kaocgtool %s SUBCOMMAND [ARGS...]\n\nsubcommands of %s:\n", g.c_str(), g.c_str());
  for (const Command* c : members) {
    // Safe to index [1] because GroupMembers only returns names of two or more words.
    const std::string subcommand(Words(c->name)[1]);
    std::fprintf(out, "  %-12s %s\n", subcommand.c_str(), c->summary);
  }
  std::fprintf(out, "\nkaocgtool %s SUBCOMMAND --help shows a subcommand's usage.\n", g.c_str());
}

// The command whose name the words begin with, the longest name winning;
// its word count in matched.
const Command* FindCommand(const std::vector<std::string>& words, std::size_t* matched) {
  const Command* best = nullptr;
  *matched = 0;
  for (const Command* c : Commands()) {
    const std::vector<std::string_view> name = Words(c->name);
    // Skips names longer than the command line, which keeps std::equal inside words, and names no
    // longer than the best so far, so the longest match wins. For {"officers", "list", "-x"},
    // "officers list" matches two words and leaves {"-x"} as arguments.
    if (name.size() > words.size() || name.size() <= *matched) continue;
    if (std::equal(name.begin(), name.end(), words.begin())) {
      best = c;
      *matched = name.size();
    }
  }
  return best;
}

}  // namespace

std::span<const Command* const> Commands() { return kCommands; }

int Fail(const std::string& message) {
  std::fprintf(stderr, "kaocgtool: %s\n", message.c_str());
  return kExitFailure;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "kaocgtool: %s\n", message.c_str());
  return kExitUsage;
}

// Help anywhere among the arguments wins, even where it would be an option's value.
bool WantsHelp(const Args& args) { return std::any_of(args.begin(), args.end(), IsHelpWord); }

int RunCommandLine(const std::vector<std::string>& commandLine) {
  // The system's language unless --lang, which comes before the command,
  // says otherwise; its own complaints are in the system's language.
  res::SetLanguage(res::LanguageOfLocale(platform::UserInterfaceLanguage()));
  // A copy, so that leading --lang pairs can be erased before matching.
  std::vector<std::string> words = commandLine;
  // Each pass consumes "--lang VALUE", so repeated pairs are allowed and the last one sets the
  // language.
  while (!words.empty() && words[0] == "--lang") {
    // Covers "--lang" as the last word or followed by an empty word; the status is returned here
    // because UsageError's result is dropped so the overview can follow.
    if (words.size() < 2 || words[1].empty()) {
      UsageError(res::LoadString(res::IDS_TOOL_LANG_NEEDS_VALUE));
      PrintOverview(stderr);
      return kExitUsage;
    }
    const std::optional<res::Language> language = res::ParseLanguage(words[1]);
    if (!language) {
      UsageError(res::FormatString(res::IDS_TOOL_LANG_BAD, {words[1]}));
      PrintOverview(stderr);
      return kExitUsage;
    }
    res::SetLanguage(*language);
    words.erase(words.begin(), words.begin() + 2);
  }
  if (words.empty()) {
    PrintOverview(stderr);
    return kExitUsage;
  }
  // Help and --version are recognised only as the first word after any --lang pairs.
  if (IsHelpWord(words[0]) || words[0] == "help") {
    PrintOverview(stdout);
    return kExitOk;
  }
  if (words[0] == "--version") {
    std::printf("kaocgtool %s\n", KAOCG_VERSION);
    return kExitOk;
  }
  std::size_t matched = 0;
  const Command* command = FindCommand(words, &matched);
  // No command matched. "officers" alone lists the group on stderr with no message, "officers
  // --help" lists it on stdout with status 0, and "officers bogus" names the unknown subcommand
  // first.
  if (!command) {
    const std::vector<const Command*> members = GroupMembers(words[0]);
    if (members.empty()) {
      UsageError(res::FormatString(res::IDS_TOOL_UNKNOWN_COMMAND, {words[0]}));
      PrintOverview(stderr);
      return kExitUsage;
    }
    if (words.size() > 1 && IsHelpWord(words[1])) {
      PrintGroup(stdout, words[0], members);
      return kExitOk;
    }
    if (words.size() > 1) UsageError(res::FormatString(res::IDS_TOOL_UNKNOWN_SUBCOMMAND, {words[1], words[0]}));
    PrintGroup(stderr, words[0], members);
    return kExitUsage;
  }
  // The arguments start after the words the command's name used.
  const Args args(words.begin() + static_cast<std::ptrdiff_t>(matched), words.end());
  if (WantsHelp(args)) {
    std::fputs(command->usage, stdout);
    return kExitOk;
  }
  const int status = command->run(args);
  // A usage status from the command is followed by the command's own usage text, after the
  // one-line message the command printed.
  if (status == kExitUsage) std::fputs(command->usage, stderr);
  return status;
}

}  // namespace kaocgtool
