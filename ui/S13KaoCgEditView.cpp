#include "ui/S13KaoCgEditView.h"

#include <QMouseEvent>
#include <QPalette>

#include <iterator>

#include "facedata/Bushou.h"
#include "facedata/FaceCategories.h"
#include "facedata/FaceStore.h"
#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGImageArchive.h"
#include "import/DIB.h"
#include "res/strings.h"
#include "res/templates.h"
#include "ui/BMPReadDlg.h"
#include "ui/KaoSelectDlg.h"
#include "ui/ThumbnailList.h"
#include "ui/WaitCursor.h"

namespace {

// Officers of these ID slots have fixed faces and are never listed; they
// are the last rows of the officer tables.
bool IsHiddenSlot(int slot) {
  return slot == kaocg::kFixedSlotFaceZero || slot == kaocg::kFixedSlotFace6026;
}

// The faces an import registers, in the order they are written.
constexpr int kRegistrationOrder[] = {kaocg_func::kFaceLarge, kaocg_func::kFaceMedium, kaocg_func::kFaceSmall};
static_assert(std::size(kRegistrationOrder) == kaocg_func::kFaceSizeCount);

// Messages shown in the middle of a waited step, with the normal cursor.
class MessagesWithoutWait final : public kaocg_ui::IMessageBoxes {
 public:
  explicit MessagesWithoutWait(kaocg_ui::IMessageBoxes* inner) : m_inner(inner) {}
  void ShowPlain(const QString& text) override {
    if (!m_inner) return;
    kaocg_ui::WaitCursorPause pause;
    m_inner->ShowPlain(text);
  }
  int Ask(int buttonSet, const QString& text, int* dontShowAgain = nullptr) override {
    if (!m_inner) return 0;
    kaocg_ui::WaitCursorPause pause;
    return m_inner->Ask(buttonSet, text, dontShowAgain);
  }

 private:
  kaocg_ui::IMessageBoxes* m_inner;
};

}  // namespace

void COfficerListModel::DeleteAllItems() {
  beginResetModel();
  m_items.clear();
  endResetModel();
}

void COfficerListModel::InsertItem(const Item& item) {
  const int row = static_cast<int>(m_items.size());
  beginInsertRows(QModelIndex(), row, row);
  m_items.push_back(item);
  endInsertRows();
}

void COfficerListModel::SetItem(int row, const QString& text, int image) {
  if (row < 0 || row >= m_items.size()) return;
  m_items[row].text = text;
  m_items[row].image = image;
  emit dataChanged(index(row), index(row));
}

const COfficerListModel::Item* COfficerListModel::GetItem(int row) const {
  if (row < 0 || row >= m_items.size()) return nullptr;
  return &m_items[row];
}

int COfficerListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QColor COfficerListModel::TextColour(const bushou_manager* roster, int row) {
  const bushou* b = roster ? roster->GetOfficer(row) : nullptr;
  if (b && b->GetFace() != b->GetDefaultFace()) return QColor(255, 0, 0);
  return QColor(0, 0, 0);
}

QVariant COfficerListModel::data(const QModelIndex& index, int role) const {
  const Item* item = GetItem(index.row());
  if (!item) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
      return item->text;
    case Qt::DecorationRole: {
      // The list only borrows the thumbnails: a negative index shows none.
      if (item->image < 0 || !m_thumbnails) return QVariant();
      const QPixmap p = m_thumbnails->GetImage(item->image);
      return p.isNull() ? QVariant() : QVariant(p);
    }
    case Qt::ForegroundRole:
      // Only items within the roster are coloured; the rest keep black.
      return TextColour(m_roster, index.row());
    case Qt::TextAlignmentRole:
      return int(Qt::AlignHCenter | Qt::AlignTop);
    default:
      return QVariant();
  }
}

CS13KaoCgEditView::CS13KaoCgEditView(const kaocg_ui::ViewServices& services, QWidget* parent)
    : QListView(parent), m_services(services), m_model(new COfficerListModel(services.thumbnails, this)) {
  setViewMode(QListView::IconMode);
  setModel(m_model);
  setIconSize(QSize(kaocg_ui::kThumbnailSize, kaocg_ui::kThumbnailSize));
  setMovement(QListView::Static);
  setWordWrap(true);
  setContextMenuPolicy(Qt::NoContextMenu);
}

CS13KaoCgEditView::~CS13KaoCgEditView() = default;

bushou_manager* CS13KaoCgEditView::Roster() const {
  return m_services.document ? m_services.document->Roster() : nullptr;
}

void CS13KaoCgEditView::OnInitialUpdate() {
  if (const kaocg_ui::IViewDocument* doc = m_services.document) {
    setFont(doc->ListFont());
    for (QWidget* w : findChildren<QWidget*>()) w->setFont(doc->ListFont());
  }
  viewport()->update();
  update();
}

