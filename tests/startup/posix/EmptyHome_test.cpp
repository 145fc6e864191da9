// The start-up looks for Wine prefixes, Steam libraries and bottles below
// the user's home: every test of this program runs with an empty home of its
// own, so that what the machine's user has installed (a ~/.wine made by any
// earlier Wine run, say) never reaches a test's expectations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class EmptyHome final : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* old = std::getenv("HOME");
    hadHome_ = old != nullptr;
    if (old) oldHome_ = old;
    std::string pattern = (std::filesystem::temp_directory_path() / "kaocg-home-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    if (hadHome_) ::setenv("HOME", oldHome_.c_str(), 1);
    else ::unsetenv("HOME");
    std::error_code ec;
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
  }

 private:
  bool hadHome_ = false;
  std::string oldHome_, home_;
};

[[maybe_unused]] ::testing::Environment* const kEmptyHome = ::testing::AddGlobalTestEnvironment(new EmptyHome);

}  // namespace
