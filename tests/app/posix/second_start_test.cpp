// The second start's hand-over off Windows: the running editor answers over
// its local socket (on Windows the system finds the window by its title).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>

#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// Whoever else reaches the socket (a stray program, a question cut off or
// far too long) is dropped without holding up the editor or its answers.
TEST(Startup, TheSocketDropsWhatIsNoQuestionAndStillAnswers) {
  CS13KaoCgEditApp app;
  CMainFrame frame;
  app.SetMainWindow(&frame);
  ASSERT_TRUE(app.ListenForSecondStarts());
  auto rawConnection = [] {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(EditorSocketName());
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return fd;
  };
  const int silent = rawConnection();
  const int flood = rawConnection();
  const std::string endless(64 * 1024, 'A');
  // The editor stops reading after a line's worth: the rest may not fit.
  ::send(flood, endless.data(), endless.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  const int gone = rawConnection();
  ::close(gone);
  QTest::qWait(20);
  // Dropped: the flood's connection reads end of file.
  char c;
  EXPECT_TRUE(QTest::qWaitFor([&] { return ::recv(flood, &c, 1, MSG_DONTWAIT) == 0; }, 2000));

  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  CEditorWindowFinder finder(2000);
  EXPECT_TRUE(finder.ActivateWindowByTitle(kTitle));
  EXPECT_FALSE(finder.ActivateWindowByTitle("S13KaoCgEdit"));
  ::close(silent);
  ::close(flood);
}

}  // namespace
