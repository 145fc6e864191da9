// Test main for kaocgtool's tests: they speak English, as a machine without
// a locale does, whatever the locale of the machine that runs them; the tool
// is told the same language (RunKaocgTool passes --lang), so that texts the
// tests take from the string table match what the tool prints.
#include <gtest/gtest.h>

#include "res/Language.h"

int main(int argc, char** argv) {
  res::SetLanguage(res::Language::English);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
