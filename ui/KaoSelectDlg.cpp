#include "ui/KaoSelectDlg.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>

#include "facedata/Bushou.h"
#include "facedata/FaceStore.h"
#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "res/strings.h"
#include "res/templates.h"
#include "ui/DialogControls.h"
#include "ui/DialogTemplate.h"
#include "ui/ThumbnailList.h"

namespace kaocg_ui {

// The face list's items: what FillFaceList made, with each face's
// thumbnail index; the pictures are borrowed when drawn.
class CFaceListModel : public QAbstractListModel {
 public:
  CFaceListModel(bool expansion, CThumbnailList* thumbnails, QObject* parent)
      : QAbstractListModel(parent), m_expansion(expansion), m_thumbnails(thumbnails) {}

  void SetItems(std::vector<kaocg::FaceListItem> items) {
    beginResetModel();
    m_items = std::move(items);
    const int edition = m_expansion ? kaocg::kEditionExpansion : kaocg::kEditionBase;
    auto small = [edition](int face) { return FaceToImageNumber(face, kaocg_func::kFaceSmall, edition); };
    m_images.clear();
    for (const kaocg::FaceListItem& item : m_items)
      m_images.push_back(ThumbnailIndexOfFace(item.face, m_expansion, small));
    endResetModel();
  }
  const std::vector<kaocg::FaceListItem>& Items() const { return m_items; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return QVariant();
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
      case Qt::DisplayRole: {
        // Named in the current language: the officer's mark, or the text of
        // a face no officer uses.
        if (!m_items[row].officer) return LoadQString(res::IDS_UNASSIGNED_FACE);
        return OfficerDisplayName(*m_items[row].officer);
      }
      case Qt::DecorationRole: {
        // A face without a picture has a negative index and shows none. A
        // face the background decoding has not reached is decoded now.
        if (m_images[row] < 0 || !m_thumbnails) return QVariant();
        const QPixmap p = m_thumbnails->GetImage(m_images[row]);
        return p.isNull() ? QVariant() : QVariant(p);
      }
      case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter | Qt::AlignTop);
      default:
        return QVariant();
    }
  }

 private:
  bool m_expansion;
  CThumbnailList* m_thumbnails;
  std::vector<kaocg::FaceListItem> m_items;
  std::vector<int> m_images;
};

}  // namespace kaocg_ui

namespace {

// The guides of the settings store ("GUIDE_MSG_0", "GUIDE_MSG_1").
constexpr int kGuideChooseSlot = 0;  // message 407, before the slot is chosen
constexpr int kGuideRegistered = 1;  // message 414, after it is confirmed

// Room for a thumbnail with a name of up to ten characters under it.
constexpr QSize kFaceGrid(102, 100);

}  // namespace

