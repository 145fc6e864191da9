// The wait cursor of a step the user waits for. It never stays over a
// dialog or a message: the step ends it before one opens, or pauses it.
#pragma once

#include <QApplication>

namespace kaocg_ui {

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The normal cursor back for as long as it lives, inside a WaitCursor.
class WaitCursorPause {
 public:
  WaitCursorPause() { QApplication::restoreOverrideCursor(); }
  ~WaitCursorPause() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  WaitCursorPause(const WaitCursorPause&) = delete;
  WaitCursorPause& operator=(const WaitCursorPause&) = delete;
};

}  // namespace kaocg_ui
