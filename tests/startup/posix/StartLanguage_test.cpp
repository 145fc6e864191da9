// The start's language from a POSIX system's locale variables, through the
// settings store of the test.
#include <gtest/gtest.h>

#include "app/startup/Environment.h"
#include "app/startup/LanguageChoice.h"
#include "platform/Services.h"
#include "res/Language.h"
#include "support/PlatformFakes.h"
#include "support/ScopedEnv.h"

namespace {

using kaocg_test::ScopedEnv;
using res::Language;

TEST(StartLanguage, TheFirstLocaleVariableSetDecidesWhenNothingIsStoredOrAsked) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
      {nullptr, nullptr, "en_US.UTF-8", Language::English},
      {nullptr, nullptr, nullptr, Language::English},  // CI: no locale at all
      {"en_GB.UTF-8", nullptr, "ja_JP.UTF-8", Language::English},
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", Language::Japanese},
      {"", nullptr, "ja_JP.UTF-8", Language::Japanese},  // set but empty counts as not set
  };
  kaocg_test::FakeRegistry registry;
  platform::ScopedServices scope(platform::Services{&registry});
  registry.CreateKey(kaocg::kSettingsKey);
  for (const Case& c : cases) {
    ScopedEnv all("LC_ALL", c.lcAll), messages("LC_MESSAGES", c.lcMessages), lang("LANG", c.lang);
    EXPECT_EQ(kaocg::ChooseStartLanguage(std::nullopt), c.expected)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    // A stored choice wins over the system, --lang over both.
    ASSERT_TRUE(kaocg::StoreLanguageChoice(Language::Japanese));
    EXPECT_EQ(kaocg::ChooseStartLanguage(std::nullopt), Language::Japanese);
    EXPECT_EQ(kaocg::ChooseStartLanguage(Language::English), Language::English);
    ASSERT_TRUE(kaocg::WriteSetting(kaocg::kLanguageSetting, 0));
  }
}

}  // namespace
