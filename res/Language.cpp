#include "res/Language.h"

#include <atomic>

namespace res {
namespace {

// Read by worker threads that format messages while the window thread may
// switch the language.
std::atomic<Language> g_language{Language::Japanese};

}  // namespace

Language CurrentLanguage() { return g_language.load(std::memory_order_relaxed); }

void SetLanguage(Language language) { g_language.store(language, std::memory_order_relaxed); }

std::optional<Language> ParseLanguage(std::string_view code) {
  if (code == "ja") return Language::Japanese;
  if (code == "en") return Language::English;
  return std::nullopt;
}

const char* LanguageCode(Language language) { return language == Language::Japanese ? "ja" : "en"; }

Language LanguageOfLocale(std::string_view locale) {
  // "ja", "ja_JP", "ja_JP.UTF-8", "ja_JP@...": the language code ends where
  // the country, the encoding or the modifier begins.
  const auto end = locale.find_first_of("_.@-");
  const std::string_view code = locale.substr(0, end);
  return code == "ja" ? Language::Japanese : Language::English;
}

}  // namespace res
