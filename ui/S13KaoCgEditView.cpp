#include "ui/S13KaoCgEditView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <iterator>
#include <utility>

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
#include "ui/DialogTemplate.h"
#include "ui/KaoSelectDlg.h"
#include "ui/RetrieveDlg.h"
#include "ui/ThumbnailList.h"
#include "ui/WaitCursor.h"

namespace {

// Officers with fixed faces are never listed; they are the last rows of the
// officer tables, so list position i stays roster position i.
bool IsHiddenSlot(int slot) { return kaocg::HasFixedFace(slot); }

// The icon spacing of the list: every item is one cell of this grid.
constexpr QSize kGrid(126, 105);
// The item inside its cell, a little apart from its neighbours.
constexpr QSize kItemCell(kGrid.width() - 4, kGrid.height() - 2);
// How long a paint waits for the visible rows' faces before it paints
// placeholders for the ones still missing. A row's face takes well under a
// millisecond; only a slow disk makes a paint go ahead without them.
constexpr int kPaintWaitMs = 50;
// The smallest type the selected item's whole name shrinks to.
constexpr int kSmallestNamePixels = 8;

// The progress window of the reset: its range and the steps it takes.
constexpr int kResetProgressRange = 5;
constexpr int kResetProgressSteps = 2;
static_assert(kResetProgressSteps <= kResetProgressRange);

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

void COfficerListModel::InsertItem(const Item& item) {
  const int row = static_cast<int>(m_items.size());
  beginInsertRows(QModelIndex(), row, row);
  m_items.push_back(item);
  endInsertRows();
}

void COfficerListModel::SetItems(QVector<Item> items) {
  beginResetModel();
  m_items = std::move(items);
  endResetModel();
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
    case Qt::ToolTipRole:
      return item->text;
    case Qt::DecorationRole: {
      // The list only borrows the thumbnails: a negative index shows none.
      if (item->image < 0 || !m_thumbnails || item->image >= m_thumbnails->GetImageCount()) return QVariant();
      const QPixmap p = m_thumbnails->PeekImage(item->image);
      if (!p.isNull()) return p;
      // Not decoded yet: the paint has asked for it.
      if (m_pending.isNull()) const_cast<COfficerListModel*>(this)->m_pending = kaocg_ui::MakeThumbnailPending();
      return m_pending;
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

QRect COfficerItemDelegate::TextArea(const QRect& cell) {
  const int top = kaocg_ui::kThumbnailSize + 3;
  return QRect(cell.left() + 1, cell.top() + top, cell.width() - 2, std::max(0, cell.height() - top));
}

QString COfficerItemDelegate::ShownName(const QFontMetrics& metrics, const QString& name, int width) {
  return metrics.elidedText(name, Qt::ElideRight, width);
}

namespace {
constexpr int kWholeNameFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere;
}

QFont COfficerItemDelegate::WholeNameFont(const QFont& font, const QString& name, QSize textArea) {
  QFont f = font;
  int pixels = f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height();
  for (;;) {
    const QRect used = QFontMetrics(f).boundingRect(QRect(0, 0, textArea.width(), 1 << 16), kWholeNameFlags, name);
    if (used.height() <= textArea.height() || pixels <= kSmallestNamePixels) return f;
    f.setPixelSize(--pixels);
  }
}

QSize COfficerItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return m_cell; }

void COfficerItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  painter->save();
  const QRect cell = option.rect;
  const QPixmap face = index.data(Qt::DecorationRole).value<QPixmap>();
  if (!face.isNull()) painter->drawPixmap(cell.left() + (cell.width() - face.width()) / 2, cell.top() + 1, face);
  const QString name = index.data(Qt::DisplayRole).toString();
  const QRect area = TextArea(cell);
  if (option.state & QStyle::State_Selected) {
    painter->setFont(WholeNameFont(option.font, name, area.size()));
    const QRect used = painter->boundingRect(area, kWholeNameFlags, name);
    painter->fillRect(used.adjusted(-2, 0, 2, 0) & cell, option.palette.brush(QPalette::Highlight));
    painter->setPen(option.palette.color(QPalette::HighlightedText));
    painter->drawText(area, kWholeNameFlags, name);
  } else {
    painter->setFont(option.font);
    const QVariant colour = index.data(Qt::ForegroundRole);
    painter->setPen(colour.isValid() ? colour.value<QColor>() : option.palette.color(QPalette::Text));
    painter->drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                      ShownName(QFontMetrics(option.font), name, area.width()));
  }
  painter->restore();
}

