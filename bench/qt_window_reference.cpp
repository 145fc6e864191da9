// The start-up benchmark's reference: the least a Qt Widgets program does to
// put one window on the screen. It shows a window, lets the event loop paint
// it once and ends; the editor's start beyond this time is the editor's own.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QWidget window;
  window.resize(640, 480);
  window.show();
  QTimer::singleShot(0, &qt, [] { QCoreApplication::exit(0); });
  return QApplication::exec();
}
