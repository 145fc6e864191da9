#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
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

}  // namespace

QIcon ApplicationIcon() { return QIcon(new BundledIconEngine); }

}  // namespace kaocg_ui