void CS13KaoCgEditView::FillOfficerList() {
  bushou_manager* roster = Roster();
  if (!roster) return;
  m_model->SetRoster(roster);
  m_model->DeleteAllItems();

  // Auto-arrange, selection always shown, single selection, and the icon
  // spacing of 126 x 105 pixels.
  setResizeMode(QListView::Adjust);
  setSelectionMode(QAbstractItemView::SingleSelection);
  QPalette pal = palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(pal);
  setGridSize(QSize(126, 105));

  const int edition = roster->GetEdition();
  const bool expansion = kaocg::IsExpansion(edition);
  auto small = [edition](int face) { return FaceToImageNumber(face, kaocg_func::kFaceSmall, edition); };
  for (int i = 0; i < roster->GetCount(); ++i) {
    bushou* b = roster->GetOfficer(i);
    if (!b || IsHiddenSlot(b->GetSlot())) continue;
    COfficerListModel::Item item;
    item.text = QString::fromUtf16(b->GetDisplayName());
    item.image = kaocg_ui::ThumbnailIndexOfFace(b->GetFace(), expansion, small);
    item.officer = b;
    m_model->InsertItem(item);
  }
  SelectRow(0);

  emit titleAndMenuRefreshRequested();
  const COfficerListModel::Item* first = m_model->GetItem(0);
  if (first && first->officer && first->officer->IsValid()) ShowInPreview(first->officer);
}

bushou* CS13KaoCgEditView::SelectedOfficer() const {
  const COfficerListModel::Item* item = m_model->GetItem(SelectedRow());
  return item ? item->officer : nullptr;
}

int CS13KaoCgEditView::SelectedRow() const {
  const QModelIndexList rows = selectionModel()->selectedIndexes();
  int first = -1;
  for (const QModelIndex& i : rows)
    if (first < 0 || i.row() < first) first = i.row();
  return first;
}

void CS13KaoCgEditView::SelectRow(int row) {
  const QModelIndex i = m_model->index(row);
  if (!i.isValid()) return;
  selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
  scrollTo(i);
}

void CS13KaoCgEditView::ShowInPreview(bushou* officer) { emit previewRequested(officer); }

void CS13KaoCgEditView::mousePressEvent(QMouseEvent* e) {
  // A right click neither selects nor opens anything.
  if (e->button() == Qt::RightButton) {
    e->accept();
    return;
  }
  if (e->button() == Qt::LeftButton) {
    const QModelIndex i = indexAt(e->position().toPoint());
    bushou_manager* roster = Roster();
    const COfficerListModel::Item* item = i.isValid() ? m_model->GetItem(i.row()) : nullptr;
    if (item && roster && i.row() < roster->GetCount() && item->officer && item->officer->IsValid())
      ShowInPreview(item->officer);
  }
  QListView::mousePressEvent(e);
}

void CS13KaoCgEditView::OnCommand(int id) {
  struct Command {
    int id;
    void (CS13KaoCgEditView::*handler)();
  };
  static constexpr Command kCommands[] = {
      {res::ID_IMPORT_PICTURE, &CS13KaoCgEditView::OnImportPicture},
  };
  for (const Command& c : kCommands)
    if (c.id == id) return (this->*c.handler)();
}

void CS13KaoCgEditView::OnImportPicture() {
  // The slot's pictures go into the archives and its officers are listed
  // from the roster: without either there is nothing to register into.
  if (!m_services.faces || !Roster()) return;
  if (m_services.game && !m_services.game->CheckGameNotRunning()) return;

  CBMPReadDlg read(m_services, m_importFolder, this);
  const int readResult = read.DoModal();
  m_importFolder = read.LastFolder();
  if (readResult != QDialog::Accepted) return;

  CKaoSelectDlg select(kaocg::kFaceSelectRegister, m_services, this);
  if (select.DoModal() != QDialog::Accepted) return;
  const int k = select.SelectedFace() - kaocg_func::kFirstUserFace;
  if (select.SelectedFace() == -1 || k < 0 || k > kaocg_func::kLastRegistrableFace - kaocg_func::kFirstUserFace)
    return;

  // A failed write is told, not passed over in silence: the user would
  // otherwise believe the face registered. What the slot shows afterwards
  // is what the archives really hold.
  if (!RegisterImportedFaces(read, k) && m_services.messages)
    m_services.messages->Ask(0, QString::fromUtf8(res::LoadString(res::IDS_SAVE_FAILED)));
}

bool CS13KaoCgEditView::RegisterImportedFaces(const CBMPReadDlg& faces, int k) {
  kaocg_ui::WaitCursor wait;
  bool written = true;
  for (int size : kRegistrationOrder) {
    CDIB canvas;
    // Every size is written even after a failure, so that as much of the
    // face as can be stored is.
    written = kaocg_func::MakeFaceCanvas(faces.Face(size), size, &canvas) &&
              m_services.faces->WriteFace(kaocg_func::UserSlotImageNumber(k, size), &canvas) && written;
  }
  MessagesWithoutWait messages(m_services.messages);
  if (m_services.thumbnails) ReplaceThumbnail(*m_services.thumbnails, *m_services.faces, messages, k);
  FillOfficerList();
  return written;
}
