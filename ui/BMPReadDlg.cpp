/*
 * Imports the three face sizes (large, medium and small) from a chosen file, from the clipboard or
 * from a drop onto a size's part of the window. Every route goes through ReadAndCut, which decodes
 * into the shared work picture m_work and then runs CBMPCutDlg modally so the user picks the part
 * that becomes m_faces[size]. On success ShowFace marks the size loaded and puts its preview in
 * place of the black blank. m_busy is set while a read and its cut dialog run, and drags, drops,
 * paste and the read buttons are refused meanwhile. OK is enabled, and accepted, only once all
 * three sizes are loaded.
 */
#include "ui/BMPReadDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "facedata/ImageArchiveFormat.h"
#include "import/LargePages.h"
#include "import/PictureReader.h"
#include "res/strings.h"
#include "res/templates.h"
#include "ui/BMPCutDlg.h"
#include "ui/DialogControls.h"
#include "ui/DialogTemplate.h"
#include "ui/FaceBitmap.h"
#include "ui/PictureFileDialog.h"
#include "ui/WaitCursor.h"

namespace {

using kaocg_func::kFaceGeometry;
using kaocg_func::kFaceSizeCount;

// The controls of one face size.
struct SizeControls {
  // Both an index into m_faces, m_loaded, m_previews and kFaceGeometry, and the value ValidSize
  // checks.
  int size;
  int button;   // 読込
  int face;     // the cut face
  int blank;    // black until the face exists
  int caption;
};
// The order of these rows is the order PasteSize falls back on; the first row is its last resort.
constexpr SizeControls kSizeControls[] = {
    {kaocg_func::kFaceLarge, res::IDC_READ_LARGE, res::IDC_READ_LARGE_FACE, res::IDC_READ_LARGE_BLANK,
     res::IDC_READ_LARGE_CAPTION},
    {kaocg_func::kFaceMedium, res::IDC_READ_MEDIUM, res::IDC_READ_MEDIUM_FACE, res::IDC_READ_MEDIUM_BLANK,
     res::IDC_READ_MEDIUM_CAPTION},
    {kaocg_func::kFaceSmall, res::IDC_READ_SMALL, res::IDC_READ_SMALL_FACE, res::IDC_READ_SMALL_BLANK,
     res::IDC_READ_SMALL_CAPTION},
};
// Each face size must have exactly one row, or ControlsOf would return null for a valid size.
static_assert(std::size(kSizeControls) == kFaceSizeCount, "one row per face size");

// Null for a size with no row; ShowFace dereferences the result, so it must only be given sizes
// from the table.
const SizeControls* ControlsOf(int size) {
  auto it = std::find_if(std::begin(kSizeControls), std::end(kSizeControls),
                         [size](const SizeControls& c) { return c.size == size; });
  return it == std::end(kSizeControls) ? nullptr : &*it;
}

// The sizes are used directly as array indexes, so only 0 to kFaceSizeCount - 1 are valid.
bool ValidSize(int size) { return size >= 0 && size < kFaceSizeCount; }

// Pixel positions, window coordinates; the base layout takes off the
// caption and frames.
const GameDlgLayoutEntry kLayout[] = {
    {res::IDOK, QRect(330, 360, 80, 24)},
    {res::IDCANCEL, QRect(430, 360, 80, 24)},
    {res::IDC_READ_LARGE_FACE, QRect(20, 70, 240, 240)},
    {res::IDC_READ_MEDIUM_FACE, QRect(300, 190, 96, 120)},
    {res::IDC_READ_SMALL_FACE, QRect(436, 240, 56, 70)},
    {res::IDC_READ_LARGE, QRect(100, 320, 80, 24)},
    {res::IDC_READ_MEDIUM, QRect(308, 320, 80, 24)},
    {res::IDC_READ_SMALL, QRect(424, 320, 80, 24)},
    {res::IDC_READ_LARGE_CAPTION, QRect(104, 40, 80, 24)},
    {res::IDC_READ_MEDIUM_CAPTION, QRect(312, 160, 80, 24)},
    {res::IDC_READ_SMALL_CAPTION, QRect(428, 200, 80, 24)},
    {res::IDC_READ_GROUP, QRect(10, 30, 505, 320)},
    {res::IDC_READ_LARGE_BLANK, QRect(20, 70, 240, 240)},
    {res::IDC_READ_MEDIUM_BLANK, QRect(300, 190, 96, 120)},
    {res::IDC_READ_SMALL_BLANK, QRect(434, 250, 60, 60)},
    {-1, QRect()},
};

// The window size the layout table's coordinates are placed in, given to SetLayoutSize in the
// constructor.
constexpr int kWindowWidth = 530;
constexpr int kWindowHeight = 400;

// The one local file a drag carries, or an empty string.
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return QString();
  const QList<QUrl> urls = data->urls();
  // Two or more files, or a single non-local URL, count as no file at all.
  if (urls.size() != 1 || !urls.front().isLocalFile()) return QString();
  return urls.front().toLocalFile();
}

