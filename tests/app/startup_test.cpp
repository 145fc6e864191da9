/*
 * Tests the early exits of InitInstance with a fake display and a fake window finder. In each case
 * the start fails and no main frame is made. A held editor mutex leads to asking the running
 * editor to come forward, and to a message only if none answers. A held game mutex or too small a
 * display ends the start with its own message before any finder is asked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTest>

#include "app/MainFrame.h"
#include "app/PlainMessage.h"
#include "app/S13KaoCgEditApp.h"
#include "app/startup/Environment.h"
#include "platform/Display.h"
#include "platform/WindowFinder.h"

namespace {

const std::string kTitle = "『セルヴァリン』 顔変更エディタ";

struct FakeDisplay : platform::IDisplay {
  platform::DisplayMetrics m{32, 1024, 768};
  platform::DisplayMetrics PrimaryScreen() override { return m; }
};

struct FakeFinder : platform::IWindowFinder {
  bool found = false;
  std::vector<std::string> asked;
  bool ActivateWindowByTitle(std::string_view title) override {
    asked.emplace_back(title);
    return found;
  }
};

struct Messages {
  QStringList texts;
  Messages() { kaocg_ui::SetPlainMessageHandler([this](const QString& t) { texts << t; }); }
  ~Messages() { kaocg_ui::SetPlainMessageHandler({}); }
};

TEST(Startup, ASecondEditorBringsTheFirstForwardOrSaysItIsInUse) {
  // Holding the editor's mutex makes this app behave as a second start.
  platform::MutexHandle running = kaocg::CreateGlobalMutex(kaocg::kEditorMutexName);
  ASSERT_TRUE(running);
  for (bool found : {true, false}) {
    Messages messages;
    FakeDisplay display;
    FakeFinder finder;
    finder.found = found;
    CS13KaoCgEditApp app;
    EXPECT_FALSE(app.InitInstance(display, finder));
    // A running editor may show its title in the other language.
    const std::vector<std::string> asked =
        found ? std::vector<std::string>{kTitle} : std::vector<std::string>{kTitle, "Velmora 13 Face Editor"};
    EXPECT_EQ(finder.asked, asked);
    EXPECT_EQ(messages.texts,
              found ? QStringList() : QStringList{QStringLiteral("このアプリケーションは別のユーザーが使っています")});
    EXPECT_EQ(app.Frame(), nullptr);
  }
}

TEST(Startup, TheGameOrASmallDisplayEndsItWithItsMessageAndNoWindow) {
  struct Case {
    bool gameRunning;
    platform::DisplayMetrics display;
    const char* message;
  };
  const char* kGame = "『セルヴァリン』、または『セルヴァリン ヴェルタ』を終了してから、起動させてください。";
  const char* kDisplay = "800×600ピクセル以上、HighColor表示可能なディスプレイが必要です。";
  // The failing display cases sit at the edges: 8 bits per pixel, a width of 799 and a height of
  // 599.
  const Case cases[] = {
      {true, {32, 1024, 768}, kGame},
      // The game check comes before the display check.
      {true, {8, 640, 480}, kGame},
      {false, {8, 1024, 768}, kDisplay},
      {false, {32, 799, 600}, kDisplay},
      {false, {16, 800, 599}, kDisplay},
  };
  for (const Case& c : cases) {
    platform::MutexHandle game;
    // The handle is declared inside the loop, so the game's mutex is released at the end of each
    // case.
    if (c.gameRunning) game = kaocg::CreateGlobalMutex(kaocg::kGameMutexName);
    Messages messages;
    FakeDisplay display;
    display.m = c.display;
    FakeFinder finder;
    CS13KaoCgEditApp app;
    EXPECT_FALSE(app.InitInstance(display, finder));
    EXPECT_EQ(messages.texts, QStringList{QString::fromUtf8(c.message)});
    // Neither the game check nor the display check asks the finder anything.
    EXPECT_TRUE(finder.asked.empty());
    EXPECT_EQ(app.Frame(), nullptr);
  }
}

}  // namespace
