#include "ui/BMPCutDlg.h"

#include <QAbstractSlider>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "import/DIB.h"
#include "res/strings.h"
#include "res/templates.h"
#include "ui/DialogControls.h"
#include "ui/DialogTemplate.h"
#include "ui/FaceBitmap.h"

namespace {

// What each action of a scroll bar control means to the model.
struct BarAction {
  int action;
  int code;
};
constexpr BarAction kBarActions[] = {
    {QAbstractSlider::SliderSingleStepSub, kScrollLineUp}, {QAbstractSlider::SliderSingleStepAdd, kScrollLineDown},
    {QAbstractSlider::SliderPageStepSub, kScrollPageUp},   {QAbstractSlider::SliderPageStepAdd, kScrollPageDown},
    {QAbstractSlider::SliderMove, kScrollThumbTrack},      {QAbstractSlider::SliderToMinimum, kScrollTop},
    {QAbstractSlider::SliderToMaximum, kScrollBottom},
};
static_assert(std::size(kBarActions) == 7, "every slider action but none");

QRect ToQRect(const CDIBRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The keys of the zoom: + and − step, 1 shows the picture 1:1.
enum class ZoomKey { kNone, kIn, kOut, kActual };
ZoomKey ZoomKeyOf(const QKeyEvent* e) {
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return ZoomKey::kNone;
  switch (e->key()) {
    case Qt::Key_Plus: return ZoomKey::kIn;
    case Qt::Key_Minus: return ZoomKey::kOut;
    case Qt::Key_1: return ZoomKey::kActual;
    default: return ZoomKey::kNone;
  }
}

}  // namespace

CBMPCutDlg::CBMPCutDlg(const CDIBRect& target, const CDIB& picture, CDIB& face, QWidget* parent)
    : CGameDlg(parent, kaocg_ui::kStyleCaption),
      m_model(target, picture.GetWidth(), picture.GetHeight()),
      m_picture(picture),
      m_face(face) {
  const res::DlgTemplate* t = res::FindDialogTemplate(res::IDD_BMP_CUT);
  setWindowTitle(QString::fromUtf8(t->caption));
  setFont(kaocg_ui::TemplateFont(*t));
  AddControls(kaocg_ui::CreateTemplateControls(this, *t));
  m_previewCaption = new QLabel(kaocg_ui::LoadQString(res::IDS_CUT_PREVIEW), this);
  m_zoomText = new QLabel(this);
  for (QLabel* l : {m_previewCaption, m_zoomText}) l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  // Opens at the smallest size, the template's with room for the preview;
  // the user may make it larger, never smaller. The layout never resizes it.
  const CutPoint least = CBMPCutModel::MinimumClientSize(kaocg_ui::DluToPixelsX(*t, t->cx),
                                                         kaocg_ui::DluToPixelsY(*t, t->cy));
  ResizeWindow(least.x + kaocg_ui::NonClientWidth(Style()), least.y + kaocg_ui::NonClientHeight(Style()));
  setMinimumSize(least.x, least.y);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setSizeGripEnabled(true);

  m_model.Open();
  ApplyLayout();
  MakePreview(false);
  m_exactPreview.setSingleShot(true);
  m_exactPreview.setInterval(0);
  connect(&m_exactPreview, &QTimer::timeout, this, [this] {
    MakePreview(true);
    update(ToQRect(CBMPCutModel::ComputeLayout({0, 0, width(), height()}).preview));
  });

  connect(static_cast<QPushButton*>(GetDlgItem(res::IDOK)), &QPushButton::clicked, this, [this] { OnOK(); });
  connect(static_cast<QPushButton*>(GetDlgItem(res::IDCANCEL)), &QPushButton::clicked, this,
          [this] { OnCancel(); });
  for (QScrollBar* bar : {HorizontalBar(), VerticalBar()}) {
    const bool vertical = bar == VerticalBar();
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, vertical](int a) { OnBarAction(vertical, a); });
    bar->installEventFilter(this);
  }
  m_autoScroll.setInterval(kAutoScrollMs);
  connect(&m_autoScroll, &QTimer::timeout, this, &CBMPCutDlg::OnAutoScrollTick);
}

