/*
 * Shows a message with one of four fixed button sets and an optional do-not-show-again box, sizing
 * the window around the measured text. A set number picks captions and result codes from a table.
 * ApplyLayout measures the message and the box label with MeasureDeviceText, passes them to
 * ComputeMessageDlgLayout and places the template's controls by the result. Button clicks, Enter
 * and Esc all end through EndWith, which records the box state before closing with the chosen
 * result.
 */
#include "app/MessageDlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <algorithm>

#include "res/strings.h"
#include "ui/DialogTemplate.h"


namespace {

// Enter gives each set's first result and Esc its last; no result code appears in two sets.
constexpr MessageButtonSet kButtonSets[] = {
    {1, {res::IDS_BUTTON_CONFIRM, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 0},
    {2, {res::IDS_BUTTON_YES, res::IDS_BUTTON_NO, 0, 0, 0}, {1, 2, 0, 0, 0}, 1, 2},
    {3, {res::IDS_BUTTON_SAVE_AS, res::IDS_BUTTON_OVERWRITE_SAVE, res::IDS_BUTTON_CANCEL, 0, 0}, {3, 4, 5, 0, 0}, 3, 5},
    {5,
     {res::IDS_BUTTON_RENAME, res::IDS_BUTTON_RENAME_ALL, res::IDS_BUTTON_OVERWRITE, res::IDS_BUTTON_OVERWRITE_ALL,
      res::IDS_BUTTON_CANCEL},
     {6, 7, 8, 9, 10},
     6,
     10},
};
static_assert(std::size(kButtonSets) == 4);

// Button slot i of every set uses the control with this id.
constexpr int kButtonIds[5] = {res::IDC_MSG_BTN1, res::IDC_MSG_BTN2, res::IDC_MSG_BTN3,
                               res::IDC_MSG_BTN4, res::IDC_MSG_BTN5};

}  // namespace

const MessageButtonSet& GetMessageButtonSet(int set) {
  // An unknown set falls back to the plain notice, whose every exit is 0.
  if (set < 0 || set >= static_cast<int>(std::size(kButtonSets))) return kButtonSets[0];
  return kButtonSets[set];
}

MessageDlgLayout ComputeMessageDlgLayout(QSize message, QSize label, int n, bool showBox,
                                         unsigned style) {
  using namespace kaocg_ui;
  const FrameMetrics& m = kFrameMetrics;
  const int wm = message.width(), hm = message.height();
  const int wc = label.width(), hc = label.height();
  MessageDlgLayout L;
  // Example: wm 200, wc 100, n 2 gives max(240, 208, 108) + 32 = 272, and rowX below is (272 -
  // 208) / 2 = 32, which centres the row of buttons spaced 104 pixels apart.
  L.width = std::max({wm + 40, 104 * n, wc + 8}) + 32;
  int h = hm + 56;
  // h is the full window height with its frame parts, the same height that MoveWindow is later
  // given.
  if (style & kStyleCaption) h += m.cyCaption;
  if (style & kStyleThickFrame) h += 2 * m.cyFrame;
  if (style & kStyleDlgFrame) h += 2 * m.cyDlgFrame;
  if (style & kStyleBorder) h += 2 * m.cyBorder;
  int rowX = (L.width - 104 * n) / 2;
  // The button row sits 40 pixels above the window's bottom edge; taking off the non-client top
  // turns that into a client coordinate.
  int rowY = h - 40 - NonClientTop(style);
  L.text = QRect((L.width - (wm + 32)) / 2, 8, wm + 32, hm);
  L.boxShown = showBox;
  // The box goes where the row would have been, 8 pixels lower, and the row moves under it, so the
  // window grows by the box height plus both 8-pixel gaps.
  if (showBox) {
    rowY += 8;
    L.box = QRect((L.width - (wc + 8)) / 2, rowY, wc + 8, hc);
    rowY += hc + 8;
    h += hc + 16;
  }
  // Positions exist for at most five buttons, the size of the array.
  for (int i = 0; i < n && i < 5; ++i) L.buttons[i] = QPoint(rowX + 104 * i, rowY);
  L.height = h;
  return L;
}

QSize MeasureDeviceText(const QString& text) {
  const QFontMetrics fm(kaocg_ui::SystemMeasureFont());
  const QStringList lines = text.split(QLatin1Char('\n'));
  int w = 0;
  for (const QString& line : lines) w = std::max(w, fm.horizontalAdvance(line));
  // An empty text still counts as one line: split returns one empty string, giving width 0 and one
  // line's height.
  return QSize(w, static_cast<int>(lines.size()) * fm.height());
}

CMessageDlg::CMessageDlg(int buttonSet, const QString& text, bool showBox, QWidget* parent)
    : CGameDlg(parent, kaocg_ui::kStyleCaption),
      m_buttonSet(buttonSet),
      m_text(text),
      m_showBox(showBox ? 1 : 0) {
  const res::DlgTemplate* t = res::FindDialogTemplate(res::IDD_MESSAGE);
  setWindowTitle(QString::fromUtf8(t->caption));
  setFont(kaocg_ui::TemplateFont(*t));
  AddControls(kaocg_ui::CreateTemplateControls(this, *t));
  ResizeWindow(kaocg_ui::DluToPixelsX(*t, t->cx) + kaocg_ui::NonClientWidth(Style()),
               kaocg_ui::DluToPixelsY(*t, t->cy) + kaocg_ui::NonClientHeight(Style()));
  // Without wrapping, the label keeps the single-line widths that MeasureDeviceText measures, so
  // the computed rectangle fits the text.
  static_cast<QLabel*>(GetDlgItem(res::IDC_MSG_TEXT))->setWordWrap(false);
  static_cast<QLabel*>(GetDlgItem(res::IDC_MSG_TEXT))->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const MessageButtonSet& set = GetMessageButtonSet(m_buttonSet);
  // All five slots are connected, but a click on a slot beyond the set's count ends nothing; used
  // is fixed here from the set chosen at construction.
  for (int i = 0; i < 5; ++i) {
    auto* b = static_cast<QPushButton*>(GetDlgItem(kButtonIds[i]));
    const int result = set.results[i];
    const bool used = i < set.count;
    connect(b, &QPushButton::clicked, this, [this, result, used] {
      if (used) EndWith(result);
    });
  }
}

void CMessageDlg::ApplyLayout() {
  auto* textCtl = static_cast<QLabel*>(GetDlgItem(res::IDC_MSG_TEXT));
  // Without the text control nothing is measured or placed.
  if (!textCtl) return;
  auto* box = static_cast<QCheckBox*>(GetDlgItem(res::IDC_MSG_DONT_SHOW));
  const QSize message = MeasureDeviceText(m_text);
  // With no check box the label extent is that of an empty text.
  const QSize label = MeasureDeviceText(box ? box->text() : QString());
  const MessageButtonSet& set = GetMessageButtonSet(m_buttonSet);
  m_layout = ComputeMessageDlgLayout(message, label, set.count, m_showBox != 0, Style());

  textCtl->setGeometry(m_layout.text);
  textCtl->setText(m_text);
  if (box) {
    if (m_layout.boxShown) {
      box->setGeometry(m_layout.box);
      box->show();
    } else {
      box->hide();
    }
  }
  // Slots beyond the set's count are not moved, only disabled.
  for (int i = 0; i < 5; ++i) {
    auto* b = static_cast<QPushButton*>(GetDlgItem(kButtonIds[i]));
    if (!b) continue;
    if (i < set.count) {
      b->setText(kaocg_ui::LoadQString(set.captions[i]));
      b->setGeometry(QRect(m_layout.buttons[i], QSize(96, 32)));
      b->setEnabled(true);
    } else {
      b->setEnabled(false);
    }
  }
  MoveWindow(0, 0, m_layout.width, m_layout.height);
  update();
}

void CMessageDlg::EndWith(int result) {
  auto* box = static_cast<QCheckBox*>(GetDlgItem(res::IDC_MSG_DONT_SHOW));
  // The box is read before the dialog ends, so dontShowAgain is set whichever way it closes; with
  // no box it is 0.
  dontShowAgain = (box && box->isChecked()) ? 1 : 0;
  if (IsModal())
    done(result);
  else
    close();
}

// With set 0, Enter and Esc both end with 0.
void CMessageDlg::OnOK() { EndWith(GetMessageButtonSet(m_buttonSet).enterResult); }
void CMessageDlg::OnCancel() { EndWith(GetMessageButtonSet(m_buttonSet).escResult); }
