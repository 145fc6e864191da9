// Stand-ins for the GUI tests: face pictures made in code, where each image
// number gets its own colour so that a test can tell which picture ended up
// where, and message boxes that record instead of waiting for a click.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QStringList>

#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "facedata/FaceStore.h"
#include "import/DIB.h"
#include "ui/ViewServices.h"

namespace kaocg_test {

inline QRgb ColourOf(int imageNumber) {
  return qRgb(imageNumber & 0xFF, (imageNumber >> 8) & 0xFF, 0x80);
}

// Makes a 32-bit top-down picture of the given size in the colour of n.
inline bool MakeFace(int n, int size, CDIB& dib) {
  if (!dib.Create(size, size, nullptr, 32)) return false;
  const QRgb c = ColourOf(n);
  for (int y = 0; y < size; ++y) {
    uint8_t* p = dib.GetPixelAddress(0, y);
    for (int x = 0; x < size; ++x, p += 4) {
      p[0] = qBlue(c);
      p[1] = qGreen(c);
      p[2] = qRed(c);
      p[3] = 0;
    }
  }
  return true;
}

// A store of such pictures (at their stored sizes) that fails for the
// numbers in `missing`; `paint`, when set, makes every picture instead. It
// may be read from the thumbnail worker: it records the order of the reads,
// and `beforeRead`, when set, runs first (a test holds the worker there).
class FakeFaceStore final : public kaocg_func::IFaceStore {
 public:
  explicit FakeFaceStore(std::set<int> missing = {}) : missing_(std::move(missing)) {}

  bool ReadFace(int n, CDIB* dib, bool /*withHeader*/ = true) override {
    if (beforeRead) beforeRead(n);
    {
      const std::lock_guard<std::mutex> hold(lock_);
      ++reads;
      order_.push_back(n);
    }
    if (paint) return paint(n, *dib);
    if (n < 1 || missing_.count(n)) return false;
    return MakeFace(n, SizeOf(n), *dib);
  }
  bool WriteFace(int n, CDIB* /*dib*/) override {
    written.push_back(n);
    return true;
  }

  // Large 256, medium 128, small 64 by the image number ranges of the user
  // slots and of the shipped pictures (expansion edition).
  static int SizeOf(int n) {
    if (n >= 1 && n <= 1100) return 256;
    if (n >= 1102 && n <= 2201) return 128;
    if (n >= 2203 && n <= 3302) return 64;
    if (n >= 3304 && n <= 4901) return 256;
    if (n >= 4903 && n <= 6500) return 128;
    return 64;
  }

  // The image numbers read so far, in order.
  std::vector<int> Order() {
    const std::lock_guard<std::mutex> hold(lock_);
    return order_;
  }

  int reads = 0;
  std::vector<int> written;
  std::function<bool(int, CDIB&)> paint;
  std::function<void(int)> beforeRead;

 private:
  std::set<int> missing_;
  std::mutex lock_;
  std::vector<int> order_;
};

// Records the plain messages and the questions; every question is answered
// with `answer` (and the do-not-show-again box with `box`).
class FakeMessages final : public kaocg_ui::IMessageBoxes {
 public:
  void ShowPlain(const QString& text) override { messages << text; }
  int Ask(int buttonSet, const QString& text, int* dontShowAgain = nullptr) override {
    asked << text;
    buttonSets.push_back(buttonSet);
    if (dontShowAgain) *dontShowAgain = box;
    return answer;
  }

  QStringList messages;  // plain messages
  QStringList asked;     // questions and notices
  std::vector<int> buttonSets;
  int answer = 0;
  int box = 0;
};

inline QRgb TopLeft(const QPixmap& p) { return p.toImage().pixel(0, 0); }

}  // namespace kaocg_test