CS13KaoCgEditView::CS13KaoCgEditView(const kaocg_ui::ViewServices& services, QWidget* parent)
    : QListView(parent), m_services(services), m_model(new COfficerListModel(services.thumbnails, this)) {
  setViewMode(QListView::IconMode);
  // The roster never fits the window: a bar shown only when needed appeared
  // after the items' first layout, so the first paint of the list was laid
  // out again and painted twice.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setModel(m_model);
  setIconSize(QSize(kaocg_ui::kThumbnailSize, kaocg_ui::kThumbnailSize));
  setMovement(QListView::Static);
  // One cell for every item: no name is measured to lay the list out.
  setItemDelegate(new COfficerItemDelegate(kItemCell, this));
  setUniformItemSizes(true);
  setWordWrap(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  if (kaocg_ui::CThumbnailList* thumbnails = m_services.thumbnails) {
    connect(thumbnails, &kaocg_ui::CThumbnailList::imagesDecoded, this, [this] {
      // Only placeholders on the screen are worth a repaint; a paint that
      // waited for its faces shows them already, and the pictures of rows
      // out of sight are drawn when they come into it.
      if (!m_painting && m_facesMissing) viewport()->update();
    });
  }
}

CS13KaoCgEditView::~CS13KaoCgEditView() {
  // The search dialog goes first: it walks this view until it is gone.
  delete m_retrieveDlg.data();
}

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

  // Auto-arrange, selection always shown, single selection, and the icon
  // spacing of 126 x 105 pixels.
  setResizeMode(QListView::Adjust);
  setSelectionMode(QAbstractItemView::SingleSelection);
  QPalette pal = palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(pal);
  setGridSize(kGrid);

  // All items are deleted and inserted in roster order, in one step.
  QVector<COfficerListModel::Item> items;
  items.reserve(roster->GetCount());
  for (int i = 0; i < roster->GetCount(); ++i) {
    bushou* b = roster->GetOfficer(i);
    if (!b || IsHiddenSlot(b->GetSlot())) continue;
    COfficerListModel::Item item;
    item.text = kaocg_ui::OfficerDisplayName(*b);
    item.image = ThumbnailOf(*b);
    item.officer = b;
    items.push_back(std::move(item));
  }
  m_model->SetItems(std::move(items));
  SelectRow(0);
  m_paintedWithFaces = false;
  // A list that is not on the screen has no first paint to wait for; one
  // that is has its visible rows' faces read now, while the preview and the
  // rest of the window are made, not when the paint asks for them.
  if (m_services.thumbnails) {
    if (!isVisible())
      m_services.thumbnails->DecodeTheRest();
    else
      m_services.thumbnails->Request(UndecodedVisibleThumbnails());
  }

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

void CS13KaoCgEditView::ShowInPreview(bushou* officer) {
  m_previewed = officer;
  emit previewRequested(officer);
}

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

std::vector<int> CS13KaoCgEditView::UndecodedVisibleThumbnails() {
  std::vector<int> wanted;
  const kaocg_ui::CThumbnailList* thumbnails = m_services.thumbnails;
  const int rows = m_model->GetItemCount();
  if (!thumbnails || rows == 0) return wanted;
  executeDelayedItemsLayout();
  // The rows run left to right and top to bottom, so the first visible row
  // is found by halving and the rest follow it.
  const int height = viewport()->height();
  int lo = 0, hi = rows;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (visualRect(m_model->index(mid)).bottom() < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  for (int row = lo; row < rows; ++row) {
    if (visualRect(m_model->index(row)).top() >= height) break;
    const int image = m_model->GetItem(row)->image;
    if (image >= 0 && image < thumbnails->GetImageCount() && !thumbnails->IsDecoded(image)) wanted.push_back(image);
  }
  return wanted;
}

void CS13KaoCgEditView::paintEvent(QPaintEvent* e) {
  kaocg_ui::CThumbnailList* thumbnails = m_services.thumbnails;
  m_painting = true;
  if (thumbnails) {
    const std::vector<int> wanted = UndecodedVisibleThumbnails();
    if (!wanted.empty()) thumbnails->WaitFor(wanted, kPaintWaitMs);
  }
  QListView::paintEvent(e);
  m_painting = false;
  if (!thumbnails || m_model->GetItemCount() == 0) return;
  m_facesMissing = !UndecodedVisibleThumbnails().empty();
  if (!m_paintedWithFaces && !m_facesMissing) {
    m_paintedWithFaces = true;
    emit visibleFacesPainted();
  }
  thumbnails->DecodeTheRest();
}

int CS13KaoCgEditView::ThumbnailOf(const bushou& officer) const {
  const int edition = officer.GetEdition();
  auto small = [edition](int face) { return FaceToImageNumber(face, kaocg_func::kFaceSmall, edition); };
  return kaocg_ui::ThumbnailIndexOfFace(officer.GetFace(), kaocg::IsExpansion(edition), small);
}

constexpr CS13KaoCgEditView::CommandEntry CS13KaoCgEditView::kCommands[] = {
    {res::ID_IMPORT_PICTURE, &CS13KaoCgEditView::OnImportPicture},
    {res::ID_CHANGE_FACE, &CS13KaoCgEditView::OnChangeFace},
    {res::ID_FILE_SAVE, &CS13KaoCgEditView::OnFileSave},
    {res::ID_RESET_ALL, &CS13KaoCgEditView::OnResetAll},
    {res::ID_FIND_OFFICER, &CS13KaoCgEditView::OnFindOfficer},
};

void CS13KaoCgEditView::OnCommand(int id) {
  for (const CommandEntry& c : kCommands)
    if (c.id == id) return (this->*c.handler)();
}

void CS13KaoCgEditView::OnChangeFace() {
  // Without a document there is nothing to choose from or to change.
  bushou_manager* roster = Roster();
  if (!roster) return;
  CKaoSelectDlg dlg(kaocg::kFaceSelectChange, m_services, this);
  if (dlg.DoModal() != QDialog::Accepted || dlg.SelectedFace() < 0) return;
  // The choice applies to the officer selected now; with none it is dropped.
  const int row = SelectedRow();
  const COfficerListModel::Item* item = m_model->GetItem(row);
  if (!item || !item->officer) return;
  bushou* officer = item->officer;
  const int face = kaocg::FaceForOfficer(dlg.SelectedFace(), kaocg::IsExpansion(roster->GetEdition()));
  // The document leaves an officer with a fixed face as it is.
  ApplyOwnStep({{RosterPositionOf(row), face}}, res::IDS_STEP_CHANGE_FACE,
               QString::fromUtf16(officer->GetName().data(), static_cast<qsizetype>(officer->GetName().size())));
  ShowInPreview(officer);
  // Only this item changes; the selection stays.
  m_model->SetItem(row, kaocg_ui::OfficerDisplayName(*officer), ThumbnailOf(*officer));
  emit titleAndMenuRefreshRequested();
}

void CS13KaoCgEditView::OnFileSave() {
  kaocg_ui::IViewDocument* doc = m_services.document;
  if (!doc) return;
  if (m_services.game && !m_services.game->CheckGameNotRunning()) return;
  // A failed save has told the user and leaves the list as it is.
  if (doc->SaveDocument()) FillOfficerList();
}

void CS13KaoCgEditView::OnResetAll() {
  if (!Roster()) return;
  if (m_services.game && !m_services.game->CheckGameNotRunning()) return;
  // Without a way to ask, nothing is thrown away.
  if (!m_services.messages) return;
  if (m_services.messages->Ask(1, kaocg_ui::LoadQString(res::IDS_RESET_CONFIRM)) != 1) return;

  kaocg_ui::WaitCursor wait;
  kaocg_ui::IProgress* progress = m_services.progress;
  if (progress) progress->Open(kaocg_ui::LoadQString(res::IDS_RESETTING), kResetProgressRange);
  // Only the faces in memory go back, all in one step; the saved ones stay
  // until the save.
  std::vector<std::pair<int, int>> defaults;
  for (int i = 0; i < m_model->GetItemCount(); ++i) {
    const bushou* b = m_model->GetItem(i)->officer;
    if (b && !kaocg::HasFixedFace(b->GetSlot())) defaults.emplace_back(RosterPositionOf(i), b->GetDefaultFace());
  }
  ApplyOwnStep(defaults, res::IDS_STEP_RESET_ALL);
  if (progress) {
    for (int k = 0; k < kResetProgressSteps; ++k) progress->Step();
    progress->Close();
  }
  FillOfficerList();
}

int CS13KaoCgEditView::RowOfOfficer(int position) const {
  const bushou_manager* roster = Roster();
  const bushou* officer = roster ? roster->GetOfficer(position) : nullptr;
  if (!officer) return -1;
  // List position i is roster position i; a list of another roster is
  // searched.
  const COfficerListModel::Item* item = m_model->GetItem(position);
  if (item && item->officer == officer) return position;
  for (int row = 0; row < m_model->GetItemCount(); ++row)
    if (m_model->GetItem(row)->officer == officer) return row;
  return -1;
}

int CS13KaoCgEditView::RosterPositionOf(int row) const {
  const bushou_manager* roster = Roster();
  const COfficerListModel::Item* item = m_model->GetItem(row);
  if (!roster || !item || !item->officer) return -1;
  if (roster->GetOfficer(row) == item->officer) return row;
  for (int i = 0; i < roster->GetCount(); ++i)
    if (roster->GetOfficer(i) == item->officer) return i;
  return -1;
}

void CS13KaoCgEditView::ApplyOwnStep(const std::vector<std::pair<int, int>>& officerAndFace, int stepTextId,
                                     const QString& name) {
  kaocg_ui::IViewDocument* doc = m_services.document;
  if (!doc) return;
  QString text = kaocg_ui::LoadQString(stepTextId);
  if (!name.isEmpty()) text = text.arg(name);
  // The command shows its result as it always has; the document's news of
  // the same change is not needed then.
  const bool outer = std::exchange(m_takingStep, true);
  doc->ApplyFaceAssignments(officerAndFace, text);
  m_takingStep = outer;
}

void CS13KaoCgEditView::OnLanguageChanged() {
  // The search dialog lives as long as the view, and may be open.
  if (m_retrieveDlg) m_retrieveDlg->Retranslate();
  for (int row = 0; row < m_model->GetItemCount(); ++row) {
    bushou* officer = m_model->GetItem(row)->officer;
    if (officer) m_model->SetItem(row, kaocg_ui::OfficerDisplayName(*officer), ThumbnailOf(*officer));
  }
  for (int row = 0; row < m_model->GetItemCount(); ++row)
    if (m_model->GetItem(row)->officer == m_previewed) ShowInPreview(m_model->GetItem(row)->officer);
}

void CS13KaoCgEditView::OnFacesChanged(const QList<int>& officers) {
  if (m_takingStep) return;
  bushou_manager* roster = Roster();
  if (!roster) return;
  int lastRow = -1;
  int previewRow = -1;
  for (int position : officers) {
    const int row = RowOfOfficer(position);
    if (row < 0) continue;
    bushou* officer = m_model->GetItem(row)->officer;
    m_model->SetItem(row, kaocg_ui::OfficerDisplayName(*officer), ThumbnailOf(*officer));
    lastRow = row;
    if (officer == m_previewed) previewRow = row;
  }
  if (officers.size() == 1 && lastRow >= 0) {
    // One officer: the user sees which change was walked.
    SelectRow(lastRow);
    ShowInPreview(m_model->GetItem(lastRow)->officer);
  } else if (previewRow >= 0) {
    ShowInPreview(m_model->GetItem(previewRow)->officer);
  }
  emit titleAndMenuRefreshRequested();
}

void CS13KaoCgEditView::OnFindOfficer() {
  // Made when first asked for, not at the start; after the list font went
  // out, so that it keeps its own.
  if (!m_retrieveDlg) m_retrieveDlg = new CRetrieveDlg(m_services, this, this);
  m_retrieveDlg->ShowCentred(this);
}

bool CS13KaoCgEditView::HasDocument() const { return m_services.document != nullptr; }

int CS13KaoCgEditView::ItemCount() const { return m_model->GetItemCount(); }

int CS13KaoCgEditView::SelectedPosition() const { return SelectedRow(); }

std::u16string_view CS13KaoCgEditView::NameAt(int position) const {
  // GetName is empty for an officer that is not valid; the text points into
  // the officer table and outlives the call.
  const COfficerListModel::Item* item = m_model->GetItem(position);
  return item && item->officer ? item->officer->GetName() : std::u16string_view();
}

void CS13KaoCgEditView::ShowFoundItem(int position) {
  const COfficerListModel::Item* item = m_model->GetItem(position);
  if (!item) return;
  SelectRow(position);
  if (item->officer) ShowInPreview(item->officer);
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
  CDIB canvases[kaocg_func::kFaceSizeCount];
  bool made = true;
  for (int size : kRegistrationOrder) made = made && kaocg_func::MakeFaceCanvas(faces.Face(size), size, &canvases[size]);
  // The store registers the three sizes as one unit: a failure leaves the
  // slot's old face whole.
  const bool written = made && m_services.faces->RegisterFace(k, &canvases[kaocg_func::kFaceLarge],
                                                               &canvases[kaocg_func::kFaceMedium],
                                                               &canvases[kaocg_func::kFaceSmall]);
  MessagesWithoutWait messages(m_services.messages);
  if (m_services.thumbnails) ReplaceThumbnail(*m_services.thumbnails, *m_services.faces, messages, k);
  FillOfficerList();
  return written;
}
