/*
 * Tests choosing the start language from a command-line option, a stored setting and the system
 * locale, in that order. It also tests parsing that option from argv and storing a choice in the
 * settings key. The last test checks that every string has both a Japanese and an English form
 * with the same placeholders. The storing test uses a FakeRegistry through ScopedServices, as the
 * Environment tests do.
 */
#include "app/startup/LanguageChoice.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/startup/Environment.h"
#include "platform/Services.h"
#include "res/Language.h"
#include "res/strings.h"
#include "support/PlatformFakes.h"

namespace {

using res::Language;

// The option wins over everything. Next comes the stored value, 1 for Japanese and 2 for English.
// Last comes the locale: one starting with "ja" gives Japanese, and any other, the empty one
// included, gives English.
TEST(LanguageChoice, TheOptionWinsThenTheStoredChoiceThenTheSystem) {
  struct Case {
    std::optional<Language> asked;
    std::uint32_t stored;
    const char* locale;
    Language expected;
  };
  const Case cases[] = {
      {Language::English, 1, "ja_JP.UTF-8", Language::English},
      {Language::Japanese, 2, "en_US.UTF-8", Language::Japanese},
      {std::nullopt, 2, "ja_JP.UTF-8", Language::English},
      {std::nullopt, 1, "en_US.UTF-8", Language::Japanese},
      {std::nullopt, 0, "ja_JP.UTF-8", Language::Japanese},
      {std::nullopt, 0, "ja", Language::Japanese},
      {std::nullopt, 0, "en_GB", Language::English},
      {std::nullopt, 0, "de_DE.UTF-8", Language::English},
      {std::nullopt, 0, "", Language::English},  // a system that names none (CI)
      {std::nullopt, 7, "ja_JP.UTF-8", Language::Japanese},  // an unknown stored value counts as none
  };
  for (const Case& c : cases)
    EXPECT_EQ(kaocg::ChooseStartLanguage(c.asked, c.stored, c.locale), c.expected)
        << "stored " << c.stored << ", locale " << c.locale;
}

// Both "--lang en" and "--lang=ja" are read, also after other options. given is true even when the
// value is missing or unknown, with language empty and value holding the raw text, and
// "--language" is not the option.
TEST(LanguageChoice, FindsTheOptionInBothFormsAndTellsABadValue) {
  struct Case {
    std::vector<const char*> args;
    bool given;
    std::optional<Language> language;
    std::string value;
  };
  const Case cases[] = {
      {{"S13KaoCgEdit"}, false, std::nullopt, ""},
      {{"S13KaoCgEdit", "--lang", "en"}, true, Language::English, "en"},
      {{"S13KaoCgEdit", "--wine-prefix", "/p", "--lang=ja"}, true, Language::Japanese, "ja"},
      {{"S13KaoCgEdit", "--lang", "fr"}, true, std::nullopt, "fr"},
      {{"S13KaoCgEdit", "--lang"}, true, std::nullopt, ""},
      {{"S13KaoCgEdit", "--lang="}, true, std::nullopt, ""},
      {{"S13KaoCgEdit", "--language", "en"}, false, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const kaocg::LanguageOption o = kaocg::FindLanguageOption(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(o.given, c.given) << c.args.back();
    EXPECT_EQ(o.language, c.language) << c.args.back();
    EXPECT_EQ(o.value, c.value) << c.args.back();
  }
}

TEST(LanguageChoice, TheChoiceIsKeptInTheSettingsKeyForTheNextStart) {
  kaocg_test::FakeRegistry registry;
  platform::ScopedServices scope(platform::Services{&registry});
  // The key is made first because WriteSetting refuses to write under a key that does not exist.
  registry.CreateKey(kaocg::kSettingsKey);
  EXPECT_EQ(kaocg::ChooseStartLanguage(std::nullopt, kaocg::ReadSetting(kaocg::kLanguageSetting), "ja_JP"),
            Language::Japanese);
  ASSERT_TRUE(kaocg::StoreLanguageChoice(Language::English));
  EXPECT_EQ(kaocg::ReadSetting("LANGUAGE"), 2u);
  EXPECT_EQ(kaocg::ChooseStartLanguage(std::nullopt, kaocg::ReadSetting(kaocg::kLanguageSetting), "ja_JP"),
            Language::English);
  ASSERT_TRUE(kaocg::StoreLanguageChoice(Language::Japanese));
  EXPECT_EQ(kaocg::ReadSetting("LANGUAGE"), 1u);
}

// The placeholders of a text: %1 ... %9 and printf's %s, %d.
std::multiset<std::string> Placeholders(const std::string& text) {
  // Built once across calls; "%10" would count as "%1", since only one digit is matched.
  static const std::regex pattern("%[1-9sd]");
  std::multiset<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    found.insert(it->str());
  return found;
}

// Multisets compare the count of each placeholder but not their order, so translations may reorder
// them.
TEST(LanguageChoice, EveryTextHasAnEnglishFormWithTheSamePlaceholders) {
  const std::vector<int> ids = res::StringIds();
  ASSERT_GT(ids.size(), 100u);
  for (int id : ids) {
    const std::string ja = res::LoadString(id, Language::Japanese);
    const std::string en = res::LoadString(id, Language::English);
    EXPECT_FALSE(ja.empty()) << id;
    EXPECT_FALSE(en.empty()) << id;
    EXPECT_EQ(Placeholders(ja), Placeholders(en)) << id << ": " << en;
  }
  // The table in force follows the language.
  res::SetLanguage(Language::English);
  EXPECT_STREQ(res::LoadString(res::IDS_READY), "Ready");
  res::SetLanguage(Language::Japanese);
  EXPECT_STREQ(res::LoadString(res::IDS_READY), "レディ");
}

}  // namespace