CBMPCutDlg::~CBMPCutDlg() = default;

bool CBMPCutDlg::HasPicture() const {
  if (m_picture.IsEmpty() || m_picture.GetWidth() <= 0 || m_picture.GetHeight() <= 0) return false;
  return !(m_model.Zoom() < CutZoom{}) || !m_shown.isNull();
}

void CBMPCutDlg::MakeDisplayCopy() {
  if (!(m_model.Zoom() < CutZoom{})) {
    m_shown = QImage();
    return;
  }
  const QSize size(m_model.ZoomedWidth(), m_model.ZoomedHeight());
  if (m_shown.size() != size) m_shown = kaocg_ui::DibToScaledQImage(m_picture, size.width(), size.height());
}

void CBMPCutDlg::ZoomChanged() {
  MakeDisplayCopy();
  SyncBars();
  m_zoomText->setText(kaocg_ui::LoadQString(res::IDS_CUT_ZOOM).arg(m_model.ZoomPercent()));
  update();
}

void CBMPCutDlg::MakePreview(bool exact) {
  CDIB face;
  const bool made = exact ? m_model.Cut(m_picture, face) : m_model.CutByNearestPixel(m_picture, face);
  m_preview = made ? kaocg_ui::DibToQImage(face) : QImage();
  // A cut that cannot average is exact by nearest pixel already.
  m_previewExact = exact || !m_model.AveragesCut();
}

void CBMPCutDlg::SelectionChanged() {
  MakePreview(false);
  if (!m_model.Dragging() && !m_previewExact) m_exactPreview.start();
  update();
}

QRect CBMPCutDlg::PictureArea() const { return ToQRect(m_model.PictureArea()); }

QScrollBar* CBMPCutDlg::HorizontalBar() const { return static_cast<QScrollBar*>(GetDlgItem(res::IDC_CUT_HSCROLL)); }
QScrollBar* CBMPCutDlg::VerticalBar() const { return static_cast<QScrollBar*>(GetDlgItem(res::IDC_CUT_VSCROLL)); }

void CBMPCutDlg::ApplyLayout() {
  const QRect c = rect();
  const CDIBRect client{c.left(), c.top(), c.left() + c.width(), c.top() + c.height()};
  const CBMPCutLayout l = CBMPCutModel::ComputeLayout(client);
  GetDlgItem(res::IDOK)->setGeometry(ToQRect(l.ok));
  GetDlgItem(res::IDCANCEL)->setGeometry(ToQRect(l.cancel));
  VerticalBar()->setGeometry(ToQRect(l.verticalBar));
  HorizontalBar()->setGeometry(ToQRect(l.horizontalBar));
  m_previewCaption->setGeometry(ToQRect(l.previewCaption));
  m_zoomText->setGeometry(ToQRect(l.zoomText));
  m_model.ApplyLayout(client);
  ZoomChanged();
}

void CBMPCutDlg::SyncBars() {
  const CDIBRect& a = m_model.PictureArea();
  auto show = [](QScrollBar* bar, const CutScrollBar& model, int page) {
    const QSignalBlocker quiet(bar);
    bar->setRange(0, model.limit);
    bar->setPageStep(page);
    bar->setSingleStep(1);
    bar->setSliderPosition(model.position);
    bar->setValue(model.position);
    bar->setEnabled(model.enabled);
  };
  show(HorizontalBar(), m_model.HorizontalBar(), (a.right - a.left) / 4);
  show(VerticalBar(), m_model.VerticalBar(), (a.bottom - a.top) / 4);
}

void CBMPCutDlg::OnBarAction(bool vertical, int action) {
  const auto* it = std::find_if(std::begin(kBarActions), std::end(kBarActions),
                                [action](const BarAction& b) { return b.action == action; });
  if (it == std::end(kBarActions)) return;
  QScrollBar* bar = vertical ? VerticalBar() : HorizontalBar();
  m_model.Scroll(vertical, it->code, bar->sliderPosition());
  // The control has already moved by its own steps; the model's position is
  // the one that counts.
  bar->setSliderPosition((vertical ? m_model.VerticalBar() : m_model.HorizontalBar()).position);
  update();
}

