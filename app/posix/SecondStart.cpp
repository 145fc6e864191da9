// The second start's hand-over where no system finds a window by its title
// for us: the running editor listens on a local socket beside its mutex and
// answers whether its main window has the title asked for. Plain POSIX
// sockets watched by the event loop: Qt's network module would be loaded at
// every start for this one question.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/S13KaoCgEditApp.h"
#include "app/startup/Environment.h"
#include "platform/Mutex.h"

namespace {

// One line each way: the question carries the title, the answer is "1" when
// this editor's main window has exactly that title (it then comes forward)
// and "0" otherwise.
constexpr char kAskPrefix[] = "ACTIVATE ";
// A question longer than this is nobody's title: the connection is dropped.
constexpr std::size_t kLongestQuestion = 4096;

bool SocketAddress(const QString& path, sockaddr_un* address) {
  const QByteArray name = QFile::encodeName(path);
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  return true;
}

// Writes all of `bytes`, waiting for a full socket at most briefly.
bool WriteAll(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  std::size_t left = static_cast<std::size_t>(bytes.size());
  while (left > 0) {
    const ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// One asking editor's connection: reads its line, answers, closes.
class Connection final : public QObject {
 public:
  Connection(int fd, std::function<bool(const QByteArray&)> answer, QObject* parent)
      : QObject(parent), m_fd(fd), m_answer(std::move(answer)), m_notifier(fd, QSocketNotifier::Read, this) {
    connect(&m_notifier, &QSocketNotifier::activated, this, [this] { Read(); });
  }
  ~Connection() override { ::close(m_fd); }

 private:
  void Read() {
    char chunk[512];
    for (;;) {
      const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) return Finish();  // gone before asking
      m_line.append(chunk, static_cast<int>(n));
      const int end = m_line.indexOf('\n');
      if (end >= 0) {
        const bool match = m_answer(m_line.left(end).trimmed());
        WriteAll(m_fd, match ? QByteArray("1\n") : QByteArray("0\n"));
        return Finish();
      }
      if (static_cast<std::size_t>(m_line.size()) > kLongestQuestion) return Finish();
    }
  }
  void Finish() {
    m_notifier.setEnabled(false);
    deleteLater();
  }

  int m_fd;
  std::function<bool(const QByteArray&)> m_answer;
  QSocketNotifier m_notifier;
  QByteArray m_line;
};

// The listening socket; its file is removed with it.
class Listener final : public QObject {
 public:
  static Listener* Open(const QString& path, std::function<bool(const QByteArray&)> answer, QObject* parent) {
    sockaddr_un address;
    if (!SocketAddress(path, &address)) return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    // The editor mutex is held, so a socket left behind is a dead editor's.
    ::unlink(address.sun_path);
    // Only this user may ask; nobody can connect before listen().
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
      ::close(fd);
      return nullptr;
    }
    return new Listener(fd, address.sun_path, std::move(answer), parent);
  }
  ~Listener() override {
    ::close(m_fd);
    ::unlink(m_path.c_str());
  }

 private:
  Listener(int fd, std::string path, std::function<bool(const QByteArray&)> answer, QObject* parent)
      : QObject(parent), m_fd(fd), m_path(std::move(path)), m_answer(std::move(answer)),
        m_notifier(fd, QSocketNotifier::Read, this) {
    connect(&m_notifier, &QSocketNotifier::activated, this, [this] { Accept(); });
  }
  void Accept() {
    for (;;) {
      const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (client < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      new Connection(client, m_answer, this);
    }
  }

  int m_fd;
  std::string m_path;
  std::function<bool(const QByteArray&)> m_answer;
  QSocketNotifier m_notifier;
};

}  // namespace

QString EditorSocketName() {
  return QDir(QString::fromStdString(platform::DefaultMutexFolder()))
      .filePath(QString::fromUtf8(kaocg::kGlobalMutexPrefix) + QString::fromUtf8(kaocg::kEditorMutexName) +
                QStringLiteral(".socket"));
}

bool CEditorWindowFinder::ActivateWindowByTitle(std::string_view title) {
  sockaddr_un address;
  if (!SocketAddress(EditorSocketName(), &address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A local connect ends at once: nobody listening is refused, not awaited.
  int connected;
  do {
    connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (connected != 0 && errno == EINTR);
  if (connected != 0 ||
      !WriteAll(fd, QByteArray(kAskPrefix) + QByteArray(title.data(), static_cast<int>(title.size())) + '\n') ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  // The answer is awaited in a loop of its own, so that a running editor in
  // this same process (the tests) can answer as well.
  QByteArray answer;
  bool ended = false;
  {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QSocketNotifier readable(fd, QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
      char chunk[64];
      for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
          ended = true;
          break;
        }
        answer.append(chunk, static_cast<int>(n));
      }
      if (ended || answer.contains('\n')) loop.quit();
    });
    timer.start(m_timeoutMs);
    loop.exec();
  }
  ::close(fd);
  return answer.startsWith('1') && answer.contains('\n');
}

bool CS13KaoCgEditApp::ListenForSecondStarts() {
  if (m_server) return true;
  m_server = Listener::Open(
      EditorSocketName(),
      [this](const QByteArray& line) {
        if (!line.startsWith(kAskPrefix) || !m_mainWindow) return false;
        const QString title = QString::fromUtf8(line.mid(int(sizeof(kAskPrefix)) - 1));
        if (m_mainWindow->windowTitle() != title) return false;
        QWidget* target =
            QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_mainWindow.data();
        if (m_mainWindow->isMinimized()) m_mainWindow->showNormal();
        target->raise();
        target->activateWindow();
        return true;
      },
      this);
  return m_server != nullptr;
}
