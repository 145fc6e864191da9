// The language of kaocgtool's messages: --lang ja|en before the command, else
// the system's language (Japanese on a Japanese system, English on any other
// or none), the same message in either language, and a bad --lang refused as
// a usage error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "res/Language.h"
#include "res/strings.h"
#include "support/KaocgTool.h"
#include "support/ScopedEnv.h"
#include "support/ScopedLanguage.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using kaocg_test::KaocgToolRun;
using kaocg_test::RunKaocgToolAsIs;
using kaocg_test::ScopedEnv;
using kaocg_test::ShellQuote;

// No installation anywhere, no Wine prefix but one that is missing, and no
// locale of the machine's: each test says which it runs under.
class ToolLanguage : public ::testing::Test {
 protected:
  ToolLanguage()
      : home_("HOME", dir_.path().string()),
        config_("XDG_CONFIG_HOME", (dir_.path() / "cfg").string()),
        runtime_("XDG_RUNTIME_DIR", dir_.path().string()),
        noPrefix_("WINEPREFIX", nullptr),
        all_("LC_ALL", nullptr),
        messages_("LC_MESSAGES", nullptr),
        lang_("LANG", nullptr) {}

  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  kaocg_test::TempDir dir_;
  ScopedEnv home_, config_, runtime_, noPrefix_, all_, messages_, lang_;
};

// The text of a string id in one language, for the messages whose words
// belong to another part (the start-up message of a game not installed).
std::string TextIn(res::Language language, int id) {
  const kaocg_test::ScopedLanguage speaking(language);
  return res::LoadString(id);
}

TEST_F(ToolLanguage, TheSameFailureInEitherLanguage) {
  std::ofstream(Path("bad.kaopack")) << "not a zip file";
  const std::string missing = Path("missing.s13"), pack = Path("bad.kaopack"), prefix = Path("no-prefix");
  const struct {
    const char* what;
    std::string arguments;
    int status;
    std::string japanese;  // standard error, whole
    std::string english;
  } cases[] = {
      {"cannot open", "archive info " + ShellQuote(missing), 1,
       "kaocgtool: " + missing + " を開けません。\n",  //
       "kaocgtool: cannot open " + missing + "\n"},
      {"a pack refused", "pack info " + ShellQuote(pack), 1,
       "kaocgtool: pack info: " + pack + "：zipファイルではありません（",  //
       "kaocgtool: pack info: " + pack + ": not a zip file ("},
      {"the game not installed", "officers list --wine-prefix " + ShellQuote(prefix), 1,
       "kaocgtool: " + TextIn(res::Language::Japanese, res::IDS_NOT_INSTALLED) + "（Wine の環境：" + prefix +
           "/user.reg: No such file or directory）\n",
       "kaocgtool: " + TextIn(res::Language::English, res::IDS_NOT_INSTALLED) + " (Wine prefix: " + prefix +
           "/user.reg: No such file or directory)\n"},
      {"a bad argument", "face export x " + ShellQuote(Path("out.png")), 2,
       "kaocgtool: face export: 「x」は画像番号ではありません。\n",  //
       "kaocgtool: face export: not an image number: 'x'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const KaocgToolRun ja = RunKaocgToolAsIs("--lang ja " + c.arguments);
    const KaocgToolRun en = RunKaocgToolAsIs("--lang en " + c.arguments);
    EXPECT_EQ(ja.status, c.status);
    EXPECT_EQ(en.status, c.status);
    // The first line is the message; a usage error's usage follows it.
    EXPECT_EQ(ja.err.substr(0, c.japanese.size()), c.japanese) << ja.err;
    EXPECT_EQ(en.err.substr(0, c.english.size()), c.english) << en.err;
  }
  // The pack's refusal ends saying that nothing was written.
  const KaocgToolRun ja = RunKaocgToolAsIs("--lang ja pack info " + ShellQuote(pack));
  EXPECT_NE(ja.err.find("。何も書き込んでいません。\n"), std::string::npos) << ja.err;
  const KaocgToolRun en = RunKaocgToolAsIs("--lang en pack info " + ShellQuote(pack));
  EXPECT_NE(en.err.find("; nothing was written\n"), std::string::npos) << en.err;
}

TEST_F(ToolLanguage, LangTakesJaOrEnBeforeTheCommand) {
  const std::string missing = ShellQuote(Path("missing.s13"));
  EXPECT_EQ(RunKaocgToolAsIs("--lang ja --version").status, 0);
  EXPECT_EQ(RunKaocgToolAsIs("--lang en --version").status, 0);
  // The last one given wins.
  EXPECT_EQ(RunKaocgToolAsIs("--lang ja --lang en archive info " + missing).err,
            "kaocgtool: cannot open " + Path("missing.s13") + "\n");

  const struct {
    const char* arguments;
    const char* complaint;  // the first line on standard error
  } bad[] = {
      {"--lang fr archive info x", "kaocgtool: --lang is ja or en, not 'fr'\n"},
      {"--lang JA archive info x", "kaocgtool: --lang is ja or en, not 'JA'\n"},
      {"--lang '' archive info x", "kaocgtool: --lang needs a value (ja or en)\n"},
      {"--lang", "kaocgtool: --lang needs a value (ja or en)\n"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.arguments);
    const KaocgToolRun r = RunKaocgToolAsIs(c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.err.substr(0, std::string(c.complaint).size()), c.complaint) << r.err;
    // Then the overview, which names the option.
    EXPECT_NE(r.err.find("usage: kaocgtool [--lang ja|en] COMMAND"), std::string::npos) << r.err;
  }
  // After the command it is no option of the tool's: the command refuses it.
  const KaocgToolRun after = RunKaocgToolAsIs("archive info --lang en");
  EXPECT_EQ(after.status, 2);
  // The complaint about a bad value is in the system's language.
  const KaocgToolRun japanese = RunKaocgToolAsIs("--lang fr archive info x", "LANG=ja_JP.UTF-8");
  EXPECT_EQ(japanese.status, 2);
  EXPECT_EQ(japanese.err.rfind("kaocgtool: --lang に指定できるのは ja または en です（「fr」は指定できません）。\n", 0), 0u)
      << japanese.err;
}

TEST_F(ToolLanguage, WithoutLangTheSystemsLanguage) {
  const std::string missing = Path("missing.s13");
  const std::string japanese = "kaocgtool: " + missing + " を開けません。\n";
  const std::string english = "kaocgtool: cannot open " + missing + "\n";
  const struct {
    const char* environment;
    const std::string& expected;
  } cases[] = {
      {"LANG=ja_JP.UTF-8", japanese},
      {"LANG=ja", japanese},
      {"LANG=C", english},
      {"LANG=en_US.UTF-8", english},
      {"LANG=de_DE.UTF-8", english},
      {"LANG=", english},  // no locale at all, as on CI
      {"LANG=C LC_MESSAGES=ja_JP.UTF-8", japanese},
      {"LANG=ja_JP.UTF-8 LC_ALL=C", english},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    const KaocgToolRun r = RunKaocgToolAsIs("archive info " + ShellQuote(missing), c.environment);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.expected);
  }
  // --lang wins over the system's language.
  EXPECT_EQ(RunKaocgToolAsIs("--lang en archive info " + ShellQuote(missing), "LANG=ja_JP.UTF-8").err, english);
  EXPECT_EQ(RunKaocgToolAsIs("--lang ja archive info " + ShellQuote(missing), "LANG=C").err, japanese);
}

}  // namespace
