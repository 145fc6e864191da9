// kaocgtool's command line as a whole: every command refuses bad arguments
// as a usage error (status 2, what is wrong, then the usage, on standard
// error) before it looks at any file, group words list their subcommands,
// and the program links no Qt library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/KaocgTool.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using kaocg_test::KaocgToolRun;
using kaocg_test::ShellQuote;

// One bad command line. The command is also the key under which its --help text is kept. The
// arguments follow after one space and may be empty.
struct BadCommand {
  const char* command;  // the command's name, as its --help is asked for
  std::string arguments;
};

// Runs with a home that holds no installation, so that a command which
// looked for one before checking its arguments would fail with status 1.
class CommandLine : public ::testing::Test {
 protected:
  // Points HOME and XDG_RUNTIME_DIR at the temporary folder. XDG_CONFIG_HOME points at a cfg
  // subfolder that is never made, so a stray write there shows up in the final check.
  CommandLine()
      : home_("HOME", dir_.path().string()),
        config_("XDG_CONFIG_HOME", (dir_.path() / "cfg").string()),
        runtime_("XDG_RUNTIME_DIR", dir_.path().string()) {}

  // A quoted path in the temporary folder. None of these files exist, so argument checks must fail
  // before any file is opened.
  std::string Path(const std::string& name) const { return ShellQuote((dir_.path() / name).string()); }

  kaocg_test::TempDir dir_;
  kaocg_test::ScopedEnv home_, config_, runtime_;
};

