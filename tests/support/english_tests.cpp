// Linked into a test binary whose tests check the words of English texts:
// the string table answers in English for every test of the binary, as it
// does on a machine without a locale.
#include <gtest/gtest.h>

#include "res/Language.h"

namespace {

class EnglishTexts : public ::testing::Environment {
 public:
  void SetUp() override { res::SetLanguage(res::Language::English); }
};

const ::testing::Environment* const kEnglish = ::testing::AddGlobalTestEnvironment(new EnglishTexts);

}  // namespace
