#include "app/PlainMessage.h"

#include <QMessageBox>
#include <QPushButton>

#include "res/strings.h"
#include "ui/DialogTemplate.h"

namespace kaocg_ui {
namespace {

std::function<void(const QString&)>& Handler() {
  static std::function<void(const QString&)> handler;
  return handler;
}

}  // namespace

void ShowPlainMessage(const QString& text, QWidget* owner) {
  if (Handler()) {
    Handler()(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, LoadQString(res::IDS_APP_TITLE), text, QMessageBox::Ok, owner);
  // Our text, not the toolkit's (which a translation of Qt would change).
  box.button(QMessageBox::Ok)->setText(LoadQString(res::IDS_BUTTON_OK));
  box.exec();
}

void SetPlainMessageHandler(std::function<void(const QString&)> handler) {
  Handler() = std::move(handler);
}

}  // namespace kaocg_ui
