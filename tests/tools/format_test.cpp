// The placeholders of the string table's texts, filled without Qt: "%1" to
// "%9" in order, the way the window side's QString::arg reads the same texts.
#include <gtest/gtest.h>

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

}  // namespace
