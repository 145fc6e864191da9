#include "ui/DialogTemplate.h"

#include "facedata/Bushou.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>

#include <cstring>
#include <iterator>

#include "res/strings.h"

namespace kaocg_ui {
namespace {

struct BaseUnits {
  const char* font;
  int pointSize;
  int cx, cy;  // average character width and height in pixels at 96 dpi
};

// The two template fonts of the editor's dialogs.
constexpr BaseUnits kBaseUnits[] = {
    {"MS Shell Dlg", 8, 6, 13},
    {"MS UI Gothic", 9, 6, 12},
};

const BaseUnits& UnitsOf(const res::DlgTemplate& t) {
  for (const BaseUnits& u : kBaseUnits)
    if (std::strcmp(u.font, t.font) == 0 && u.pointSize == t.pointSize) return u;
  return kBaseUnits[0];
}

// Win32 MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
  long long p = static_cast<long long>(a) * b;
  long long q = (p >= 0 ? p + c / 2 : p - c / 2) / c;
  return static_cast<int>(q);
}

struct Substitution {
  const char* windowsName;
  const char* installed;
};

// Stand-ins for the Windows fonts, the first installed of each name's
// taken. IPA Gothic is drawn to the widths of MS Gothic, which the dialog
// layouts were made for, and like it has no bold face (bold is drawn from
// the regular one, as Windows does); Noto Sans CJK covers the rest.
// fontconfig names a family in the locale's language where the font has
// such a name, so both of IPA's names are listed.
constexpr Substitution kSubstitutions[] = {
    {"ＭＳ ゴシック", "IPAGothic"},  {"ＭＳ ゴシック", "IPAゴシック"},  {"ＭＳ ゴシック", "Noto Sans Mono CJK JP"},
    {"MS UI Gothic", "IPAPGothic"}, {"MS UI Gothic", "IPA Pゴシック"}, {"MS UI Gothic", "Noto Sans CJK JP"},
    {"MS Shell Dlg", "IPAPGothic"}, {"MS Shell Dlg", "IPA Pゴシック"}, {"MS Shell Dlg", "Noto Sans CJK JP"},
    {"System", "IPAGothic"},        {"System", "IPAゴシック"},        {"System", "Noto Sans Mono CJK JP"},
};

// The interface's own font where no template names one: MS UI Gothic's
// stand-in, which covers every text of the interface, Latin and Japanese.
constexpr char kJapaneseUiFont[] = "MS UI Gothic";

QString DrawnFamily(const char* windowsName);

}  // namespace

int NonClientTop(unsigned style) {
  const FrameMetrics& m = kFrameMetrics;
  int y = 0;
  if (style & kStyleCaption) y += m.cyCaption;
  if (style & kStyleThickFrame) y += m.cyFrame;
  if (style & kStyleDlgFrame) y += m.cyDlgFrame;
  if (style & kStyleBorder) y += m.cyBorder;
  return y;
}

int NonClientWidth(unsigned style) {
  const FrameMetrics& m = kFrameMetrics;
  int x = 0;
  if (style & kStyleThickFrame) x += 2 * m.cxFrame;
  if (style & kStyleDlgFrame) x += 2 * m.cxDlgFrame;
  if (style & kStyleBorder) x += 2 * m.cxBorder;
  return x;
}

int NonClientHeight(unsigned style) {
  const FrameMetrics& m = kFrameMetrics;
  int y = (style & kStyleCaption) ? m.cyCaption : 0;
  if (style & kStyleThickFrame) y += 2 * m.cyFrame;
  if (style & kStyleDlgFrame) y += 2 * m.cyDlgFrame;
  if (style & kStyleBorder) y += 2 * m.cyBorder;
  return y;
}

int DluToPixelsX(const res::DlgTemplate& t, int x) { return MulDiv(x, UnitsOf(t).cx, 4); }
int DluToPixelsY(const res::DlgTemplate& t, int y) { return MulDiv(y, UnitsOf(t).cy, 8); }

QRect DluToPixels(const res::DlgTemplate& t, const res::DlgRect& r) {
  return QRect(DluToPixelsX(t, r.x), DluToPixelsY(t, r.y), DluToPixelsX(t, r.cx),
               DluToPixelsY(t, r.cy));
}

