// The second start's hand-over off Windows: the running editor answers over
// its local socket (on Windows the system finds the window by its title).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>

#include "app/MainFrame.h"
#include "app/S13KaoCgEditApp.h"

namespace {

const std::string kTitle = "『セルヴァリン』 顔変更エディタ";

TEST(Startup, TheRunningEditorAnswersBySocketOnlyForItsExactTitle) {
  CS13KaoCgEditApp app;
  CEditorWindowFinder finder(2000);
  // Nobody listening yet.
  EXPECT_FALSE(finder.ActivateWindowByTitle(kTitle));

  CMainFrame frame;
  app.SetMainWindow(&frame);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  ASSERT_TRUE(app.ListenForSecondStarts());
  EXPECT_TRUE(finder.ActivateWindowByTitle(kTitle));
  EXPECT_FALSE(finder.ActivateWindowByTitle(kTitle + "(変更あり)"));
  EXPECT_FALSE(finder.ActivateWindowByTitle("S13KaoCgEdit"));

  // With the modified mark in the title the exact title is no longer found.
  frame.setWindowTitle(ComposeMainTitle(true));
  EXPECT_FALSE(finder.ActivateWindowByTitle(kTitle));

  frame.setWindowTitle(ComposeMainTitle(false));
  frame.showMinimized();
  QTest::qWait(10);
  EXPECT_TRUE(finder.ActivateWindowByTitle(kTitle));
  EXPECT_FALSE(frame.isMinimized());
}

}  // namespace
