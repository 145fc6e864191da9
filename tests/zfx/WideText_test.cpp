/*
 * Checks that WideToUtf8 encodes one-, two-, three- and four-byte sequences, and that it gives the
 * same three replacement bytes for a lone surrogate and for a value past the code point range. It
 * also checks that a null pointer gives an empty string, and that UTF-8 text converted to wide and
 * back comes out unchanged.
 */
#include "zfx/WideText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zfx::Utf8ToWide;
using zfx::WideToUtf8;

TEST(WideText, WideToUtf8EncodesEveryLengthAndReplacesNonCodePoints) {
  struct Case {
    std::wstring wide;
    std::string utf8;
  };
  // Where wchar_t has 16 bits a code point beyond U+FFFF is a surrogate
  // pair, and no unit can hold a value beyond U+10FFFF.
  constexpr bool kWide32 = sizeof(wchar_t) == 4;
  std::vector<Case> cases = {Case{L"A", "A"}, Case{L"\x00E9", "\xC3\xA9"}, Case{L"顔", "\xE9\xA1\x94"},
                             Case{kWide32 ? std::wstring(1, static_cast<wchar_t>(0x1F600))
                                          : std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)},
                                  "\xF0\x9F\x98\x80"},
                             Case{std::wstring(1, static_cast<wchar_t>(0xD800)), "\xEF\xBF\xBD"}};
  // Only a 32-bit wchar_t can hold 0x110000, so this case is added only there.
  if (kWide32) cases.push_back(Case{std::wstring(1, static_cast<wchar_t>(0x110000)), "\xEF\xBF\xBD"});
  for (const Case& c : cases) {
    EXPECT_EQ(WideToUtf8(c.wide.c_str()), c.utf8);
  }
  EXPECT_EQ(WideToUtf8(nullptr), "");
}

TEST(WideText, WellFormedTextSurvivesTheRoundTrip) {
  const std::string text = "G1T \xE9\xA1\x94 \xC3\xA9 \xF0\x9F\x98\x80";
  EXPECT_EQ(WideToUtf8(Utf8ToWide(text).c_str()), text);
}

}  // namespace
