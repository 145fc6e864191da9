// The main window's place, kept in the settings store from one run to the
// next: its normal geometry, whether it was maximised, the selected officer
// and the officer list's scroll position.
#pragma once

#include <QList>
#include <QRect>

struct WindowPlacement {
  bool valid = false;      // false: nothing stored (or nothing usable)
  QRect normal;            // the window's geometry when not maximised
  bool maximized = false;
  int selectedRow = -1;    // -1: none
  int scrollX = 0;
  int scrollY = 0;
};

// What the settings store holds; valid only with a size stored.
WindowPlacement ReadWindowPlacement();
// Writes every value; false when the store refused one (the settings key is
// missing, as for every setting).
bool WriteWindowPlacement(const WindowPlacement& placement);

// The rectangle moved (and, when larger, shrunk) to lie whole inside the
// available area of the screen it overlaps most; inside the first screen
// (the primary one) when it overlaps none, as when the screen it was on is
// gone. Unchanged when there are no screens.
QRect KeepOnScreens(const QRect& rect, const QList<QRect>& available);
