#include "ui/DialogControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QWidget>

#include <vector>

namespace kaocg_ui {
namespace {

bool MadeHere(res::ControlKind kind) {
  switch (kind) {
    case res::ControlKind::Edit:
    case res::ControlKind::RadioButton:
    case res::ControlKind::ComboBox:
    case res::ControlKind::IconList:
      return true;
    default:
      return false;
  }
}

QWidget* Create(QWidget* parent, const res::DlgTemplate& t, const res::DlgControl& c) {
  const QRect r = DluToPixels(t, c.rect);
  QWidget* w = nullptr;
  switch (c.kind) {
    case res::ControlKind::Edit:
      w = new QLineEdit(QString::fromUtf8(c.text), parent);
      break;
    case res::ControlKind::RadioButton:
      // Radio buttons of one parent exclude each other: a template holds one
      // group.
      w = new QRadioButton(QString::fromUtf8(c.text), parent);
      break;
    case res::ControlKind::ComboBox: {
      // Without an edit field: typed text could name no entry, and Enter
      // reaches the dialog as it does from the other controls.
      auto* combo = new QComboBox(parent);
      combo->setFont(TemplateFont(t));
      combo->setGeometry(r.x(), r.y(), r.width(), combo->sizeHint().height());
      return combo;
    }
    case res::ControlKind::IconList: {
      auto* list = new QListView(parent);
      list->setViewMode(QListView::IconMode);
      list->setMovement(QListView::Static);
      list->setResizeMode(QListView::Adjust);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setEditTriggers(QAbstractItemView::NoEditTriggers);
      list->setDragEnabled(false);
      list->setWordWrap(true);
      w = list;
      break;
    }
    default:
      return nullptr;
  }
  w->setFont(TemplateFont(t));
  w->setGeometry(r);
  return w;
}

}  // namespace

ControlMap CreateDialogControls(QWidget* parent, const res::DlgTemplate& t) {
  // The shared builder makes the static texts and buttons; the kinds that
  // only plain dialogs use are made here.
  std::vector<res::DlgControl> shared;
  for (const res::DlgControl& c : t.controls)
    if (!MadeHere(c.kind)) shared.push_back(c);
  res::DlgTemplate sharedOnly = t;
  sharedOnly.controls = shared;
  ControlMap map = CreateTemplateControls(parent, sharedOnly);

  QWidget* previous = nullptr;
  for (const res::DlgControl& c : t.controls) {
    QWidget* w = MadeHere(c.kind) ? Create(parent, t, c) : map.value(c.id, nullptr);
    if (!w) continue;
    if (MadeHere(c.kind) && c.id != res::IDC_STATIC) map.insert(c.id, w);
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !MadeHere(c.kind))
      b->setText(ButtonCaption(c.text));
    if (w->focusPolicy() == Qt::NoFocus) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
  return map;
}

QSize DialogClientSize(const res::DlgTemplate& t) {
  return QSize(DluToPixelsX(t, t.cx), DluToPixelsY(t, t.cy));
}

QString ButtonCaption(const char* templateText) {
  QString text = QString::fromUtf8(templateText);
  text.remove(QStringLiteral("&\r"));
  text.remove(QLatin1Char('\r'));
  return text;
}

}  // namespace kaocg_ui