CKaoSelectDlg::CKaoSelectDlg(int mode, const kaocg_ui::ViewServices& services, QWidget* parent)
    : QDialog(parent),
      m_mode(mode),
      m_services(services),
      m_expansion(Roster() && kaocg::IsExpansion(Roster()->GetEdition())) {
  const res::DlgTemplate* t = res::FindDialogTemplate(res::IDD_KAO_SELECT);
  setWindowTitle(QString::fromUtf8(t->caption));
  // A modal frame with caption and system menu: a close box, no resizing.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(kaocg_ui::TemplateFont(*t));
  m_controls = kaocg_ui::CreateTemplateControls(this, *t);
  setFixedSize(kaocg_ui::DialogClientSize(*t));

  m_combo = qobject_cast<QComboBox*>(GetDlgItem(res::IDC_FACE_CATEGORY));
  m_list = qobject_cast<QListView*>(GetDlgItem(res::IDC_FACE_LIST));
  m_ok = qobject_cast<QPushButton*>(GetDlgItem(res::IDOK));
  auto* cancel = qobject_cast<QPushButton*>(GetDlgItem(res::IDCANCEL));

  m_model = new kaocg_ui::CFaceListModel(m_expansion, m_services.thumbnails, this);
  m_list->setModel(m_model);
  m_list->setIconSize(QSize(kaocg_ui::kThumbnailSize, kaocg_ui::kThumbnailSize));
  m_list->setGridSize(kFaceGrid);

  connect(m_combo, &QComboBox::currentIndexChanged, this, [this] { OnCategoryChange(); });
  // The button follows the selection however it changed, so that what Enter
  // confirms is always what the button allows.
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateOkButton(); });
  connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
  // A double click on a face confirms it when 確定 would: its first click
  // has selected it, and OnOK asks the same rule as the button.
  connect(m_list, &QListView::doubleClicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

CKaoSelectDlg::~CKaoSelectDlg() = default;

const std::vector<kaocg::FaceListItem>& CKaoSelectDlg::Items() const { return m_model->Items(); }

int CKaoSelectDlg::DoModal() {
  OnInitDialog();
  return exec();
}

void CKaoSelectDlg::OnInitDialog() {
  {
    // Opening on a category is not a category change of the user's.
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    for (int id : kaocg::OfferedCategories(m_mode, m_expansion))
      m_combo->addItem(kaocg_ui::LoadQString(res::IDS_FACE_CATEGORY_FIRST + id), id);
    int position = 0;
    if (m_mode == kaocg::kFaceSelectChange && m_services.document)
      position = m_services.document->LastCategoryPosition();
    // A remembered position this combo does not have opens the first one.
    if (position < 0 || position >= m_combo->count()) position = 0;
    m_combo->setCurrentIndex(position);
  }
  FillFaceList();
  m_ok->setEnabled(false);
  if (m_mode == kaocg::kFaceSelectRegister) {
    // Shown before the dialog itself.
    ShowGuide(kGuideChooseSlot, res::IDS_GUIDE_REGISTER);
    setWindowTitle(kaocg_ui::LoadQString(res::IDS_FACE_REGISTER_TITLE));
  }
}

const kaocg::FaceCategory* CKaoSelectDlg::CurrentCategory() const {
  const QVariant id = m_combo->currentData();
  return id.isValid() ? kaocg::FindFaceCategory(id.toInt()) : nullptr;
}

int CKaoSelectDlg::SelectedPosition() const {
  int first = -1;
  for (const QModelIndex& i : m_list->selectionModel()->selectedIndexes())
    if (first < 0 || i.row() < first) first = i.row();
  return first;
}

void CKaoSelectDlg::FillFaceList() {
  const kaocg::FaceCategory* c = CurrentCategory();
  const bushou_manager* roster = Roster();
  if (!c || !roster) {
    m_model->SetItems({});
    return;
  }
  m_model->SetItems(kaocg::BuildFaceList(*c, *roster, m_expansion));
}

void CKaoSelectDlg::OnCategoryChange() {
  if (m_services.document) m_services.document->SetLastCategoryPosition(m_combo->currentIndex());
  FillFaceList();
  UpdateOkButton();
}

bool CKaoSelectDlg::CanConfirm() const {
  const kaocg::FaceCategory* c = CurrentCategory();
  if (!c) return false;
  kaocg_func::IFaceStore* faces = m_services.faces;
  return kaocg::CanConfirmFace(m_mode, *c, m_model->rowCount(), SelectedPosition(),
                               [faces](int slot) { return faces && kaocg::HasFaceImage(*faces, slot); });
}

void CKaoSelectDlg::UpdateOkButton() { m_ok->setEnabled(CanConfirm()); }

void CKaoSelectDlg::OnOK() {
  const kaocg::FaceCategory* c = CurrentCategory();
  if (!c || m_model->rowCount() == 0) return;
  // Enter confirms only what the button would.
  if (!CanConfirm()) return;
  const int face = kaocg::FaceAtPosition(*c, SelectedPosition(), m_expansion);
  if (face < 0) return;
  m_selectedFace = face;
  if (m_mode == kaocg::kFaceSelectRegister)
    ShowGuide(kGuideRegistered, res::IDS_GUIDE_REGISTERED);
  accept();
}

void CKaoSelectDlg::ShowGuide(int guide, int stringId) {
  kaocg_ui::IViewDocument* document = m_services.document;
  // An unreadable setting reads as 0: the guide is shown.
  if (document && document->ReadGuideSetting(guide) != 0) return;
  if (!m_services.messages) return;
  int dontShowAgain = 0;
  m_services.messages->Ask(0, kaocg_ui::LoadQString(stringId), &dontShowAgain);
  // A failed write only means the guide shows again next time.
  if (document) document->WriteGuideSetting(guide, dontShowAgain ? 1u : 0u);
}

void CKaoSelectDlg::keyPressEvent(QKeyEvent* e) {
  // As in a Windows dialog: Enter presses the focused button, else OK.
  if (kaocg_ui::PressFocusedButton(this, e)) return;
  const bool plain = e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier;
  if (plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    OnOK();
    return;
  }
  QDialog::keyPressEvent(e);
}