void CBMPCutDlg::OnOK() {
  m_autoScroll.stop();
  // A face that cannot be made is no reason to hand back the old one as cut.
  if (!m_model.Cut(m_picture, m_face)) {
    CGameDlg::OnCancel();
    return;
  }
  CGameDlg::OnOK();
}

void CBMPCutDlg::OnCancel() {
  m_autoScroll.stop();
  CGameDlg::OnCancel();
}

void CBMPCutDlg::keyPressEvent(QKeyEvent* e) {
  const ZoomKey key = ZoomKeyOf(e);
  if (key != ZoomKey::kNone) {
    const CutPoint c = m_model.AreaCentre();
    const bool changed = key == ZoomKey::kIn    ? m_model.ZoomIn(c.x, c.y)
                         : key == ZoomKey::kOut ? m_model.ZoomOut(c.x, c.y)
                                                : m_model.ZoomAt(CutZoom{}, c.x, c.y);
    if (changed) ZoomChanged();
    e->accept();
    return;
  }
  if (!kaocg_ui::PressFocusedButton(this, e)) CGameDlg::keyPressEvent(e);
}

void CBMPCutDlg::paintEvent(QPaintEvent*) {
  // The exact preview waits until the picture is on the screen.
  if (!m_previewExact && !m_model.Dragging() && !m_exactPreview.isActive()) m_exactPreview.start();
  QPainter p(this);
  const QRect box = ToQRect(CBMPCutModel::ComputeLayout({0, 0, width(), height()}).preview);
  if (!m_preview.isNull())
    p.drawImage(box.left() + (box.width() - m_preview.width()) / 2, box.top() + (box.height() - m_preview.height()) / 2,
                m_preview);

  const QRect area = PictureArea();
  if (!HasPicture() || area.isEmpty()) return;
  p.setClipRect(area);
  const int h = m_model.HorizontalBar().position;
  const int v = m_model.VerticalBar().position;
  // Black wherever the picture ends inside the area.
  p.fillRect(area, Qt::black);
  const QRect visible =
      QRect(area.left() - h, area.top() - v, m_model.ZoomedWidth(), m_model.ZoomedHeight()) & area;
  if (!m_shown.isNull()) {
    p.drawImage(visible.topLeft(), m_shown, visible.translated(h - area.left(), v - area.top()));
  } else if (!visible.isEmpty()) {
    // The picture pixels under the visible part, each drawn as the block of
    // screen pixels the zoom gives it.
    const CutPoint first = m_model.ClientToPicture(visible.left(), visible.top());
    const CutPoint last = m_model.ClientToPicture(visible.right(), visible.bottom());
    const int x0 = std::max(first.x, 0), y0 = std::max(first.y, 0);
    const int x1 = std::min(last.x, m_picture.GetWidth() - 1), y1 = std::min(last.y, m_picture.GetHeight() - 1);
    const QImage part = kaocg_ui::DibToQImage(m_picture, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    if (!part.isNull()) {
      const CutPoint a = m_model.PictureToClient({x0, y0}), b = m_model.PictureToClient({x1 + 1, y1 + 1});
      p.drawImage(QRect(a.x, a.y, b.x - a.x, b.y - a.y), part);
    }
  }

  // The outline inverts what lies under it, so it shows on any picture. One
  // region, so that no pixel where two edges meet is inverted twice.
  const CDIBRect& s = m_model.Selection();
  const CutPoint topLeft = m_model.PictureToClient({s.left, s.top});
  const CutPoint pastEnd = m_model.PictureToClient({s.right, s.bottom});
  const int left = topLeft.x, right = pastEnd.x - 1, top = topLeft.y, bottom = pastEnd.y - 1;
  auto inRows = [&](int y) { return y >= visible.top() && y <= visible.bottom(); };
  auto inColumns = [&](int x) { return x >= visible.left() && x <= visible.right(); };
  QRegion outline;
  for (int y : {top, bottom})
    if (inRows(y) && right >= left) outline += QRect(QPoint(left, y), QPoint(right, y)) & area;
  for (int x : {left, right})
    if (inColumns(x) && bottom >= top) outline += QRect(QPoint(x, top), QPoint(x, bottom)) & area;
  p.setCompositionMode(QPainter::CompositionMode_Difference);
  for (const QRect& r : outline) p.fillRect(r, Qt::white);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);

  // Anywhere in the area, also on the black past the picture: a selection
  // that spans the picture (the centred one often does) keeps its handle.
  const QRect square = ToQRect(m_model.HandleSquare());
  if (area.contains(square)) {
    p.fillRect(square, Qt::white);
    p.fillRect(square.adjusted(1, 1, -1, -1), Qt::black);
  }
}