// A MIME type such as "image/png" counts as a picture; "text/uri-list" does not.
bool IsPictureType(const QString& format) { return format.startsWith(QLatin1String("image/")); }

// Whether a drag brings something to read: one local file, or a picture's
// bytes or the picture itself. A web address alone is never fetched.
bool CarriesPicture(const QMimeData* data) {
  if (!data) return false;
  if (!DroppedFile(data).isEmpty() || data->hasImage()) return true;
  const QStringList formats = data->formats();
  return std::any_of(formats.begin(), formats.end(), IsPictureType);
}

}  // namespace

// Offers the common formats first, then any other image/ type the data has. The first one with
// non-empty bytes wins: with both PNG and BMP present, the PNG bytes are taken. Only when no
// format yields bytes is the decoded image taken.
HandedPicture HandedPictureOf(const QMimeData* data) {
  HandedPicture out;
  if (!data) return out;
  static const char* const kPreferred[] = {"image/png", "image/jpeg", "image/webp", "image/gif", "image/bmp"};
  QStringList formats;
  for (const char* f : kPreferred) formats << QString::fromLatin1(f);
  for (const QString& f : data->formats())
    if (IsPictureType(f) && !formats.contains(f)) formats << f;
  for (const QString& f : formats) {
    if (!data->hasFormat(f)) continue;
    out.bytes = data->data(f);
    if (!out.bytes.isEmpty()) return out;
  }
  // Only without bytes: asking for the picture would have the toolkit
  // decode them, past the readers' caps.
  if (data->hasImage()) out.image = qvariant_cast<QImage>(data->imageData());
  return out;
}

CBMPReadDlg::CBMPReadDlg(const kaocg_ui::ViewServices& services, QString lastFolder, QWidget* parent)
    : CGameDlg(parent, kaocg_ui::kStyleCaption),
      m_messages(services.messages),
      m_files(services.pictureFiles),
      m_lastFolder(std::move(lastFolder)) {
  const res::DlgTemplate* t = res::FindDialogTemplate(res::IDD_BMP_READ);
  setWindowTitle(QString::fromUtf8(t->caption));
  setFont(kaocg_ui::TemplateFont(*t));
  AddControls(kaocg_ui::CreateTemplateControls(this, *t));
  SetLayoutSize(kWindowWidth, kWindowHeight);
  setAcceptDrops(true);

  // The size is captured by value, so each button loads its own row's size.
  for (const SizeControls& c : kSizeControls) {
    const int size = c.size;
    connect(static_cast<QPushButton*>(GetDlgItem(c.button)), &QPushButton::clicked, this,
            [this, size] { LoadPictureFor(size); });
  }
  connect(static_cast<QPushButton*>(GetDlgItem(res::IDOK)), &QPushButton::clicked, this, [this] { OnOK(); });
  connect(static_cast<QPushButton*>(GetDlgItem(res::IDCANCEL)), &QPushButton::clicked, this,
          [this] { OnCancel(); });
}

CBMPReadDlg::~CBMPReadDlg() {
  // The import is over: memory kept for the next decoded picture goes back.
  largeblock::DropKept();
}

const GameDlgLayoutEntry* CBMPReadDlg::GetLayoutTable() const { return kLayout; }

// An invalid size gets a reference to one shared empty picture, so callers never index out of
// range.
const CDIB& CBMPReadDlg::Face(int size) const {
  static const CDIB none;
  return ValidSize(size) ? m_faces[static_cast<std::size_t>(size)] : none;
}

bool CBMPReadDlg::HasFace(int size) const { return ValidSize(size) && m_loaded[static_cast<std::size_t>(size)]; }

bool CBMPReadDlg::OnInitDialog() {
  CGameDlg::OnInitDialog();
  for (const SizeControls& c : kSizeControls) {
    // A size not yet loaded shows no picture, only its black blank.
    if (!m_loaded[static_cast<std::size_t>(c.size)]) static_cast<QLabel*>(GetDlgItem(c.face))->clear();
  }
  UpdateOkButton();
  return true;
}

