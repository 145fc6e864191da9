#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/FakeFaces.h"
#include "ui/ThumbnailList.h"

namespace {

using kaocg_test::ColourOf;
using kaocg_test::TopLeft;
using kaocg_ui::CThumbnailList;

TEST(ThumbnailList, BuildsTheIndexLayoutOfEachEdition) {
  struct Edition {
    bool expansion;
    int first, last, total;
  };
  for (const Edition& e : {Edition{false, 6218, 7673, 2557}, Edition{true, 6502, 8099, 2699}}) {
    SCOPED_TRACE(e.expansion);
    kaocg_test::FakeFaceStore reader;
    kaocg_test::FakeMessages messages;
    CThumbnailList list;
    int steps = 0;
    BuildThumbnails(list, reader, messages, e.expansion, [&] { ++steps; });
    EXPECT_EQ(steps, 38);
    ASSERT_EQ(list.GetImageCount(), e.total);
    list.WaitUntilAllDecoded();
    EXPECT_TRUE(list.AllDecoded());
    EXPECT_EQ(reader.reads, 1100 + (e.last - e.first + 1));
    EXPECT_TRUE(messages.messages.isEmpty());
    // User slot k is image 2203 + k; then the shipped pictures; then black.
    for (int k : {0, 1, 999, 1099}) EXPECT_EQ(TopLeft(list.GetImage(k)), ColourOf(2203 + k)) << k;
    EXPECT_EQ(TopLeft(list.GetImage(1100)), ColourOf(e.first));
    EXPECT_EQ(TopLeft(list.GetImage(e.total - 2)), ColourOf(e.last));
    EXPECT_EQ(TopLeft(list.GetImage(e.total - 1)), qRgb(0, 0, 0));
    for (int i : {0, 1100, e.total - 1}) EXPECT_EQ(list.GetImage(i).size(), QSize(60, 60));
    EXPECT_TRUE(list.GetImage(e.total).isNull());
    EXPECT_TRUE(list.GetImage(-1).isNull());
  }
}

TEST(ThumbnailList, TakesItsProgressStepsBeforeAnyPictureIsRead) {
  // The pictures are decoded after the list is shown: the load's 38 steps
  // come with the layout, and nothing is read until a picture is asked for.
  std::vector<int> readsAtStep;
  kaocg_test::FakeFaceStore reader;
  kaocg_test::FakeMessages messages;
  CThumbnailList list;
  BuildThumbnails(list, reader, messages, false, [&] { readsAtStep.push_back(reader.reads); });
  EXPECT_EQ(readsAtStep, std::vector<int>(38, 0));
  EXPECT_EQ(list.GetImageCount(), 2557);
  EXPECT_FALSE(list.IsDecoded(0));
  EXPECT_TRUE(list.IsDecoded(2556));  // the final black picture is not read
}

TEST(ThumbnailList, DecodesWhatIsAskedForFirstThenTheRestEachOnce) {
  kaocg_test::FakeFaceStore reader;
  kaocg_test::FakeMessages messages;
  CThumbnailList list;
  BuildThumbnails(list, reader, messages, true, {});
  // Asked for before the rest: read at once, and nothing else.
  EXPECT_EQ(TopLeft(list.GetImage(2000)), ColourOf(6502 + 900));
  EXPECT_TRUE(list.WaitFor({5, 1100}));
  EXPECT_EQ(reader.Order(), (std::vector<int>{6502 + 900, 2203 + 5, 6502}));
  EXPECT_TRUE(list.IsDecoded(5));
  EXPECT_FALSE(list.IsDecoded(6));

  // Asked for without waiting: the picture reaches the list through the
  // event loop, which is told so.
  QSignalSpy decoded(&list, &CThumbnailList::imagesDecoded);
  list.Request({7});
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.IsDecoded(7); }, 5000));
  EXPECT_GE(decoded.count(), 1);

  QSignalSpy all(&list, &CThumbnailList::allDecoded);
  list.WaitUntilAllDecoded();
  EXPECT_EQ(all.count(), 1);
  // Every picture read once, none twice.
  std::vector<int> order = reader.Order();
  ASSERT_EQ(order.size(), 2698u);
  std::sort(order.begin(), order.end());
  EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end());
  EXPECT_TRUE(messages.messages.isEmpty());
}