void InstallFontSubstitutions() {
  for (const Substitution& s : kSubstitutions)
    QFont::insertSubstitution(QString::fromUtf8(s.windowsName), QString::fromUtf8(s.installed));
}

void UseJapaneseApplicationFont() {
  // Looked up among the installed families: hasFamily would resolve the
  // name as an alias through fontconfig's rules first, which costs more
  // than the rest of the font set-up.
  const QString family = DrawnFamily(kJapaneseUiFont);
  if (!QFontDatabase::families().contains(family)) return;
  QFont f = QApplication::font();
  f.setFamily(family);
  f.setStyleStrategy(QFont::NoFontMerging);
  QApplication::setFont(f);
}

namespace {

QString DrawnFamily(const char* windowsName) {
  const QString name = QString::fromUtf8(windowsName);
  // Asked for by a name no installed family has, Qt has fontconfig sort
  // every installed font for a fallback before it tries the substitutes:
  // once for each such name, most of the cost of the first text drawn in
  // it. The stand-in is what that name is drawn with in any case.
  static const QStringList installed = QFontDatabase::families();
  if (installed.contains(name)) return name;
  for (const Substitution& s : kSubstitutions) {
    if (std::strcmp(s.windowsName, windowsName) != 0) continue;
    const QString standIn = QString::fromUtf8(s.installed);
    if (installed.contains(standIn)) return standIn;
  }
  return name;
}

}  // namespace

QFont TemplateFont(const res::DlgTemplate& t) {
  QFont f(DrawnFamily(t.font));
  // Template point sizes are Windows points at 96 dpi.
  f.setPixelSize(MulDiv(t.pointSize, 96, 72));
  return f;
}

QFont MakeListFont() {
  QFont f(DrawnFamily("ＭＳ ゴシック"));
  f.setPixelSize(16);
  f.setWeight(QFont::Normal);
  return f;
}

QFont MakeNameFont() {
  QFont f(DrawnFamily("ＭＳ ゴシック"));
  f.setPixelSize(18);
  f.setWeight(QFont::Bold);
  return f;
}

QFont SystemMeasureFont() {
  QFont f(DrawnFamily("System"));
  f.setPixelSize(16);
  return f;
}

ControlMap CreateTemplateControls(QWidget* parent, const res::DlgTemplate& t) {
  // Made in template order: that is the Tab order, and later controls lie
  // above earlier ones where they overlap.
  ControlMap map;
  const QFont font = TemplateFont(t);
  for (const res::DlgControl& c : t.controls) {
    const QString text = QString::fromUtf8(c.text);
    QRect rect = DluToPixels(t, c.rect);
    QWidget* w = nullptr;
    switch (c.kind) {
      case res::ControlKind::Text: {
        auto* l = new QLabel(text, parent);
        // Centred on its line: the installed fonts have taller line boxes
        // than the template's, and the glyphs stay inside the control.
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->setTextFormat(Qt::PlainText);
        w = l;
        break;
      }
      case res::ControlKind::CenteredText: {
        auto* l = new QLabel(text, parent);
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText);
        w = l;
        break;
      }
      case res::ControlKind::Icon: {
        auto* l = new QLabel(parent);
        l->setPixmap(ApplicationIcon().pixmap(rect.size()));
        w = l;
        break;
      }
      case res::ControlKind::Bitmap: {
        auto* l = new QLabel(parent);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = l;
        break;
      }
      case res::ControlKind::PushButton:
      case res::ControlKind::DefPushButton: {
        auto* b = new QPushButton(ButtonCaption(text), parent);
        b->setAutoDefault(false);
        b->setDefault(c.kind == res::ControlKind::DefPushButton);
        w = b;
        break;
      }
      case res::ControlKind::CheckBox:
        w = new QCheckBox(ButtonCaption(text), parent);
        break;
      case res::ControlKind::ProgressBar: {
        auto* p = new QProgressBar(parent);
        p->setTextVisible(false);
        w = p;
        break;
      }
      case res::ControlKind::Edit:
        w = new QLineEdit(text, parent);
        break;
      case res::ControlKind::RadioButton:
        // Radio buttons of one parent exclude each other: a template holds
        // one group.
        w = new QRadioButton(ButtonCaption(text), parent);
        break;
      case res::ControlKind::ComboBox: {
        // Without an edit field: typed text could name no entry, and Enter
        // reaches the dialog as it does from the other controls.
        auto* combo = new QComboBox(parent);
        combo->setFont(font);
        // The template height counts the drop-down list; the box itself is
        // as high as an edit field.
        rect.setHeight(combo->sizeHint().height());
        w = combo;
        break;
      }
      case res::ControlKind::IconList: {
        auto* list = new QListView(parent);
        list->setViewMode(QListView::IconMode);
        list->setMovement(QListView::Static);
        list->setResizeMode(QListView::Adjust);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setDragEnabled(false);
        list->setWordWrap(true);
        w = list;
        break;
      }
      case res::ControlKind::GroupBox:
        w = new QGroupBox(text, parent);
        break;
      case res::ControlKind::BlackRect: {
        w = new QWidget(parent);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, Qt::black);
        w->setPalette(p);
        w->setAutoFillBackground(true);
        break;
      }
      case res::ControlKind::VScrollBar:
      case res::ControlKind::HScrollBar: {
        auto* bar =
            new QScrollBar(c.kind == res::ControlKind::VScrollBar ? Qt::Vertical : Qt::Horizontal, parent);
        bar->setRange(0, 0);
        // Scroll bars are no Tab stops in the editor's dialogs.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setEnabled(false);
        w = bar;
        break;
      }
    }
    w->setFont(font);
    w->setGeometry(rect);
    if (c.id != res::IDC_STATIC) map.insert(c.id, w);
  }
  return map;
}

