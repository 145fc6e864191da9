#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <array>
#include <map>

#include "ui/DialogTemplate.h"

namespace kaocg_ui {
namespace {

// The sizes drawn for the icon, smallest first.
constexpr std::array<int, 7> kDrawnSizes = {16, 24, 32, 48, 64, 128, 256};
// What a window system is offered for a window's icon: a taskbar or a
// switcher shows up to 128 pixels and takes the larger ones from the
// desktop entry's theme icon.
constexpr int kLargestWindowIcon = 128;

// Each size is read from the program's resources when it is first drawn.
// QIcon::addFile decodes every file at once: at the start that cost more
// than the whole list of faces, for pictures a platform without window
// icons never shows.
class BundledIconEngine final : public QIconEngine {
 public:
  QIconEngine* clone() const override { return new BundledIconEngine(*this); }
  QString key() const override { return QStringLiteral("kaocg-bundled"); }
  bool isNull() override { return false; }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int s : kDrawnSizes)
      if (s <= kLargestWindowIcon) sizes << QSize(s, s);
    return sizes;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min({size.width(), size.height(), kDrawnSizes.back()});
    return QSize(side, side);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const QSize actual = actualSize(size, mode, state);
    if (actual.isEmpty()) return {};
    QPixmap pm = Drawn(actual.width());
    if (pm.size() != actual) pm = pm.scaled(actual, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (mode == QIcon::Disabled || mode == QIcon::Selected) {
      QStyleOption option;
      option.palette = QApplication::palette();
      if (QStyle* style = QApplication::style()) pm = style->generatedIconPixmap(mode, pm, &option);
    }
    return pm;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap pm = pixmap(rect.size() * ratio, mode, state);
    pm.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, pm);
  }

 private:
  // The drawn size that scales down to `side` best: the smallest one as
  // large, else the largest.
  QPixmap Drawn(int side) {
    int drawn = kDrawnSizes.back();
    for (int s : kDrawnSizes) {
      if (s >= side) {
        drawn = s;
        break;
      }
    }
    auto it = m_read.find(drawn);
    if (it == m_read.end())
      it = m_read.emplace(drawn, QPixmap(QStringLiteral(":/icons/s13kaocgedit-%1.png").arg(drawn))).first;
    return it->second;
  }

  std::map<int, QPixmap> m_read;
};

// A style icon asked for by a widget being made, taken from the style when
// it is first drawn. The menu bar makes its overflow button's icon in its
// constructor, and the style's icon file is read at once: telling its
// format made Qt load every image format plugin at each start, for a
// button shown only when the menus do not fit.
class DeferredStyleIconEngine final : public QIconEngine {
 public:
  DeferredStyleIconEngine(QStyle* style, QStyle::StandardPixmap which) : m_style(style), m_which(which) {}
  QIconEngine* clone() const override { return new DeferredStyleIconEngine(*this); }
  QString key() const override { return QStringLiteral("kaocg-deferred-style"); }
  bool isNull() override { return Icon().isNull(); }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }

 private:
  const QIcon& Icon() {
    if (!m_taken) {
      // The application's style when the one asked has gone since.
      const QStyle* style = m_style ? m_style.data() : QApplication::style();
      if (style) m_icon = style->standardIcon(m_which);
      m_taken = true;
    }
    return m_icon;
  }

  QPointer<QStyle> m_style;
  QStyle::StandardPixmap m_which;
  bool m_taken = false;
  QIcon m_icon;
};

class EditorStyle final : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
      return QIcon(new DeferredStyleIconEngine(baseStyle(), which));
    return QProxyStyle::standardIcon(which, option, widget);
  }
};

}  // namespace

QIcon ApplicationIcon() { return QIcon(new BundledIconEngine); }

void UseEditorStyle() { QApplication::setStyle(new EditorStyle); }

}  // namespace kaocg_ui