// The worker holds in the read of one image number until released.
class Gate {
 public:
  void HoldAt(kaocg_test::FakeFaceStore& store, int imageNumber) {
    store.beforeRead = [this, imageNumber](int n) {
      if (n != imageNumber) return;
      std::unique_lock<std::mutex> lock(m_);
      reached_ = true;
      cv_.notify_all();
      cv_.wait(lock, [this] { return open_; });
    };
  }
  bool WaitReached() {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [this] { return reached_; });
  }
  void Open() {
    const std::lock_guard<std::mutex> hold(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool reached_ = false, open_ = false;
};

TEST(ThumbnailList, AReplacedPictureWinsOverTheOldOneTheWorkerRead) {
  kaocg_test::FakeFaceStore reader;
  kaocg_test::FakeMessages messages;
  Gate gate;
  gate.HoldAt(reader, 2203 + 7);
  CThumbnailList list;
  BuildThumbnails(list, reader, messages, true, {});
  // The worker is inside the read of slot 7's old picture when the new one
  // is registered and replaced.
  list.Request({7});
  ASSERT_TRUE(gate.WaitReached());
  QPixmap newFace(60, 60);
  newFace.fill(Qt::red);
  ASSERT_TRUE(list.Replace(7, newFace));
  gate.Open();
  list.WaitUntilAllDecoded();
  QTest::qWait(10);
  EXPECT_EQ(TopLeft(list.GetImage(7)), qRgb(255, 0, 0));
  EXPECT_EQ(TopLeft(list.GetImage(8)), ColourOf(2203 + 8));
}

TEST(ThumbnailList, ReplacingAPictureNotReachedYetReadsItNoMore) {
  kaocg_test::FakeFaceStore reader;
  kaocg_test::FakeMessages messages;
  CThumbnailList list;
  BuildThumbnails(list, reader, messages, true, {});
  QPixmap newFace(60, 60);
  newFace.fill(Qt::red);
  ASSERT_TRUE(list.Replace(900, newFace));
  list.WaitUntilAllDecoded();
  EXPECT_EQ(TopLeft(list.GetImage(900)), qRgb(255, 0, 0));
  const std::vector<int> order = reader.Order();
  EXPECT_EQ(std::count(order.begin(), order.end(), 2203 + 900), 0);
  EXPECT_EQ(order.size(), 2697u);
}

TEST(ThumbnailList, StoppingWhileTheWorkerReadsEndsItsRun) {
  kaocg_test::FakeFaceStore reader;
  kaocg_test::FakeMessages messages;
  reader.beforeRead = [](int) { std::this_thread::sleep_for(std::chrono::microseconds(200)); };
  {
    CThumbnailList list;
    BuildThumbnails(list, reader, messages, true, {});
    list.DecodeTheRest();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader.Order().size() >= 20; }, 5000));
    EXPECT_TRUE(list.Decoding());
    // Gone in the middle of the work: the worker is joined, nothing leaks.
  }
  const std::size_t read = reader.Order().size();
  EXPECT_LT(read, 2698u);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(reader.Order().size(), read);

  // Destroy (the document's close) does the same for the process-wide list.
  CThumbnailList& shared = kaocg_ui::GetThumbnailList();
  BuildThumbnails(shared, reader, messages, true, {});
  shared.DecodeTheRest();
  shared.Destroy();
  EXPECT_FALSE(shared.Decoding());
  EXPECT_EQ(shared.GetImageCount(), 0);
}

TEST(ThumbnailList, AFailedReadIsABlackPlaceholderWithOneMessage) {
  kaocg_test::FakeFaceStore reader({2203 + 5, 6502 + 3});
  kaocg_test::FakeMessages messages;
  CThumbnailList list;
  BuildThumbnails(list, reader, messages, true, {});
  ASSERT_EQ(list.GetImageCount(), 2699);
  list.WaitUntilAllDecoded();
  EXPECT_EQ(TopLeft(list.GetImage(5)), qRgb(0, 0, 0));
  EXPECT_EQ(TopLeft(list.GetImage(1103)), qRgb(0, 0, 0));
  EXPECT_EQ(TopLeft(list.GetImage(6)), ColourOf(2203 + 6));
  EXPECT_EQ(messages.messages,
            QStringList({QStringLiteral("ファイルの読み込みに失敗しました。"),
                         QStringLiteral("ファイルの読み込みに失敗しました。")}));
}

TEST(ThumbnailList, ReplaceReloadsOneUserSlot) {
  kaocg_test::FakeFaceStore reader({2203 + 7});
  kaocg_test::FakeMessages messages;
  CThumbnailList list;
  BuildThumbnails(list, reader, messages, true, {});
  list.WaitUntilAllDecoded();
  ASSERT_EQ(TopLeft(list.GetImage(7)), qRgb(0, 0, 0));
  // The slot now reads: a stand-in reader that paints it another colour.
  reader.paint = [](int n, CDIB& dib) { return kaocg_test::MakeFace(n + 1, 64, dib); };
  ReplaceThumbnail(list, reader, messages, 7);
  EXPECT_EQ(TopLeft(list.GetImage(7)), ColourOf(2203 + 7 + 1));
  EXPECT_EQ(TopLeft(list.GetImage(8)), ColourOf(2203 + 8));
  EXPECT_EQ(list.GetImageCount(), 2699);
  // Only user slots 0 ... 999 are replaced.
  ReplaceThumbnail(list, reader, messages, 1000);
  EXPECT_EQ(TopLeft(list.GetImage(1000)), ColourOf(2203 + 1000));
}

