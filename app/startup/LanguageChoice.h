// Which language the editor starts in, and the user's choice kept in the
// settings store: the --lang option of this start, else the choice the
// user made in the 言語 / Language menu, else the system's language.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "res/Language.h"

namespace kaocg {

// The settings value of the choice: 0 (or missing) none, 1 Japanese,
// 2 English.
inline constexpr char kLanguageSetting[] = "LANGUAGE";
inline constexpr char kLanguageOption[] = "--lang";

struct LanguageOption {
  bool given = false;                     // --lang appeared
  std::optional<res::Language> language;  // what it asks for; none: a bad value
  std::string value;                      // its value as written, for the message
};

// Looks for "--lang CODE" or "--lang=CODE" on the command line (the first
// one counts); a --lang without a value is a bad value.
LanguageOption FindLanguageOption(int argc, const char* const* argv);

std::optional<res::Language> LanguageOfSetting(std::uint32_t value);
std::uint32_t SettingOfLanguage(res::Language language);

// The rule itself: asked, else stored, else the system's locale name.
res::Language ChooseStartLanguage(std::optional<res::Language> asked, std::uint32_t stored,
                                  std::string_view systemLocale);
// The same with the settings store and the system's language.
res::Language ChooseStartLanguage(std::optional<res::Language> asked);

// Keeps the user's choice in the settings store for the next starts.
bool StoreLanguageChoice(res::Language language);

}  // namespace kaocg