void CBMPReadDlg::ApplyLayout() {
  CGameDlg::ApplyLayout();
  // A face's control takes the size of the face it shows, whatever the
  // table gives it.
  for (const SizeControls& c : kSizeControls) {
    const QPixmap& p = m_previews[static_cast<std::size_t>(c.size)];
    if (!p.isNull()) GetDlgItem(c.face)->resize(p.size());
  }
}

void CBMPReadDlg::OnOK() {
  // Enter reaches here too; the caller may rely on three faces after 確定.
  if (!std::all_of(m_loaded.begin(), m_loaded.end(), [](bool b) { return b; })) return;
  CGameDlg::OnOK();
}

// Paste is handled before PressFocusedButton, so Ctrl+V reads the clipboard whichever button has
// the focus.
void CBMPReadDlg::keyPressEvent(QKeyEvent* e) {
  if (e->matches(QKeySequence::Paste)) {
    e->accept();
    Paste();
    return;
  }
  if (!kaocg_ui::PressFocusedButton(this, e)) CGameDlg::keyPressEvent(e);
}

// Returns false when a read is already running, when the size is invalid or when the user cancels
// the file chooser.
bool CBMPReadDlg::LoadPictureFor(int size) {
  if (!ValidSize(size) || m_busy) return false;
  const QString path =
      m_files ? m_files->AskPictureFile(this, m_lastFolder) : kaocg_ui::AskPictureFile(this, m_lastFolder);
  if (path.isEmpty()) return false;
  return LoadPictureFile(size, path);
}

// m_busy covers the modal cut dialog as well, so a drop or paste that arrives during it is
// refused. The last folder is remembered even if the read then fails.
bool CBMPReadDlg::LoadPictureFile(int size, const QString& path) {
  if (!ValidSize(size) || path.isEmpty()) return false;
  m_busy = true;
  m_lastFolder = QFileInfo(path).absolutePath();
  const bool cut = ReadAndCut(size, path);
  if (cut) ShowFace(size);
  UpdateOkButton();
  m_busy = false;
  return cut;
}

bool CBMPReadDlg::ReadAndCut(int size, const QString& path) {
  // The path goes through UTF-16 so that non-ASCII file names reach the file system intact. The
  // bare file name is used only in messages.
  const std::filesystem::path file(path.toStdU16String());
  return ReadAndCut(size, QFileInfo(path).fileName().toStdString(), [&file](CDIB& work, std::string& message) {
    return ReadPictureFile(file, work, message);
  });
}

// A read that could not open gives false with no message. A refused read shows the reader's
// message. A read picture the cut dialog cannot show is reported as a failed read. The result is
// true only if the user accepts the cut, which is also the only case in which m_faces[size]
// changes.
bool CBMPReadDlg::ReadAndCut(int size, const std::string& name,
                             const std::function<PictureReadResult(CDIB& work, std::string& message)>& read) {
  const kaocg_func::FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(size)];
  CDIB& face = m_faces[static_cast<std::size_t>(size)];
  std::unique_ptr<CBMPCutDlg> cut;
  std::string message;
  {
    // The wait cursor lasts only for the decode and for building the cut dialog, and is gone
    // before a message or the modal run.
    kaocg_ui::WaitCursor wait;
    switch (read(m_work, message)) {
      case PictureReadResult::kNotOpened:
        return false;
      case PictureReadResult::kRefused:
        break;
      case PictureReadResult::kRead:
        // The selection starts at the face's visible size, and the dialog writes straight into
        // this size's slot in m_faces.
        cut = std::make_unique<CBMPCutDlg>(CDIBRect{0, 0, g.visibleWidth, g.visibleHeight}, m_work, face, this);
        if (!cut->HasPicture()) message = FileMessage(name, res::IDS_READ_FAILED);
        break;
    }
  }
  if (!cut || !cut->HasPicture()) {
    ShowMessage(QString::fromUtf8(message));
    return false;
  }
  const bool accepted = cut->DoModal() == QDialog::Accepted;
  // The face is cut: the picture is done with. Let go of it now, so that
  // the next one chosen is decoded into its memory, not beside it.
  cut.reset();
  CDIB done;
  m_work.TakeOver(done);
  return accepted;
}

bool CBMPReadDlg::LoadPictureData(int size, const HandedPicture& picture) {
  if (!ValidSize(size) || picture.IsEmpty()) return false;
  m_busy = true;
  const std::string name = kaocg_ui::LoadQString(res::IDS_PASTED_PICTURE).toStdString();
  const bool cut = ReadAndCut(size, name, [&picture, &name](CDIB& work, std::string& message) {
    // The bytes go through the file readers, with their caps and formats.
    if (!picture.bytes.isEmpty()) {
      const auto* data = reinterpret_cast<const std::uint8_t*>(picture.bytes.constData());
      return ReadPictureBytes(data, static_cast<std::size_t>(picture.bytes.size()), name, work, message);
    }
    if (kaocg_ui::QImageToWorkPicture(picture.image, work)) return PictureReadResult::kRead;
    message = FileMessage(name, res::IDS_READ_FAILED);
    return PictureReadResult::kRefused;
  });
  if (cut) ShowFace(size);
  UpdateOkButton();
  m_busy = false;
  return cut;
}

