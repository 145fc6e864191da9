// The language of every text the user sees: Japanese or English, chosen
// once at start (the system's language, or what the user asked for) and
// changeable while the editor runs.
#pragma once

#include <optional>
#include <string_view>

namespace res {

enum class Language { Japanese, English };

// The language texts are taken in now; Japanese until set.
Language CurrentLanguage();
void SetLanguage(Language language);

// "ja" or "en", as the --lang option and the settings spell them.
std::optional<Language> ParseLanguage(std::string_view code);
const char* LanguageCode(Language language);

// The language for a system locale name ("ja_JP.UTF-8", "ja", "en_GB", "C"):
// Japanese for a Japanese system, English for any other, including one that
// names none.
Language LanguageOfLocale(std::string_view locale);

}  // namespace res
