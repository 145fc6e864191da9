// Stand-ins for what the dialogs are given: thumbnails painted in a colour
// per index, user slots that hold a picture by a set, settings in memory and
// a confirmation dialog that records what it was asked and answers at once.
#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "ui/DialogServices.h"

namespace kaocg_test {

inline QRgb ThumbnailColour(int index) { return qRgb(index & 0xFF, (index >> 8) & 0xFF, 0x40); }

class FakeThumbnails : public kaocg_ui::IThumbnailSource {
 public:
  QPixmap Thumbnail(int index) const override {
    if (index < 0) return QPixmap();
    QPixmap p(60, 60);
    p.fill(QColor(ThumbnailColour(index)));
    return p;
  }
};

class FakeUserSlots : public kaocg_ui::IUserFaceSlots {
 public:
  explicit FakeUserSlots(std::set<int> withPicture = {}) : withPicture(std::move(withPicture)) {}
  bool HasFaceImage(int slot) override {
    asked.push_back(slot);
    return withPicture.count(slot) != 0;
  }
  std::set<int> withPicture;
  std::vector<int> asked;
};

class FakeGuideSettings : public kaocg_ui::IGuideSettings {
 public:
  std::uint32_t ReadGuideSetting(kaocg_ui::GuideMessage guide) override {
    auto it = values.find(guide);
    return it == values.end() ? 0 : it->second;
  }
  bool WriteGuideSetting(kaocg_ui::GuideMessage guide, std::uint32_t value) override {
    writes.push_back({guide, value});
    if (!writable) return false;
    values[guide] = value;
    return true;
  }
  std::map<kaocg_ui::GuideMessage, std::uint32_t> values;
  std::vector<std::pair<kaocg_ui::GuideMessage, std::uint32_t>> writes;
  bool writable = true;
};

class FakePrompt : public kaocg_ui::IMessagePrompt {
 public:
  struct Shown {
    QWidget* owner;
    int buttonSet;
    QString text;
    bool showBox;
  };
  kaocg_ui::PromptAnswer ShowMessage(QWidget* owner, int buttonSet, const QString& text, bool showBox) override {
    shown.push_back({owner, buttonSet, text, showBox});
    if (onShow) onShow();
    return {0, tickBox && showBox ? 1 : 0};
  }
  QStringList Texts() const {
    QStringList t;
    for (const Shown& s : shown) t << s.text;
    return t;
  }
  std::vector<Shown> shown;
  bool tickBox = false;
  std::function<void()> onShow;
};

}  // namespace kaocg_test
