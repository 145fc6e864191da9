// The start-up sequence run against fakes of every service and of the
// window side, recording each step.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "platform/Display.h"
#include "platform/Services.h"
#include "platform/WinePrefix.h"
#include "platform/WindowFinder.h"
#include "support/PlatformFakes.h"
#include "support/TempDir.h"

namespace kaocg_test {

namespace fs = std::filesystem;

// Window title of the editor: the host receives it in the "show:" step, and the window finder is
// asked for it when another process already holds kEditorMutex. kInUse is the text expected when
// that window is not found. As the passing run shows, kEditorMutex is created first and stays
// held, while kGameMutex is created after it and released again.
inline constexpr char kTitle[] = "『セルヴァリン』 顔変更エディタ";
inline constexpr char kInUse[] = "このアプリケーションは別のユーザーが使っています";
inline constexpr char kEditorMutex[] = "Global\\ZEVA_VELM13_KAOCG_MUTEX";
inline constexpr char kGameMutex[] = "Global\\ZEVA_VELMORA_13_MUTEX";

// Records every call of the sequence, in order, and fails the steps asked.
class FakeHost final : public kaocg::IStartupHost {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void InitCommonControls(unsigned flags) override {
    log.push_back("controls:" + std::to_string(flags));
  }
  bool InitFramework() override { return Step("framework"); }
  bool InitComponents() override { return Step("components"); }
  void EnableControlContainer() override { log.push_back("containers"); }
  bool CreateDocumentTemplate() override { return Step("template"); }
  bool ProcessCommandLine(const kaocg::Installation& inst) override {
    installation = inst;
    return Step("commandline");
  }
  void ShowMainWindow(std::string_view title) override { log.push_back("show:" + std::string(title)); }
  bool HasCurrentDocument() override { return Step("document"); }
  bool LoadDocument() override { return Step("load"); }

  std::vector<std::string> log;
  std::vector<std::string> messages;
  // Name of the one step that returns false. Left empty, every step succeeds, because no step name
  // is empty.
  std::string failing;
  // What the document steps were given to work on.
  kaocg::Installation installation;

 private:
  // Each boolean step logs its name before it returns, so a failing step still appears as the last
  // entry of log.
  bool Step(const std::string& name) {
    log.push_back(name);
    return name != failing;
  }
};

class FakeDisplay final : public platform::IDisplay {
 public:
  platform::DisplayMetrics PrimaryScreen() override { return metrics; }
  // The default of 32 bits at 1024x768 passes the display checks.
  platform::DisplayMetrics metrics{32, 1024, 768};
};

class FakeWindows final : public platform::IWindowFinder {
 public:
  // Only an exact match counts as found, so a title with " *" appended is not found.
  bool ActivateWindowByTitle(std::string_view title) override {
    asked.emplace_back(title);
    return title == windowTitle;
  }
  std::string windowTitle;
  std::vector<std::string> asked;
};

// Log of a run where every step succeeds, in order. A failed run logs a leading part of it.
inline const std::vector<std::string> kFullLog = {
    "controls:255", "framework", "components", "containers", "template",
    "commandline", std::string("show:") + kTitle, "document", "load"};

class StartupTest : public ::testing::Test {
 public:
  // Members are built in declaration order: docs must exist before personal reads its folder, and
  // every fake must exist before scope installs them for the test's lifetime. The Wine prefix
  // given here has an empty root.
  StartupTest()
      : personal(docs.folder()),
        scope(platform::Services{&registry, &mutexes, &personal, nullptr, nullptr, nullptr, &noPrefix}) {}

  // Writes InstallInfo as a string under the edition key's Install subkey.
  void InstallGame(const char* editionKey, const std::string& folder) {
    registry.SetString(std::string(editionKey) + "\\Install", "InstallInfo", folder);
  }
  void InstallBase() { InstallGame("software\\ZEVA\\Velmora13", "/games/base/"); }

  bool Run() { return kaocg::InitInstance(host, display, windows, state); }

  TempDir docs;
  FakeRegistry registry;
  FakeMutexes mutexes;
  FakePersonalFolder personal;
  platform::WinePrefix noPrefix{""};
  platform::ScopedServices scope;
  FakeHost host;
  FakeDisplay display;
  FakeWindows windows;
  kaocg::StartupState state;
};

}  // namespace kaocg_test
