// The second start's hand-over where no system finds a window by its title
// for us: the running editor listens on a local socket beside its mutex and
// answers whether its main window has the title asked for.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "app/S13KaoCgEditApp.h"
#include "app/startup/Environment.h"
#include "platform/Mutex.h"

namespace {

// One line each way: the question carries the title, the answer is "1" when
// this editor's main window has exactly that title (it then comes forward)
// and "0" otherwise.
constexpr char kAskPrefix[] = "ACTIVATE ";

}  // namespace

QString EditorSocketName() {
  return QDir(QString::fromStdString(platform::DefaultMutexFolder()))
      .filePath(QString::fromUtf8(kaocg::kGlobalMutexPrefix) + QString::fromUtf8(kaocg::kEditorMutexName) +
                QStringLiteral(".socket"));
}

bool CEditorWindowFinder::ActivateWindowByTitle(std::string_view title) {
  QLocalSocket socket;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QByteArray answer;
  bool failed = false;
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QLocalSocket::connected, &loop, [&] {
    socket.write(QByteArray(kAskPrefix) + QByteArray(title.data(), static_cast<int>(title.size())) + '\n');
  });
  QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
    answer += socket.readAll();
    if (answer.contains('\n')) loop.quit();
  });
  QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, [&] {
    failed = true;
    loop.quit();
  });
  // The answer is awaited in a loop of its own, so that a running editor in
  // this same process (the tests) can answer as well.
  socket.connectToServer(EditorSocketName());
  timer.start(m_timeoutMs);
  if (!failed && !answer.contains('\n')) loop.exec();
  return !failed && answer.startsWith('1');
}

bool CS13KaoCgEditApp::ListenForSecondStarts() {
  if (m_server) return true;
  m_server = new QLocalServer(this);
  // The editor mutex is held, so a socket left behind is a dead editor's.
  QLocalServer::removeServer(EditorSocketName());
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_server->listen(EditorSocketName())) return false;
  connect(m_server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = m_server->nextPendingConnection()) {
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      connect(s, &QLocalSocket::readyRead, s, [this, s] {
        if (!s->canReadLine()) return;
        const QByteArray line = s->readLine(4096).trimmed();
        bool match = false;
        if (line.startsWith(kAskPrefix) && m_mainWindow) {
          const QString title = QString::fromUtf8(line.mid(int(sizeof(kAskPrefix)) - 1));
          match = m_mainWindow->windowTitle() == title;
          if (match) {
            QWidget* target = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                : m_mainWindow.data();
            if (m_mainWindow->isMinimized()) m_mainWindow->showNormal();
            target->raise();
            target->activateWindow();
          }
        }
        s->write(match ? "1\n" : "0\n");
        s->flush();
      });
    }
  });
  return true;
}

