/*
 * Picks the start language: the --lang option first, then the stored setting, then the system's
 * locale. The one-argument ChooseStartLanguage reads the settings store and the system's language
 * only when nothing was asked, and passes them to the three-argument rule, which touches nothing
 * outside.
 */
#include "app/startup/LanguageChoice.h"


#include "app/startup/Environment.h"
#include "platform/UiLanguage.h"

namespace kaocg {

LanguageOption FindLanguageOption(int argc, const char* const* argv) {
  LanguageOption option;
  const std::string_view name = kLanguageOption;
  // A null argv entry ends the scan as argc does; only the first --lang, in either form, is
  // parsed.
  for (int i = 1; i < argc && argv[i]; ++i) {
    const std::string_view arg = argv[i];
    if (arg == name) {
      option.given = true;
      if (i + 1 < argc && argv[i + 1]) option.value = argv[i + 1];
    } else if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
      option.given = true;
      option.value = std::string(arg.substr(name.size() + 1));
    } else {
      continue;
    }
    option.language = res::ParseLanguage(option.value);
    return option;
  }
  return option;
}

std::optional<res::Language> LanguageOfSetting(std::uint32_t value) {
  if (value == 1) return res::Language::Japanese;
  if (value == 2) return res::Language::English;
  return std::nullopt;
}

std::uint32_t SettingOfLanguage(res::Language language) {
  // Any language but English is stored as 1.
  return language == res::Language::English ? 2u : 1u;
}

res::Language ChooseStartLanguage(std::optional<res::Language> asked, std::uint32_t stored,
                                  std::string_view systemLocale) {
  if (asked) return *asked;
  if (const std::optional<res::Language> chosen = LanguageOfSetting(stored)) return *chosen;
  return res::LanguageOfLocale(systemLocale);
}

res::Language ChooseStartLanguage(std::optional<res::Language> asked) {
  // Returning here leaves the store and the system unread when --lang decided.
  if (asked) return *asked;
  return ChooseStartLanguage(asked, ReadSetting(kLanguageSetting), platform::UserInterfaceLanguage());
}

bool StoreLanguageChoice(res::Language language) {
  return WriteSetting(kLanguageSetting, SettingOfLanguage(language));
}

}  // namespace kaocg
