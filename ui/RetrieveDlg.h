// CRetrieveDlg: the modeless search dialog of the officer list. It finds
// the next officer whose name contains the search text, upward or downward
// from the current selection with wrap-around, and has the list show it.
// Hiding it keeps the text and the direction for the next search.
#pragma once

#include <QDialog>
#include <QHash>

#include "ui/ViewServices.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

class CRetrieveDlg : public QDialog {
  Q_OBJECT

 public:
  // target: the list searched; the message boxes of services show the
  // not-found notice. Nothing is owned. The dialog starts hidden, searching
  // downward.
  CRetrieveDlg(const kaocg_ui::ViewServices& services, kaocg_ui::IOfficerSearchTarget* target,
               QWidget* parent = nullptr);
  ~CRetrieveDlg() override;

  // The find command: when hidden, centres the dialog over `over` and shows
  // it; when already shown, leaves it where it is.
  void ShowCentred(QWidget* over);
  // The title and the controls' texts in the current language; what is
  // typed and the direction stay.
  void Retranslate();

  // Searches once with the text and direction of the controls.
  void FindNext();

  QString SearchText() const;
  // kaocg::kSearchUp (0) or kaocg::kSearchDown (1).
  int Direction() const { return m_direction; }

  // The widget made for a control id, or null.
  QWidget* GetDlgItem(int id) const { return m_controls.value(id, nullptr); }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void UpdateData();

  kaocg_ui::IOfficerSearchTarget* m_target;
  kaocg_ui::IMessageBoxes* m_messages;
  int m_direction;
  QHash<int, QWidget*> m_controls;
  QLineEdit* m_text = nullptr;
  QRadioButton* m_up = nullptr;
  QRadioButton* m_down = nullptr;
};
