#include "app/ProgressWindow.h"

#include <QApplication>

#include <algorithm>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include "app/S13KaoCgEditApp.h"
#include "ui/DialogTemplate.h"

namespace {

// The window class of a Windows build is registered while a window exists;
// the open window stands for it here, so that at most one exists.
QPointer<QWidget> g_open;
int g_lastClosedPosition = -1;

class CProgressWnd : public QWidget {
 public:
  explicit CProgressWnd(QWidget* parent)
      : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("ZEVA_S13KAOPROGRESSDLG"));
    setAttribute(Qt::WA_DeleteOnClose);
    const res::DlgTemplate* t = res::FindDialogTemplate(res::IDD_PROGRESS);
    m_controls = kaocg_ui::CreateTemplateControls(this, *t);
    // A popup with a modal frame and no caption: a dialog frame and border
    // around the template's client area.
    setFixedSize(kaocg_ui::DluToPixelsX(*t, t->cx), kaocg_ui::DluToPixelsY(*t, t->cy));
    setAutoFillBackground(true);
  }

  // What the window does for its (second) initialisation: takes the list
  // font of the document for itself and all its children.
  void InitFonts(const QFont& f) {
    setFont(f);
    for (QWidget* w : findChildren<QWidget*>()) w->setFont(f);
  }

  // A window that waits shows at the first step after the delay.
  void WaitBeforeShowing(int ms) {
    m_showAfterMs = ms;
    m_opened.start();
  }
  bool Due() const { return m_showAfterMs <= 0 || m_opened.hasExpired(m_showAfterMs); }
  bool Shown() const { return m_shown; }
  void SetShown() { m_shown = true; }

  QLabel* Text() const { return static_cast<QLabel*>(m_controls.value(res::IDC_PROGRESS_TEXT)); }
  QProgressBar* Bar() const {
    return static_cast<QProgressBar*>(m_controls.value(res::IDC_PROGRESS_BAR));
  }

 protected:
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    kaocg_ui::CenterOverWindow(this, parentWidget() ? parentWidget()->window() : nullptr);
  }

 private:
  kaocg_ui::ControlMap m_controls;
  QElapsedTimer m_opened;
  int m_showAfterMs = 0;
  bool m_shown = false;
};

CProgressWnd* AsProgress(QWidget* w) { return dynamic_cast<CProgressWnd*>(w); }

// The first showing: the window system maps the window, once. The main
// window under it may not have had its first paint yet (the start paints
// it after the load): it is painted first.
void ShowFirst(CProgressWnd* w) {
  w->SetShown();
  w->show();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
  if (owner && owner->isVisible()) owner->repaint();
}

void Paint(QWidget* w) {
  w->show();
  w->activateWindow();
  w->setFocus();
  // Repaints now: the load runs without returning to the event loop. The
  // window's repaint draws its children with it; repainting each child again
  // doubled the cost of every one of the load's 43 steps.
  w->repaint();
}

}  // namespace

QWidget* CreateProgressWindow(QWidget* parent, const QString& text, int range, const QFont& font, int showAfterMs) {
  if (g_open) {
    if (g_open->isMinimized()) g_open->showNormal();
    g_open->raise();
    g_open->activateWindow();
    return g_open;
  }
  auto* w = new CProgressWnd(parent);
  w->InitFonts(font);
  w->Text()->setText(text);
  w->Bar()->setRange(0, range);
  w->Bar()->setValue(0);
  g_open = w;
  if (showAfterMs > 0) {
    // A load that is over before then never shows it: its first paint cost
    // as much as the rest of a fast start.
    w->WaitBeforeShowing(showAfterMs);
    QPointer<CProgressWnd> waiting(w);
    QTimer::singleShot(showAfterMs, w, [waiting] {
      if (waiting && !waiting->Shown()) {
        ShowFirst(waiting);
        Paint(waiting);
      }
    });
    return w;
  }
  // Mapped once here; from then on each step repaints it directly.
  ShowFirst(w);
  Paint(w);
  return w;
}

void StepProgressWindow(CS13KaoCgEditApp& app, int count) {
  CProgressWnd* w = AsProgress(app.ProgressWindow());
  if (!w) return;
  QProgressBar* bar = w->Bar();
  // A bar never goes past its maximum, however many steps it is given.
  // Only the bar changes, and the bar repaints itself at once when its
  // value changes what it shows; the rest of the window was painted when it
  // opened, and no event can have spoilt it while the load runs.
  if (!w->Shown()) {
    if (count > 0)
      bar->setValue(bar->value() >= bar->maximum() - count ? bar->maximum() : bar->value() + count);
    if (!w->Due()) return;
    ShowFirst(w);
    Paint(w);
    return;
  }
  w->show();
  w->activateWindow();
  w->setFocus();
  if (count <= 0) return;
  bar->setValue(bar->value() >= bar->maximum() - count ? bar->maximum() : bar->value() + count);
}

void CloseProgressWindow(CS13KaoCgEditApp& app) {
  QWidget* w = app.ProgressWindow();
  if (!w) return;
  if (QProgressBar* bar = ProgressWindowBar(w)) g_lastClosedPosition = bar->value();
  w->close();  // deletes itself
  if (g_open == w) g_open = nullptr;
  app.SetProgressWindow(nullptr);
}

int LastClosedProgressPosition() { return g_lastClosedPosition; }

QWidget* FindProgressWindow() { return g_open; }
QLabel* ProgressWindowText(QWidget* w) {
  CProgressWnd* p = AsProgress(w);
  return p ? p->Text() : nullptr;
}
QProgressBar* ProgressWindowBar(QWidget* w) {
  CProgressWnd* p = AsProgress(w);
  return p ? p->Bar() : nullptr;
}
