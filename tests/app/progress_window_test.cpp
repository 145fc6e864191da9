/*
 * Tests the progress-window helpers. CreateProgressWindow makes a window, or hands back the one
 * already open, and SetProgressWindow gives it to the app. StepProgressWindow then moves its bar,
 * never past the maximum. CloseProgressWindow closes it and records the final position that
 * LastClosedProgressPosition returns, while FindProgressWindow reports the window that is open. A
 * window made with a delay stays hidden until a step or the event loop comes after that delay.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTest>

#include <chrono>
#include <thread>

#include "app/ProgressWindow.h"
#include "app/S13KaoCgEditApp.h"

namespace {

TEST(ProgressWindow, OpensWithTextAndRangeAndStaysAtItsMaximum) {
  CS13KaoCgEditApp app;
  QWidget* w = CreateProgressWindow(nullptr, QStringLiteral("読み込み中"), 3);
  ASSERT_NE(w, nullptr);
  app.SetProgressWindow(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(ProgressWindowText(w)->text(), QStringLiteral("読み込み中"));
  QProgressBar* bar = ProgressWindowBar(w);
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 3);
  EXPECT_EQ(bar->value(), 0);
  // Steps past the maximum stay clamped. With a maximum of 3, i = 4 and i = 5 both leave the bar
  // at min(i, 3) = 3.
  for (int i = 1; i <= 5; ++i) {
    StepProgressWindow(app);
    EXPECT_EQ(bar->value(), std::min(i, 3));
  }
  CloseProgressWindow(app);
  EXPECT_EQ(app.ProgressWindow(), nullptr);
  EXPECT_EQ(FindProgressWindow(), nullptr);
}

TEST(ProgressWindow, StepsGivenAtOnceAdvanceByTheirCountUpToTheMaximum) {
  CS13KaoCgEditApp app;
  QWidget* w = CreateProgressWindow(nullptr, QStringLiteral("読み込み中"), 43);
  app.SetProgressWindow(w);
  // 38 then 10 would reach 48, but the bar stops at its maximum of 43. That clamped value is also
  // what the close records.
  StepProgressWindow(app, 38);
  EXPECT_EQ(ProgressWindowBar(w)->value(), 38);
  StepProgressWindow(app, 10);
  EXPECT_EQ(ProgressWindowBar(w)->value(), 43);
  CloseProgressWindow(app);
  EXPECT_EQ(LastClosedProgressPosition(), 43);
}

TEST(ProgressWindow, ASecondOpenReturnsTheOpenWindowUnchanged) {
  CS13KaoCgEditApp app;
  QWidget* first = CreateProgressWindow(nullptr, QStringLiteral("一"), 43);
  app.SetProgressWindow(first);
  StepProgressWindow(app);
  // While one is open, a new create returns it and ignores the new text and range. The first
  // window keeps "一", 43 and its one step.
  QWidget* second = CreateProgressWindow(nullptr, QStringLiteral("二"), 5);
  EXPECT_EQ(second, first);
  EXPECT_EQ(ProgressWindowText(first)->text(), QStringLiteral("一"));
  EXPECT_EQ(ProgressWindowBar(first)->maximum(), 43);
  EXPECT_EQ(ProgressWindowBar(first)->value(), 1);
  CloseProgressWindow(app);

  // After the close a new one is made afresh.
  QWidget* third = CreateProgressWindow(nullptr, QStringLiteral("三"), 5);
  app.SetProgressWindow(third);
  EXPECT_EQ(ProgressWindowText(third)->text(), QStringLiteral("三"));
  EXPECT_EQ(ProgressWindowBar(third)->value(), 0);
  CloseProgressWindow(app);
}

// With no window set, neither call fails and the app still holds none.
TEST(ProgressWindow, StepAndCloseWithoutAWindowDoNothing) {
  CS13KaoCgEditApp app;
  StepProgressWindow(app);
  CloseProgressWindow(app);
  EXPECT_EQ(app.ProgressWindow(), nullptr);
}

TEST(ProgressWindow, IsCentredOverItsParent) {
  CS13KaoCgEditApp app;
  QWidget parent;
  parent.setGeometry(100, 100, 800, 600);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  QWidget* w = CreateProgressWindow(&parent, QStringLiteral("x"), 1);
  app.SetProgressWindow(w);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  // A difference of 1 pixel is allowed on each axis for rounding when centring.
  const QPoint c = w->frameGeometry().center();
  const QPoint pc = parent.frameGeometry().center();
  EXPECT_LE(std::abs(c.x() - pc.x()), 1);
  EXPECT_LE(std::abs(c.y() - pc.y()), 1);
  CloseProgressWindow(app);
}

// The load opens its window to show only when the load is not over at once.
TEST(ProgressWindow, AWindowThatWaitsShowsAtTheFirstStepAfterItsDelay) {
  CS13KaoCgEditApp app;
  QWidget parent;
  parent.setGeometry(100, 100, 800, 600);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  // The last argument is the delay before the window may show: 200 here.
  QWidget* w = CreateProgressWindow(&parent, QStringLiteral("読み込み中"), 43, kaocg_ui::MakeListFont(), 200);
  ASSERT_NE(w, nullptr);
  app.SetProgressWindow(w);
  EXPECT_EQ(FindProgressWindow(), w);
  // 1 + 3 = 4 steps are counted while the window is still hidden.
  StepProgressWindow(app);
  StepProgressWindow(app, 3);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(ProgressWindowBar(w)->value(), 4);
  // The work keeps the event loop away; its next step after the delay shows
  // the window, centred over its parent, with the steps taken so far.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  // The sleep kept the event loop from running. Only this step, coming after the delay, can show
  // the window, and it counts to 5.
  StepProgressWindow(app);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(ProgressWindowBar(w)->value(), 5);
  EXPECT_EQ(ProgressWindowText(w)->text(), QStringLiteral("読み込み中"));
  EXPECT_LE(std::abs(w->frameGeometry().center().x() - parent.frameGeometry().center().x()), 1);
  CloseProgressWindow(app);
  EXPECT_EQ(LastClosedProgressPosition(), 5);
}

TEST(ProgressWindow, AWindowThatWaitsShowsWhenTheEventLoopRunsPastItsDelay) {
  CS13KaoCgEditApp app;
  QWidget* w = CreateProgressWindow(nullptr, QStringLiteral("x"), 5, kaocg_ui::MakeListFont(), 50);
  app.SetProgressWindow(w);
  EXPECT_FALSE(w->isVisible());
  // A message box of the load, say, runs the event loop.
  QTest::qWait(150);
  // 150 ms of event loop passes the 50 ms delay, and the window shows without any step.
  EXPECT_TRUE(w->isVisible());
  CloseProgressWindow(app);
}

TEST(ProgressWindow, WorkOverBeforeTheDelayNeverShowsTheWindowAndStillCountsItsSteps) {
  CS13KaoCgEditApp app;
  // Held by QPointer so the test can see when the window is deleted. The 60 s delay is never
  // reached.
  QPointer<QWidget> w = CreateProgressWindow(nullptr, QStringLiteral("x"), 43, kaocg_ui::MakeListFont(), 60000);
  app.SetProgressWindow(w);
  for (int i = 0; i < 5; ++i) StepProgressWindow(app);
  // 5 + 38 = 43 reaches the maximum while the window is still hidden.
  StepProgressWindow(app, 38);
  EXPECT_FALSE(w->isVisible());
  CloseProgressWindow(app);
  EXPECT_EQ(LastClosedProgressPosition(), 43);
  // Lets the event loop run the deferred deletion before checking that the window is gone.
  QTest::qWait(10);
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(FindProgressWindow(), nullptr);
}

}  // namespace
