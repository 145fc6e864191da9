// Test main for the GUI tests (tests/app and tests/ui): Qt's offscreen
// platform and a private runtime folder are chosen before the application
// object exists, since the binary also runs at build time to list its tests.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <string>

#include "platform/ProcessEnvironment.h"
#include "res/Language.h"
#include "support/TempDir.h"
#include "ui/DialogTemplate.h"

// The leak check at exit of GCC 12's sanitizer runtime can stop with
// "Tracer caught signal 11" while it walks its record of the dynamic TLS
// blocks of the libraries Qt's plugins load: the record holds a bogus block
// (seen as "DTLS 9 at 0x554"), and whether it does changes with the test
// binary's layout. Without that record the leak check still runs over every
// heap block, the threads' stacks and their static TLS.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv) {
  platform::SetEnvironmentValue("QT_QPA_PLATFORM", "offscreen");
  // Removed with everything in it when main returns; Qt wants a runtime
  // folder that only its owner may enter.
  const kaocg_test::TempDir runtime;
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  platform::SetEnvironmentValue("XDG_RUNTIME_DIR", runtime.path().string().c_str());
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  kaocg_ui::InstallFontSubstitutions();
  // The tests expect the editor's own Japanese texts, whatever the machine's
  // locale; a test of English sets it for its own duration.
  res::SetLanguage(res::Language::Japanese);
  return RUN_ALL_TESTS();
}
