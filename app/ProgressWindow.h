// The progress window: a small modeless window with a text and a bar, shown
// while the document loads and while every face is reset. It is pumped only
// by its steps, never by an event loop of its own.
#pragma once

#include <QFont>
#include <QString>

#include "ui/DialogTemplate.h"

class QWidget;
class QLabel;
class QProgressBar;
class CS13KaoCgEditApp;

// Opens the progress window in the given font (the document's list font),
// or returns the open one unchanged (its text and range stay). Returns null
// when it cannot be made. With showAfterMs, the window is made at once but
// shows only when the work is still running that long after: at the first
// step from then on, or when the event loop runs then.
QWidget* CreateProgressWindow(QWidget* parent, const QString& text, int range,
                              const QFont& font = kaocg_ui::MakeListFont(), int showAfterMs = 0);

// Advances the application's progress window by count (one by default) and
// repaints it at once (once it shows).
void StepProgressWindow(CS13KaoCgEditApp& app, int count = 1);

// Closes the application's progress window, if one is open.
void CloseProgressWindow(CS13KaoCgEditApp& app);

// Position of the bar when the last progress window was closed.
int LastClosedProgressPosition();

// The open progress window's parts, for the tests; null when none is open.
QWidget* FindProgressWindow();
QLabel* ProgressWindowText(QWidget* w);
QProgressBar* ProgressWindowBar(QWidget* w);