// Every pixel of a stored face keeps its colour in the list, however the
// list holds it: painted as the lists paint it, the 60 x 60 part is the
// stored picture's own. The list holds at most three bytes a pixel, and
// equal faces once.
TEST(ThumbnailList, KeepsEveryColourOfAFaceExactlyAndEqualFacesOnce) {
  // Every bit of each channel varies across the picture and between
  // pictures; the fourth byte of a stored pixel is not part of its colour.
  auto colour = [](int n, int x, int y) {
    return qRgb((x * 4 + n) & 0xFF, (y * 4 + 3 * n) & 0xFF, ((x ^ y) * 5 + n / 3) & 0xFF);
  };
  const int user = 2203, shipped = 6502;
  kaocg_test::FakeFaceStore reader;
  reader.paint = [&](int n, CDIB& dib) {
    if (!dib.Create(64, 64, nullptr, 32)) return false;
    for (int y = 0; y < 64; ++y) {
      uint8_t* p = dib.GetPixelAddress(0, y);
      for (int x = 0; x < 64; ++x, p += 4) {
        // The user slots nobody filled are black alike.
        const QRgb c = n <= user + 1099 ? qRgb(0, 0, 0) : colour(n, x, y);
        p[0] = static_cast<uint8_t>(qBlue(c));
        p[1] = static_cast<uint8_t>(qGreen(c));
        p[2] = static_cast<uint8_t>(qRed(c));
        p[3] = static_cast<uint8_t>(0x5A + x);
      }
    }
    return true;
  };
  kaocg_test::FakeMessages messages;
  CThumbnailList list;
  BuildThumbnails(list, reader, messages, true, {});
  list.WaitUntilAllDecoded();

  for (int index : {1100, 1101, 1100 + 777, 2697}) {
    const int n = shipped + index - 1100;
    const QPixmap face = list.GetImage(index);
    ASSERT_EQ(face.size(), QSize(60, 60));
    EXPECT_LE(face.toImage().sizeInBytes(), 60 * 60 * 3) << index;
    QImage painted(60, 60, QImage::Format_RGB32);
    painted.fill(Qt::white);
    QPainter(&painted).drawPixmap(0, 0, face);
    int wrong = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) wrong += painted.pixel(x, y) != colour(n, x, y);
    EXPECT_EQ(wrong, 0) << "pixels changed in thumbnail " << index;
  }
  // Equal faces share one picture; different ones do not.
  EXPECT_EQ(TopLeft(list.GetImage(0)), qRgb(0, 0, 0));
  for (int k : {1, 500, 1099}) EXPECT_EQ(list.GetImage(k).cacheKey(), list.GetImage(0).cacheKey()) << k;
  EXPECT_NE(list.GetImage(1100).cacheKey(), list.GetImage(1101).cacheKey());
  EXPECT_NE(list.GetImage(1100).cacheKey(), list.GetImage(0).cacheKey());
  // A replaced slot no longer shares the old picture, the others still do.
  reader.paint = [](int n, CDIB& dib) { return kaocg_test::MakeFace(n, 64, dib); };
  ReplaceThumbnail(list, reader, messages, 1);
  EXPECT_EQ(TopLeft(list.GetImage(1)), ColourOf(user + 1));
  EXPECT_EQ(TopLeft(list.GetImage(0)), qRgb(0, 0, 0));
  EXPECT_EQ(TopLeft(list.GetImage(2)), qRgb(0, 0, 0));
  EXPECT_TRUE(messages.messages.isEmpty());
}

TEST(ThumbnailList, FaceNumbersMapToTheirIndex) {
  // A stand-in for the roster's mapping to small image numbers.
  auto small = [](int face) { return face == 8179 ? 7674 : (face == 99999 ? -1 : 6218 + face); };
  EXPECT_EQ(kaocg_ui::ThumbnailIndexOfFace(1700, false, small), 0);
  EXPECT_EQ(kaocg_ui::ThumbnailIndexOfFace(2699, false, small), 999);
  EXPECT_EQ(kaocg_ui::ThumbnailIndexOfFace(0, false, small), 1100);
  // One past the last shipped small picture: the final black image.
  EXPECT_EQ(kaocg_ui::ThumbnailIndexOfFace(8179, false, small), 2556);
  EXPECT_LT(kaocg_ui::ThumbnailIndexOfFace(99999, false, small), 0);
}

TEST(ThumbnailList, DestroyEmptiesTheProcessWideList) {
  CThumbnailList& list = kaocg_ui::GetThumbnailList();
  EXPECT_EQ(&list, &kaocg_ui::GetThumbnailList());
  list.Create(10);
  list.Add(kaocg_ui::MakeThumbnailPlaceholder());
  EXPECT_EQ(list.GetImageCount(), 1);
  list.Destroy();
  EXPECT_FALSE(list.IsCreated());
  EXPECT_EQ(list.GetImageCount(), 0);
}

}  // namespace
