/*
 * Builds the search dialog from its resource template and keeps it modeless. Each search reads the
 * direction from the two radio buttons and the text from the edit field. The find-next button and
 * Enter both start a search. The walk over the list is left to kaocg::FindOfficerPosition, which
 * reads names through the target. A hit goes back to the target to be selected and shown. A miss
 * leaves the selection as it was and shows a notice. Closing only hides the dialog, so the text
 * and direction stay for the next search.
 */
#include "ui/RetrieveDlg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>

#include "facedata/OfficerSearch.h"
#include "res/strings.h"
#include "res/templates.h"
#include "ui/DialogControls.h"
#include "ui/DialogTemplate.h"

CRetrieveDlg::CRetrieveDlg(const kaocg_ui::ViewServices& services, kaocg_ui::IOfficerSearchTarget* target,
                           QWidget* parent)
    : QDialog(parent), m_target(target), m_messages(services.messages), m_direction(kaocg::kSearchDown) {
  const res::DlgTemplate* t = res::FindDialogTemplate(res::IDD_RETRIEVE);
  setWindowTitle(QString::fromUtf8(t->caption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Its own font: the list font of its parent view is not the dialog's.
  setFont(kaocg_ui::TemplateFont(*t));
  m_controls = kaocg_ui::CreateTemplateControls(this, *t);
  setFixedSize(kaocg_ui::DialogClientSize(*t));
  // Modeless: the list stays usable while the dialog is open, and ShowCentred uses show(), not
  // exec().
  setModal(false);

  m_text = qobject_cast<QLineEdit*>(GetDlgItem(res::IDC_FIND_TEXT));
  m_up = qobject_cast<QRadioButton*>(GetDlgItem(res::IDC_FIND_UP));
  m_down = qobject_cast<QRadioButton*>(GetDlgItem(res::IDC_FIND_DOWN));
  // Downward is checked at the start, which matches the m_direction set above.
  m_down->setChecked(true);
  connect(qobject_cast<QPushButton*>(GetDlgItem(res::IDC_FIND_NEXT)), &QPushButton::clicked, this,
          [this] { FindNext(); });
  connect(qobject_cast<QPushButton*>(GetDlgItem(res::IDC_FIND_CANCEL)), &QPushButton::clicked, this,
          [this] { hide(); });
}

CRetrieveDlg::~CRetrieveDlg() = default;

void CRetrieveDlg::Retranslate() {
  const res::DlgTemplate* t = res::FindDialogTemplate(res::IDD_RETRIEVE);
  setWindowTitle(QString::fromUtf8(t->caption));
  kaocg_ui::ApplyTemplateTexts(m_controls, *t);
}

void CRetrieveDlg::ShowCentred(QWidget* over) {
  if (isVisible()) return;
  kaocg_ui::CenterOverWindow(this, over);
  show();
  activateWindow();
}

QString CRetrieveDlg::SearchText() const { return m_text->text(); }

// Only a checked button changes the direction; with neither checked, the last direction stays.
void CRetrieveDlg::UpdateData() {
  if (m_up->isChecked()) m_direction = kaocg::kSearchUp;
  if (m_down->isChecked()) m_direction = kaocg::kSearchDown;
}

void CRetrieveDlg::FindNext() {
  UpdateData();
  const QString text = SearchText();
  if (text.isEmpty()) return;
  if (!m_target || !m_target->HasDocument()) return;
  // QString already holds UTF-16, so its code units are copied unchanged into the char16_t string
  // that the search takes.
  const std::u16string wanted(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
  // Starts from the target's selected row (-1 when none is selected) and reads each name through
  // the target only as the walk reaches it.
  const int found = kaocg::FindOfficerPosition(
      m_target->ItemCount(), m_target->SelectedPosition(), m_direction, wanted,
      [this](int position) { return m_target->NameAt(position); });
  if (found >= 0) {
    m_target->ShowFoundItem(found);
    return;
  }
  // The selection stays where it was.
  if (m_messages) m_messages->Ask(0, kaocg_ui::LoadQString(res::IDS_OFFICER_NOT_FOUND));
}

void CRetrieveDlg::keyPressEvent(QKeyEvent* e) {
  // Enter presses the focused button; anywhere else it is 次を検索.
  if (kaocg_ui::PressFocusedButton(this, e)) return;
  const bool plain = e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier;
  if (plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    FindNext();
    return;
  }
  // Esc hides the dialog (QDialog's cancel), keeping text and direction.
  QDialog::keyPressEvent(e);
}