void ApplyTemplateTexts(const ControlMap& controls, const res::DlgTemplate& t) {
  for (const res::DlgControl& c : t.controls) {
    QWidget* w = controls.value(c.id, nullptr);
    if (!w) continue;
    QRect rect = DluToPixels(t, c.rect);
    // A drop-down keeps the height it was given (the template's counts its
    // list).
    if (c.kind == res::ControlKind::ComboBox) rect.setHeight(w->height());
    w->setGeometry(rect);
    const QString text = QString::fromUtf8(c.text);
    if (auto* b = qobject_cast<QAbstractButton*>(w))
      b->setText(ButtonCaption(text));
    else if (auto* g = qobject_cast<QGroupBox*>(w))
      g->setTitle(text);
    else if (auto* l = qobject_cast<QLabel*>(w); l && l->pixmap().isNull() && !text.isEmpty())
      l->setText(text);
  }
}

QString ButtonCaption(const QString& templateText) {
  QString text = templateText;
  text.remove(QStringLiteral("&\r"));
  text.remove(QLatin1Char('\r'));
  return text;
}

QSize DialogClientSize(const res::DlgTemplate& t) { return QSize(DluToPixelsX(t, t.cx), DluToPixelsY(t, t.cy)); }

void CenterOverWindow(QWidget* window, QWidget* over) {
  if (!over) over = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  QScreen* screen = over ? over->screen() : window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  QRect work = screen ? screen->availableGeometry() : QRect();
  if (work.isEmpty() && screen) work = screen->geometry();
  const QRect target = over ? over->frameGeometry() : work;
  const QSize size = window->frameGeometry().size();
  int x = target.left() + (target.width() - size.width()) / 2;
  int y = target.top() + (target.height() - size.height()) / 2;
  if (!work.isEmpty()) {
    if (x < work.left())
      x = work.left();
    else if (x + size.width() > work.left() + work.width())
      x = work.left() + work.width() - size.width();
    if (y < work.top())
      y = work.top();
    else if (y + size.height() > work.top() + work.height())
      y = work.top() + work.height() - size.height();
  }
  window->move(x, y);
}

QString LoadQString(int id) { return QString::fromUtf8(res::LoadString(id)); }

QString OfficerDisplayName(const bushou& officer) {
  if (!officer.IsValid()) return {};
  const std::u16string_view name = officer.GetName();
  QString text = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
  if (officer.GetFace() != officer.GetSavedFace()) text += LoadQString(res::IDS_OFFICER_CHANGED_MARK);
  return text;
}

}  // namespace kaocg_ui