// The press, move and release of the dialog's own: they drag the selection,
// never the window, so the base's window dragging is left out. The toolkit
// keeps the mouse with this window while the button is held.
void CBMPCutDlg::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QDialog::mousePressEvent(e);
    return;
  }
  m_pointer = e->position().toPoint();
  m_model.MouseDown(m_pointer.x(), m_pointer.y(), e->buttons() == Qt::LeftButton, false);
  if (m_model.Dragging()) m_autoScroll.start();
}

void CBMPCutDlg::mouseMoveEvent(QMouseEvent* e) {
  m_pointer = e->position().toPoint();
  if (m_model.MouseMove(m_pointer.x(), m_pointer.y())) SelectionChanged();
}

void CBMPCutDlg::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QDialog::mouseReleaseEvent(e);
    return;
  }
  const bool dragged = m_model.Dragging();
  m_model.MouseUp();
  m_autoScroll.stop();
  if (dragged) SelectionChanged();
}

void CBMPCutDlg::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QDialog::mouseDoubleClickEvent(e);
    return;
  }
  const QPoint pt = e->position().toPoint();
  if (m_model.DoubleClick(pt.x(), pt.y())) SelectionChanged();
}

void CBMPCutDlg::Wheel(QWheelEvent* e, const QScrollBar* overBar) {
  const QPoint d = e->angleDelta();
  bool moved = false;
  if (e->modifiers() & Qt::ControlModifier) {
    // A notch a step, anchored at the pointer; a smooth wheel's small
    // deltas still step once each.
    const int delta = d.y() ? d.y() : d.x();
    const QPoint at = mapFromGlobal(e->globalPosition().toPoint());
    const int steps = std::max(1, std::abs(delta) / CBMPCutModel::kWheelNotch);
    bool zoomed = false;
    for (int i = 0; delta && i < steps; ++i)
      zoomed |= delta > 0 ? m_model.ZoomIn(at.x(), at.y()) : m_model.ZoomOut(at.x(), at.y());
    e->accept();
    if (zoomed) ZoomChanged();
    return;
  }
  if (e->modifiers() & Qt::ShiftModifier) {
    // Some systems turn a shifted wheel into a horizontal one themselves.
    moved = m_model.Wheel(false, d.y() ? d.y() : d.x());
  } else {
    if (d.y()) moved |= m_model.Wheel(overBar != HorizontalBar(), d.y());
    if (d.x()) moved |= m_model.Wheel(false, d.x());
  }
  e->accept();
  if (moved) {
    SyncBars();
    update();
  }
}

void CBMPCutDlg::wheelEvent(QWheelEvent* e) { Wheel(e, nullptr); }

bool CBMPCutDlg::eventFilter(QObject* watched, QEvent* e) {
  // The bars' own wheel steps are a few pixels; the wheel scrolls as it does
  // over the picture, along the bar it is on.
  if (e->type() == QEvent::Wheel && (watched == HorizontalBar() || watched == VerticalBar())) {
    Wheel(static_cast<QWheelEvent*>(e), static_cast<QScrollBar*>(watched));
    return true;
  }
  return CGameDlg::eventFilter(watched, e);
}

void CBMPCutDlg::OnAutoScrollTick() {
  if (m_model.AutoScroll(m_pointer.x(), m_pointer.y())) {
    SyncBars();
    SelectionChanged();
  }
}

void CBMPCutDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (!isMinimized()) ApplyLayout();
}

void CBMPCutDlg::hideEvent(QHideEvent* e) {
  m_autoScroll.stop();
  m_model.MouseUp();
  CGameDlg::hideEvent(e);
}