TEST_F(CommandLine, BadArgumentsAreUsageErrors) {
  const std::string out = Path("out.png"), in = Path("in.png"), d = Path("dir");
  // Missing, extra, unknown or malformed arguments for each command. The list also has
  // out-of-range values such as 99999999999, negative or zero sizes, an option given twice and
  // options that need a partner.
  const BadCommand cases[] = {
      {"archive info", ""},
      {"archive info", "a b"},
      {"demo-install", ""},
      {"demo-install", d + " " + d},
      {"demo-install", d + " --edition"},
      {"demo-install", d + " --edition other"},
      {"demo-install", d + " --shipped-faces -1"},
      {"demo-install", d + " --shipped-faces many"},
      {"demo-install", d + " --bogus"},
      {"face export", ""},
      {"face export", "1"},
      {"face export", "x " + out},
      {"face export", "1 " + out + " extra"},
      {"face export", "99999999999 " + out},
      {"face export", "1 " + out + " --edition"},
      {"face export", "1 " + out + " --edition other"},
      {"face export", "1 " + out + " --data-folder"},
      {"face export-all", ""},
      {"face export-all", d + " " + d},
      {"face export-all", d + " --size"},
      {"face export-all", d + " --size huge"},
      {"face export-all", d + " --bogus"},
      {"face import", ""},
      {"face import", "1700"},
      {"face import", "1700 " + in + " " + in},
      {"face import", "1700 " + in + " " + in + " " + in + " " + in},
      {"face import", "x " + in},
      {"face import", "1699 " + in},
      {"face import", "2700 " + in},
      {"face import", "1700 " + in + " " + in + " " + in + " --cut 0 0 5 5"},
      {"face import", "1700 " + in + " --cut 0 0 5"},
      {"face import", "1700 " + in + " --cut 0 0 5 6"},
      {"face import", "1700 " + in + " --cut -1 0 5 5"},
      {"face import", "1700 " + in + " --cut 0 0 0 0"},
      {"face import", "1700 " + in + " --cut 0 0 x 5"},
      {"face import", "1700 " + in + " --cut 0 0 5 5 --cut 0 0 5 5"},
      {"face import", "1700 " + in + " --bogus"},
      {"face import", "1700 " + in + " --edition other"},
      {"g1t decode", ""},
      {"g1t decode", in},
      {"g1t decode", in + " " + out + " " + out},
      {"g1t encode", ""},
      {"g1t encode", in},
      {"g1t encode", in + " " + out + " --format"},
      {"g1t encode", in + " " + out + " --format 64"},
      {"g1t encode", in + " " + out + " --format -1"},
      {"g1t encode", in + " " + out + " --platform 5"},
      {"g1t encode", in + " " + out + " --platform x"},
      {"g1t encode", in + " " + out + " --bogus"},
      {"g1t info", ""},
      {"g1t info", "a b"},
      {"hold-mutex", ""},
      {"hold-mutex", "a b"},
      {"officers list", "extra"},
      {"officers list", "--edition other"},
      {"officers list", "--user-folder"},
      {"officers set", ""},
      {"officers set", "1"},
      {"officers set", "1 1700 2"},
      {"officers set", "x 1700"},
      {"officers set", "1 y"},
      {"officers set", "1 1700 --edition"},
      {"pack export", ""},
      {"pack export", "x.kaopack --faces"},
      {"pack export", "x.kaopack --faces 99"},
      {"pack export", "x.kaopack y.kaopack"},
      {"pack import", ""},
      {"pack import", "a b"},
      {"pack import", "x --force"},
      {"pack info", ""},
      {"pack info", "a b"},
      {"picture", ""},
      {"picture", in},
      {"picture", in + " " + out + " " + out},
      {"picture", in + " " + out + " --cut 0 0 4"},
      {"picture", in + " " + out + " --cut 0 0 4 4"},
      {"picture", in + " " + out + " --size 4 4"},
      {"picture", in + " " + out + " --cut 0 0 4 4 --size 4"},
      {"picture", in + " " + out + " --cut 0 0 4 4 --size 4 4 --cut 0 0 4 4"},
      {"picture", in + " " + out + " --cut 0 0 4 4 --size 4 4 --size 4 4"},
      {"picture", in + " " + out + " --cut x 0 4 4 --size 4 4"},
      {"picture", in + " " + out + " --cut 0 0 4 4x --size 4 4"},
      {"picture", in + " " + out + " --cut -1 0 4 4 --size 4 4"},
      {"picture", in + " " + out + " --cut 0 0 0 4 --size 4 4"},
      {"picture", in + " " + out + " --cut 0 0 4 -4 --size 4 4"},
      {"picture", in + " " + out + " --cut 0 0 4 4 --size 0 4"},
      {"picture", in + " " + out + " --cut 0 0 4 4 --size 4 4097"},
      {"picture", in + " " + out + " --cut 0 0 4 4 --size 99999999999 4"},
      {"picture", in + " " + out + " --scale 2"},
  };
  // Collects each command's help once. Help must exit 0, and its output must start with "usage:
  // kaocgtool " and the command's name. rfind(..., 0) == 0 is the starts-with test.
  std::map<std::string, std::string> usage;
  for (const BadCommand& c : cases) {
    if (usage.count(c.command)) continue;
    const KaocgToolRun help = kaocg_test::RunKaocgTool(std::string(c.command) + " --help");
    ASSERT_EQ(help.status, 0) << c.command;
    ASSERT_EQ(help.out.rfind(std::string("usage: kaocgtool ") + c.command + " ", 0), 0u) << help.out;
    usage[c.command] = help.out;
  }
  std::map<std::string, int> casesOf;
  for (const BadCommand& c : cases) {
    // Empty arguments leave a trailing space on the line, which the shell ignores.
    const std::string line = std::string(c.command) + " " + c.arguments;
    SCOPED_TRACE(line);
    ++casesOf[c.command];
    const KaocgToolRun r = kaocg_test::RunKaocgTool(line);
    // Usage errors exit with status 2 and write nothing to standard output.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // One line saying what is wrong, then the usage.
    const std::size_t end = r.err.find('\n');
    ASSERT_NE(end, std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("kaocgtool: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.substr(end + 1), usage[c.command]) << r.err;
  }
  // Every command has its bad lines, and nothing was written anywhere.
  EXPECT_EQ(casesOf.size(), 15u);
  // Only the folder's direct entries are listed. Not even the cfg folder may appear, since no case
  // may create anything.
  for (const auto& e : fs::directory_iterator(dir_.path())) ADD_FAILURE() << "left behind: " << e.path();
}

TEST_F(CommandLine, GroupWordsListTheirSubcommands) {
  // Each group word and the subcommands its help must list, no more and no fewer.
  const std::map<std::string, std::vector<std::string>> groups = {
      {"archive", {"info"}}, {"face", {"export", "export-all", "import"}}, {"g1t", {"decode", "encode", "info"}},
      {"officers", {"list", "set"}}, {"pack", {"export", "import", "info"}}};
  for (const auto& [group, subcommands] : groups) {
    SCOPED_TRACE(group);
    const KaocgToolRun help = kaocg_test::RunKaocgTool(group + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("usage: kaocgtool " + group + " SUBCOMMAND", 0), 0u) << help.out;
    std::size_t listed = 0;
    // Counts the lines that begin with two spaces. at is advanced past each match, so the same
    // match is never counted twice.
    for (std::size_t at = 0; (at = help.out.find("\n  ", at)) != std::string::npos; ++at) ++listed;
    EXPECT_EQ(listed, subcommands.size()) << help.out;
    for (const std::string& sub : subcommands) {
      // Each name must be followed by a space, so a name that is only the start of another (export
      // in export-all) still needs its own line.
      EXPECT_NE(help.out.find("\n  " + sub + " "), std::string::npos) << sub << "\n" << help.out;
      // Each subcommand's own help is there too.
      EXPECT_EQ(kaocg_test::RunKaocgTool(group + " " + sub + " --help").status, 0) << sub;
    }
    // A group word alone is a usage error whose standard error is exactly the group's help. An
    // unknown subcommand adds one line before that help.
    const KaocgToolRun alone = kaocg_test::RunKaocgTool(group);
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.out, "");
    EXPECT_EQ(alone.err, help.out);
    const KaocgToolRun unknown = kaocg_test::RunKaocgTool(group + " bogus");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "kaocgtool: unknown subcommand 'bogus' of " + group + "\n" + help.out);
  }

  const KaocgToolRun overview = kaocg_test::RunKaocgTool("--help");
  EXPECT_EQ(overview.status, 0);
  // The same rules at the top level: no command prints the overview on standard error with status
  // 2.
  const KaocgToolRun none = kaocg_test::RunKaocgTool("");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, overview.out);
  const KaocgToolRun unknown = kaocg_test::RunKaocgTool("bogus");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "kaocgtool: unknown command 'bogus'\n" + overview.out);
}

