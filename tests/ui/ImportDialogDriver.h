// Driving the import dialogs in tests: acting on a modal dialog from inside
// the loop that runs it, wheel and drop events, and pictures made in code.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "import/DIB.h"
#include "support/GradientPicture.h"

// Readable texts in the failure reports.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kaocg_test {

// Calls act on the next modal dialog of type T once it is on screen, from
// the event loop that runs it.
template <class T>
void WhenModal(std::function<void(T&)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
    act(*d);
  });
  timer->start();
}

// Runs a dialog modally with act working on it; act must end it.
template <class T>
int RunModal(T& dlg, std::function<void(T&)> act) {
  WhenModal<T>(std::move(act));
  return dlg.DoModal();
}

// Closes every modal dialog of type T that shows while it lives, and counts
// them: a guard for steps that must not open one.
template <class T>
class ModalCloser {
 public:
  ModalCloser() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) return;
      ++count;
      d->close();
    });
    timer_.start();
  }
  int count = 0;

 private:
  QTimer timer_;
};

// Presses the left button at from, moves to each point with it held and
// releases at the last.
inline void Drag(QWidget* w, QPoint from, std::initializer_list<QPoint> to) {
  QTest::mousePress(w, Qt::LeftButton, {}, from);
  QPoint last = from;
  for (QPoint p : to) QTest::mouseMove(w, last = p);
  QTest::mouseRelease(w, Qt::LeftButton, {}, last);
}

// Runs the event loop until done() holds or five seconds pass.
inline bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 5000) return false;
    QTest::qWait(5);
  }
  return true;
}

inline void SendWheel(QWidget* w, QPoint pos, QPoint angleDelta, Qt::KeyboardModifiers modifiers = {}) {
  QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), angleDelta, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

// Drags mime data onto a widget at pos and drops it there when the widget
// takes it; true when the drop was accepted.
inline bool SendDrop(QWidget* w, QPoint pos, QMimeData* data) {
  const Qt::DropActions actions = Qt::CopyAction;
  QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
  return drop.isAccepted();
}

// A 24-bit bottom-up picture of one colour.
inline void MakePlain(CDIB& d, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  ASSERT_TRUE(d.Create(w, -h, nullptr, 24));
  d.Fill(std::uint32_t{r} | std::uint32_t{g} << 8 | std::uint32_t{b} << 16);
}

// Pixel (x, y) of a 24-bit picture as 0xRRGGBB; 0xFFFFFFFF outside.
inline std::uint32_t Rgb(const CDIB& d, int x, int y) {
  const std::uint8_t* p = d.GetPixelAddress(x, y);
  return p ? (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0] : 0xFFFFFFFFu;
}

// The rows of a picture as bytes, padding left out; equal for equal
// pictures of any orientation.
inline std::vector<std::uint8_t> Pixels(const CDIB& d) {
  std::vector<std::uint8_t> out;
  const std::size_t row = (static_cast<std::size_t>(d.GetWidth()) * d.GetBitCount() + 7) / 8;
  for (int y = 0; y < d.GetHeight(); ++y) {
    const std::uint8_t* p = d.GetPixelAddress(0, y);
    out.insert(out.end(), p, p + row);
  }
  return out;
}

}  // namespace kaocg_test
