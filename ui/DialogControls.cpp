#include "ui/DialogControls.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

namespace kaocg_ui {
namespace {

// A widget for one of the kinds the shared builder leaves out; null for
// the kinds it makes.
QWidget* CreateExtraControl(QWidget* parent, const res::DlgControl& c) {
  switch (c.kind) {
    case res::ControlKind::GroupBox:
      return new QGroupBox(QString::fromUtf8(c.text), parent);
    case res::ControlKind::BlackRect: {
      auto* w = new QWidget(parent);
      QPalette p = w->palette();
      p.setColor(QPalette::Window, Qt::black);
      w->setPalette(p);
      w->setAutoFillBackground(true);
      return w;
    }
    case res::ControlKind::VScrollBar:
    case res::ControlKind::HScrollBar: {
      auto* bar = new QScrollBar(c.kind == res::ControlKind::VScrollBar ? Qt::Vertical : Qt::Horizontal, parent);
      bar->setRange(0, 0);
      // Scroll bars are no Tab stops in the editor's dialogs.
      bar->setFocusPolicy(Qt::NoFocus);
      bar->setEnabled(false);
      return bar;
    }
    default:
      return nullptr;
  }
}

}  // namespace

ControlMap CreateDialogControls(QWidget* parent, const res::DlgTemplate& t) {
  ControlMap map;
  for (const res::DlgControl& c : t.controls) {
    if (QWidget* w = CreateExtraControl(parent, c)) {
      w->setFont(TemplateFont(t));
      w->setGeometry(DluToPixels(t, c.rect));
      if (c.id != res::IDC_STATIC) map.insert(c.id, w);
      continue;
    }
    // One control at a time keeps the template order among both kinds.
    res::DlgTemplate one = t;
    one.controls = std::span<const res::DlgControl>(&c, 1);
    const ControlMap made = CreateTemplateControls(parent, one);
    for (auto it = made.begin(); it != made.end(); ++it) map.insert(it.key(), it.value());
  }
  return map;
}

bool PressFocusedButton(QWidget* dialog, QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (!enter || (e->modifiers() != Qt::NoModifier && e->modifiers() != Qt::KeypadModifier)) return false;
  auto* b = qobject_cast<QPushButton*>(dialog->focusWidget());
  if (!b || !b->isEnabled() || b->parentWidget() != dialog) return false;
  b->click();
  return true;
}

}  // namespace kaocg_ui