// The version is the project's, on standard output, wherever --version
// stands first; the overview names the option.
TEST_F(CommandLine, VersionIsTheProjects) {
  const KaocgToolRun version = kaocg_test::RunKaocgTool("--version");
  EXPECT_EQ(version.status, 0);
  // KAOCG_PROJECT_VERSION comes from the build as a string literal, and the tool must print it
  // after its name.
  EXPECT_EQ(version.out, std::string("kaocgtool ") + KAOCG_PROJECT_VERSION + "\n");
  EXPECT_EQ(version.err, "");
  EXPECT_NE(kaocg_test::RunKaocgTool("--help").out.find("kaocgtool --version"), std::string::npos);
}

TEST(KaocgtoolProgram, LinksNoQtLibrary) {
  // Runs ldd on the built tool and reads all of its output until fread returns zero.
  FILE* pipe = ::popen(("ldd " + ShellQuote(KAOCGTOOL_PATH)).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string libraries;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) libraries.append(buffer, n);
  // pclose gives ldd's exit status, which must be 0 for the list to count.
  ASSERT_EQ(::pclose(pipe), 0);
  // Finding libpng shows the list names real libraries, so the lack of "Qt" means something. Any
  // "Qt" in the list fails the test.
  EXPECT_NE(libraries.find("libpng"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("Qt"), std::string::npos) << libraries;
}

}  // namespace
