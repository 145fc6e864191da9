// Sets the language of the string table for one test and puts the old one
// back, for the tests that read a text whose words they check.
#pragma once

#include "res/Language.h"

namespace kaocg_test {

class ScopedLanguage {
 public:
  explicit ScopedLanguage(res::Language language) : old_(res::CurrentLanguage()) { res::SetLanguage(language); }
  ~ScopedLanguage() { res::SetLanguage(old_); }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;

 private:
  res::Language old_;
};

}  // namespace kaocg_test
