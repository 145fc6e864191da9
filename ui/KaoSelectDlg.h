// CKaoSelectDlg: picks one face number. In change mode it offers the stored
// faces for the selected officer; in register mode the user slots that an
// imported picture can go to. A combo box chooses the face category, the
// list below shows each face of it as its thumbnail with the name of the
// officer that uses it, or "未登録".
#pragma once

#include <QDialog>
#include <QHash>

#include <vector>

#include "facedata/FaceCategories.h"
#include "ui/ViewServices.h"

class QComboBox;
class QListView;
class QPushButton;

namespace kaocg_ui {
class CFaceListModel;
}  // namespace kaocg_ui

class CKaoSelectDlg : public QDialog {
  Q_OBJECT

 public:
  // mode: kaocg::kFaceSelectChange or kaocg::kFaceSelectRegister. Of
  // services it takes the document (the roster whose faces are listed, its
  // edition, the last category position that change mode opens on and
  // every category change stores, the guides' do-not-show-again values),
  // the stored faces (which user slots hold a picture), the thumbnails and
  // the message boxes (the register mode's guides); nothing is owned.
  CKaoSelectDlg(int mode, const kaocg_ui::ViewServices& services, QWidget* parent = nullptr);
  ~CKaoSelectDlg() override;

  // Fills the dialog, shows the register mode's first guide, then runs the
  // dialog modally: QDialog::Accepted (1) when a face was confirmed,
  // QDialog::Rejected otherwise.
  int DoModal();

  // The confirmed face number, -1 until one is confirmed. In the expansion
  // edition a face of 1198 ... 1337 stands for the one 21 higher (see
  // kaocg::FaceForOfficer).
  int SelectedFace() const { return m_selectedFace; }
  int Mode() const { return m_mode; }

  // The widget made for a control id, or null.
  QWidget* GetDlgItem(int id) const { return m_controls.value(id, nullptr); }
  QComboBox* CategoryCombo() const { return m_combo; }
  QListView* FaceList() const { return m_list; }
  QPushButton* OkButton() const { return m_ok; }

  // The items listed now.
  const std::vector<kaocg::FaceListItem>& Items() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bushou_manager* Roster() const { return m_services.document ? m_services.document->Roster() : nullptr; }
  void OnInitDialog();
  void OnCategoryChange();
  void FillFaceList();
  void UpdateOkButton();
  void OnOK();
  const kaocg::FaceCategory* CurrentCategory() const;
  int SelectedPosition() const;
  bool CanConfirm() const;
  void ShowGuide(int guide, int stringId);

  int m_mode;
  kaocg_ui::ViewServices m_services;
  bool m_expansion;
  int m_selectedFace = -1;
  QHash<int, QWidget*> m_controls;
  QComboBox* m_combo = nullptr;
  QListView* m_list = nullptr;
  QPushButton* m_ok = nullptr;
  kaocg_ui::CFaceListModel* m_model = nullptr;
};
