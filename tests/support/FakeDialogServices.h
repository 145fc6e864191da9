// Stand-ins for what the face selection and search dialogs and the view's
// commands are given: thumbnails painted in a colour per index, user slots
// that hold a picture by a set, a document that keeps its settings in
// memory, message boxes that record what they were asked and answer at
// once, a game that runs or not and a progress window that records.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "facedata/Bushou.h"
#include "facedata/FaceStore.h"
#include "facedata/ImageArchiveFormat.h"
#include "import/DIB.h"
#include "ui/DialogTemplate.h"
#include "ui/ThumbnailList.h"
#include "ui/ViewServices.h"

namespace kaocg_test {

inline QRgb ThumbnailColour(int index) { return qRgb(index & 0xFF, (index >> 8) & 0xFF, 0x40); }

// A thumbnail list of every index of the expansion's layout, each picture
// in its index's colour.
class FakeThumbnails : public kaocg_ui::CThumbnailList {
 public:
  FakeThumbnails() {
    const int count = kaocg_ui::kUserThumbnailCount + kaocg_ui::ShippedSmallCount(true) + 1;
    Create(count);
    for (int i = 0; i < count; ++i) {
      QPixmap p(kaocg_ui::kThumbnailSize, kaocg_ui::kThumbnailSize);
      p.fill(QColor(ThumbnailColour(i)));
      Add(p);
    }
  }
};

// The user slots' large pictures: a slot in withPicture reads with content,
// every other one reads cleared. Only the user slots are asked.
class FakeUserSlots : public kaocg_func::IFaceStore {
 public:
  explicit FakeUserSlots(std::set<int> withPicture = {}) : withPicture(std::move(withPicture)) {}
  bool ReadFace(int imageNumber, CDIB* bitmap, bool /*withHeader*/ = true) override {
    const int slot = imageNumber - kaocg_func::UserSlotImageNumber(0, kaocg_func::kFaceLarge);
    asked.push_back(slot);
    const int side = kaocg_func::kFaceGeometry[kaocg_func::kFaceLarge].textureSide;
    if (!bitmap->Create(side, side, nullptr, 32)) return false;
    if (withPicture.count(slot)) std::memset(bitmap->GetBits(), 0x80, bitmap->GetBitsSize());
    return true;
  }
  bool WriteFace(int, CDIB*) override { return false; }

  std::set<int> withPicture;
  std::vector<int> asked;
};

// The document as the dialogs see it: a roster, the last category position
// and the guide settings in memory; with writable false every guide write
// fails. Assignments go straight into the roster (fixed faces kept), each
// call recorded as a step.
class FakeDocument : public kaocg_ui::IViewDocument {
 public:
  struct Step {
    std::vector<std::pair<int, int>> officerAndFace;
    QString text;
  };
  bushou_manager* Roster() const override { return roster; }
  const QFont& ListFont() const override { return font; }
  const QFont& NameFont() const override { return font; }
  bool SaveDocument() override {
    ++saves;
    return saveResult;
  }
  void ApplyFaceAssignments(const std::vector<std::pair<int, int>>& officerAndFace, const QString& text) override {
    steps.push_back({officerAndFace, text});
    for (const auto& [officer, face] : officerAndFace) {
      bushou* b = roster ? roster->GetOfficer(officer) : nullptr;
      if (b && !kaocg::HasFixedFace(b->GetSlot())) b->SetFace(face);
    }
  }
  int LastCategoryPosition() const override { return lastCategoryPosition; }
  void SetLastCategoryPosition(int position) override { lastCategoryPosition = position; }
  std::uint32_t ReadGuideSetting(int guide) override {
    auto it = values.find(guide);
    return it == values.end() ? 0 : it->second;
  }
  void WriteGuideSetting(int guide, std::uint32_t value) override {
    writes.push_back({guide, value});
    if (writable) values[guide] = value;
  }

  bushou_manager* roster = nullptr;
  QFont font = kaocg_ui::MakeListFont();
  int lastCategoryPosition = 0;
  std::map<int, std::uint32_t> values;
  std::vector<std::pair<int, std::uint32_t>> writes;
  bool writable = true;
  int saves = 0;
  bool saveResult = false;
  std::vector<Step> steps;
};

// The game-running check: with running set it refuses, as after its
// message.
class FakeGameCheck : public kaocg_ui::IGameCheck {
 public:
  bool CheckGameNotRunning() override {
    ++checks;
    return !running;
  }
  bool running = false;
  int checks = 0;
};

// The progress window's calls in order: "open TEXT RANGE", "step", "close".
class FakeProgress : public kaocg_ui::IProgress {
 public:
  void Open(const QString& text, int range) override { calls << QStringLiteral("open %1 %2").arg(text).arg(range); }
  void Step() override { calls << QStringLiteral("step"); }
  void Close() override { calls << QStringLiteral("close"); }
  QStringList calls;
};

// The confirmation dialogs asked, in order; the do-not-show-again box ends
// ticked when tickBox is set.
class FakePrompt : public kaocg_ui::IMessageBoxes {
 public:
  struct Shown {
    int buttonSet;
    QString text;
    bool showBox;
  };
  void ShowPlain(const QString& text) override { plain << text; }
  int Ask(int buttonSet, const QString& text, int* dontShowAgain = nullptr) override {
    shown.push_back({buttonSet, text, dontShowAgain != nullptr});
    if (onShow) onShow();
    if (dontShowAgain) *dontShowAgain = tickBox ? 1 : 0;
    return 0;
  }
  QStringList Texts() const {
    QStringList t;
    for (const Shown& s : shown) t << s.text;
    return t;
  }
  std::vector<Shown> shown;
  QStringList plain;
  bool tickBox = false;
  std::function<void()> onShow;
};

}  // namespace kaocg_test
