// The placeholders of the string table's texts, filled without Qt: "%1" to
// "%9" in order, the way the window side's QString::arg reads the same texts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "res/Format.h"
#include "res/strings.h"
#include "support/ScopedLanguage.h"

namespace {

TEST(FormatText, PlaceholdersTakeTheirValuesInAnyOrder) {
  const struct {
    const char* pattern;
    std::string expected;
  } cases[] = {
      {"%1 pictures written to %2", "3 pictures written to /tmp/x"},
      {"%2 に画像を%1枚書き出しました。", "/tmp/x に画像を3枚書き出しました。"},
      {"%1%2%1", "3/tmp/x3"},
      {"表示倍率 %1%", "表示倍率 3%"},           // a '%' after a placeholder stays
      {"100% %a %%1 %0 %", "100% %a %3 %0 %"},  // only %1 to %9 are placeholders
      {"%3 has no value", "%3 has no value"},   // nor is one without its value
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(res::FormatText(c.pattern, {3, "/tmp/x"}), c.expected) << c.pattern;
}

TEST(FormatText, ValuesAreNotReadForPlaceholders) {
  EXPECT_EQ(res::FormatText("%1 and %2", {"%2", "b"}), "%2 and b");
}

TEST(FormatText, NumbersOfEveryWidthAreWrittenInDecimal) {
  EXPECT_EQ(res::FormatText("%1 %2 %3 %4", {-7, std::size_t{4096}, std::uint64_t{1} << 40, short{12}}),
            "-7 4096 1099511627776 12");
}

TEST(FormatString, TheTextOfTheCurrentLanguage) {
  {
    const kaocg_test::ScopedLanguage english(res::Language::English);
    EXPECT_EQ(res::FormatString(res::IDS_TOOL_CANNOT_OPEN, {"a.s13"}), "cannot open a.s13");
  }
  const kaocg_test::ScopedLanguage japanese(res::Language::Japanese);
  EXPECT_EQ(res::FormatString(res::IDS_TOOL_CANNOT_OPEN, {"a.s13"}), "a.s13 を開けません。");
}

// The placeholders a text uses, "%1" to "%9".
std::set<char> Placeholders(const std::string& text) {
  std::set<char> used;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') used.insert(text[i + 1]);
  return used;
}

// The tool's and the libraries' texts (ids 1000 to 1499) exist in both
// languages, the English one being its own, and take the same values.
TEST(StringTable, TheToolsTextsAreInBothLanguagesWithTheSamePlaceholders) {
  int texts = 0;
  for (int id = 1000; id <= 1499; ++id) {
    std::string japanese, english;
    {
      const kaocg_test::ScopedLanguage speaking(res::Language::Japanese);
      japanese = res::LoadString(id);
    }
    {
      const kaocg_test::ScopedLanguage speaking(res::Language::English);
      english = res::LoadString(id);
    }
    if (japanese.empty()) {
      EXPECT_TRUE(english.empty()) << id;
      continue;
    }
    ++texts;
    EXPECT_NE(english, japanese) << id << " has no English text of its own";
    EXPECT_EQ(Placeholders(english), Placeholders(japanese)) << id << ": " << english << " / " << japanese;
  }
  EXPECT_GT(texts, 0);
}

}  // namespace