// A focused size button chooses the size; otherwise the first size in table order that is not yet
// loaded. For example, with large loaded and the focus on OK, the paste goes to medium; with all
// three loaded, it goes to the first row.
int CBMPReadDlg::PasteSize() const {
  const QWidget* focus = focusWidget();
  for (const SizeControls& c : kSizeControls)
    if (focus && focus == GetDlgItem(c.button)) return c.size;
  for (const SizeControls& c : kSizeControls)
    if (!m_loaded[static_cast<std::size_t>(c.size)]) return c.size;
  return kSizeControls[0].size;
}

// A beep, and nothing read, when the clipboard holds no picture bytes or image.
bool CBMPReadDlg::Paste() {
  if (m_busy) return false;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const HandedPicture picture = HandedPictureOf(clipboard ? clipboard->mimeData() : nullptr);
  if (picture.IsEmpty()) {
    QApplication::beep();
    return false;
  }
  return LoadPictureData(PasteSize(), picture);
}

// Expects a valid size. The label takes the face's own size, and the blank is hidden so it no
// longer covers the face.
void CBMPReadDlg::ShowFace(int size) {
  const SizeControls* c = ControlsOf(size);
  const auto i = static_cast<std::size_t>(size);
  m_loaded[i] = true;
  m_previews[i] = QPixmap::fromImage(kaocg_ui::DibToQImage(m_faces[i]));
  auto* label = static_cast<QLabel*>(GetDlgItem(c->face));
  label->setPixmap(m_previews[i]);
  label->resize(m_previews[i].size());
  label->show();
  GetDlgItem(c->blank)->hide();
}

void CBMPReadDlg::UpdateOkButton() {
  GetDlgItem(res::IDOK)->setEnabled(std::all_of(m_loaded.begin(), m_loaded.end(), [](bool b) { return b; }));
}

// Without a message service, failures are silent.
void CBMPReadDlg::ShowMessage(const QString& text) {
  if (m_messages) m_messages->ShowPlain(text);
}

// A size's part is the union of its caption, face, blank and button; anywhere else, such as on OK,
// gives -1.
int CBMPReadDlg::SizeAt(const QPoint& p) const {
  for (const SizeControls& c : kSizeControls) {
    QRect part;
    for (int id : {c.caption, c.face, c.blank, c.button}) part |= GetDlgItem(id)->geometry();
    if (part.contains(p)) return c.size;
  }
  return -1;
}

void CBMPReadDlg::dragEnterEvent(QDragEnterEvent* e) {
  // Whether the place is right is the move's to say; one comes at once.
  if (!m_busy && CarriesPicture(e->mimeData()))
    e->acceptProposedAction();
  else
    e->ignore();
}

// Accepted only over a size's part, so the cursor shows where a drop would go.
void CBMPReadDlg::dragMoveEvent(QDragMoveEvent* e) {
  if (!m_busy && SizeAt(e->position().toPoint()) >= 0 && CarriesPicture(e->mimeData()))
    e->acceptProposedAction();
  else
    e->ignore();
}

void CBMPReadDlg::dropEvent(QDropEvent* e) {
  const int size = SizeAt(e->position().toPoint());
  const QString path = DroppedFile(e->mimeData());
  // The drag's data goes with the drop; what is read is taken now.
  const HandedPicture picture = path.isEmpty() ? HandedPictureOf(e->mimeData()) : HandedPicture{};
  // A drop is refused while busy, outside every size's part, or when it carries neither a local
  // file nor picture data.
  if (m_busy || size < 0 || (path.isEmpty() && picture.IsEmpty())) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  // The drag's source waits until the drop returns; the range selection
  // runs after that.
  m_busy = true;
  // The lambda keeps its own copies of the path and the picture. m_busy stays set from the drop
  // until here, so nothing else starts in between, and it is cleared just before the load, which
  // sets it again for the read.
  QTimer::singleShot(0, this, [this, size, path, picture] {
    m_busy = false;
    if (!path.isEmpty())
      LoadPictureFile(size, path);
    else
      LoadPictureData(size, picture);
  });
}
