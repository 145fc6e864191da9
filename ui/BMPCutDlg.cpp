#include "ui/BMPCutDlg.h"

#include <QAbstractSlider>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <iterator>

#include "import/DIB.h"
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

}  // namespace

CBMPCutDlg::CBMPCutDlg(const CDIBRect& target, const CDIB& picture, CDIB& face, QWidget* parent)
    : CGameDlg(parent, kaocg_ui::kStyleCaption),
      m_model(target, picture.GetWidth(), picture.GetHeight()),
      m_picture(picture),
      m_face(face),
      m_shown(kaocg_ui::DibToQImage(picture)) {
  const res::DlgTemplate* t = res::FindDialogTemplate(res::IDD_BMP_CUT);
  setWindowTitle(QString::fromUtf8(t->caption));
  setFont(kaocg_ui::TemplateFont(*t));
  AddControls(kaocg_ui::CreateTemplateControls(this, *t));
  // The dialog keeps the template's size; its layout never resizes it.
  ResizeWindow(kaocg_ui::DluToPixelsX(*t, t->cx) + kaocg_ui::NonClientWidth(Style()),
               kaocg_ui::DluToPixelsY(*t, t->cy) + kaocg_ui::NonClientHeight(Style()));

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
  m_model.ApplyLayout(client);
  SyncBars();
  update();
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
  if (!kaocg_ui::PressFocusedButton(this, e)) CGameDlg::keyPressEvent(e);
}

void CBMPCutDlg::paintEvent(QPaintEvent*) {
  const QRect area = PictureArea();
  if (m_shown.isNull() || area.isEmpty()) return;
  QPainter p(this);
  p.setClipRect(area);
  const int h = m_model.HorizontalBar().position;
  const int v = m_model.VerticalBar().position;
  // Black wherever the picture ends inside the area.
  p.fillRect(area, Qt::black);
  const QRect visible = QRect(area.left() - h, area.top() - v, m_shown.width(), m_shown.height()) & area;
  p.drawImage(visible.topLeft(), m_shown, visible.translated(h - area.left(), v - area.top()));

  // The outline inverts what lies under it, so it shows on any picture. One
  // region, so that no pixel where two edges meet is inverted twice.
  const CDIBRect& s = m_model.Selection();
  const int left = s.left - h + area.left(), right = s.right - 1 - h + area.left();
  const int top = s.top - v + area.top(), bottom = s.bottom - 1 - v + area.top();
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

  const CutPoint handle = m_model.Handle();
  const QRect square(handle.x - h + area.left(), handle.y - v + area.top(), CBMPCutModel::kHandleSize,
                     CBMPCutModel::kHandleSize);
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
  if (m_model.MouseMove(m_pointer.x(), m_pointer.y())) update();
}

void CBMPCutDlg::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QDialog::mouseReleaseEvent(e);
    return;
  }
  m_model.MouseUp();
  m_autoScroll.stop();
}

void CBMPCutDlg::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QDialog::mouseDoubleClickEvent(e);
    return;
  }
  const QPoint pt = e->position().toPoint();
  if (m_model.DoubleClick(pt.x(), pt.y())) update();
}

void CBMPCutDlg::Wheel(QWheelEvent* e, const QScrollBar* overBar) {
  const QPoint d = e->angleDelta();
  bool moved = false;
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
    update();
  }
}

void CBMPCutDlg::hideEvent(QHideEvent* e) {
  m_autoScroll.stop();
  m_model.MouseUp();
  CGameDlg::hideEvent(e);
}
