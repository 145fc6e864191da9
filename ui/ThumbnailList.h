// The face thumbnail list: every face the editor lists, once, as a 60 x 60
// picture under one index layout. User slots 0 ... 1099 come first, then the
// edition's shipped small pictures, then one black picture.
//
// The pictures are decoded on a worker thread after the layout is made, so
// the list can show at once: the pictures a window asks for first (the rows
// it paints), the rest in index order once the first paint is done. The
// worker reads through the store's run of reads only and hands each picture
// to the window thread as an image; only the window thread touches the
// pixmaps, the windows and the message boxes.
#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QVector>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "facedata/ImageArchiveFormat.h"

namespace kaocg_func {
class IFaceStore;
}

namespace kaocg_ui {

class IMessageBoxes;

// A thumbnail is the visible part of a small face.
inline constexpr int kThumbnailSize = kaocg_func::kFaceGeometry[kaocg_func::kFaceSmall].visibleWidth;
static_assert(kThumbnailSize == kaocg_func::kFaceGeometry[kaocg_func::kFaceSmall].visibleHeight);
// One thumbnail per user slot, whose small pictures come first.
inline constexpr int kUserThumbnailCount = static_cast<int>(kaocg_func::kUserSlotCount);
inline constexpr int kThumbnailGrowBy = 50;

// Number of shipped small pictures of an edition.
int ShippedSmallCount(bool expansion);

// Thumbnail index of a face number; negative when the face maps to no
// picture. faceToSmallImage is the roster's mapping to small image numbers.
int ThumbnailIndexOfFace(int face, bool expansion, const std::function<int(int)>& faceToSmallImage);

class CThumbnailList : public QObject {
  Q_OBJECT

 public:
  CThumbnailList();
  ~CThumbnailList() override;  // stops the worker

  bool IsCreated() const { return m_created; }
  // Every index of the layout, decoded or not.
  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  // The picture at a thumbnail index, decoded first (ahead of the rest)
  // when the worker has not reached it; a null pixmap for an index outside.
  QPixmap GetImage(int index);
  // The picture when it is decoded; a null pixmap otherwise (painting).
  QPixmap PeekImage(int index) const;
  bool IsDecoded(int index) const;
  int Capacity() const { return m_capacity; }

  // Image list operations. Replace makes the given picture win over one
  // the worker may be reading for the same index.
  void Create(int initialCapacity);
  void Add(const QPixmap& bitmap);
  bool Replace(int index, const QPixmap& bitmap);
  void Destroy();  // stops the worker first

  // Decoding in the background. After Create, indexes first ... first +
  // imageNumbers.size() - 1 hold the pictures of these image numbers, not
  // decoded yet; a worker decodes them through a run of reads of faces.
  // Until DecodeTheRest it decodes only what is asked for. A picture that
  // cannot be read shows message 400 (on the window thread) and becomes
  // black. faces and messages must outlive the decoding.
  void StartDecoding(kaocg_func::IFaceStore& faces, IMessageBoxes& messages, std::vector<int> imageNumbers);
  void DecodeTheRest();
  // Puts these indexes ahead of the rest, without waiting.
  void Request(const std::vector<int>& indexes);
  // Puts them ahead and waits until each is decoded, at most timeoutMs
  // (negative: without limit); true when all of them are.
  bool WaitFor(const std::vector<int>& indexes, int timeoutMs = -1);
  // Also tells the failed reads before it returns.
  void WaitUntilAllDecoded();
  bool AllDecoded() const { return m_pending == 0; }
  // Ends the worker after its current read and joins it; what it did not
  // decode stays undecoded.
  void StopDecoding();
  bool Decoding() const { return m_worker.joinable(); }

 signals:
  // Decoded pictures have been stored: the lists repaint.
  void imagesDecoded();
  // The last undecoded picture has been stored.
  void allDecoded();

 private:
  // Empties what the worker shares with the window thread (the worker is
  // stopped).
  void ForgetSlots();
  enum class State : std::uint8_t { kStored, kPending, kReading, kReady };
  struct Result {
    int index;
    std::uint32_t generation;
    QImage image;  // null: the read failed
  };

  void Work(kaocg_func::IFaceStore* faces);
  // Stores what the worker has handed over (the window thread).
  void TakeResults();
  // Message 400 for each picture that could not be read, outside any paint.
  void TellFailures();
  void Store(int index, const QPixmap& bitmap);
  // Stores a decoded picture; one equal to a picture stored from the
  // worker before shares its pixels (the user slots nobody has filled are
  // all the same black).
  void StoreDecoded(int index, QImage image);

  bool m_created = false;
  int m_capacity = 0;
  // Window thread only: null until decoded.
  QVector<QPixmap> m_images;
  int m_pending = 0;
  IMessageBoxes* m_messages = nullptr;
  int m_failuresToTell = 0;
  // Index of a decoded picture by a hash of its pixels.
  std::unordered_map<std::uint64_t, int> m_byContent;
  bool m_tellPosted = false;

  // Shared with the worker, under m_lock.
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<State> m_state;
  std::vector<std::uint32_t> m_generation;
  std::vector<int> m_imageNumbers;  // by index; -1 for a picture not read
  std::deque<int> m_urgent;
  std::size_t m_next = 0;  // the next index of the rest
  bool m_rest = false;
  bool m_stop = false;
  bool m_deliveryPosted = false;
  std::vector<Result> m_results;

  std::thread m_worker;
};

// The process-wide list, made empty on first use.
CThumbnailList& GetThumbnailList();

// A black 60 x 60 picture, for a face that cannot be read.
QPixmap MakeThumbnailPlaceholder();
// What a list paints for a face not decoded yet: grey, apart from the black
// of a face that cannot be read.
QPixmap MakeThumbnailPending();

}  // namespace kaocg_ui

// Makes the list's layout for an edition and starts decoding the pictures
// of the store in the background, calling step 38 times (the progress
// window's steps). A picture that cannot be read shows message 400 and
// becomes a black one.
void BuildThumbnails(kaocg_ui::CThumbnailList& list, kaocg_func::IFaceStore& faces,
                     kaocg_ui::IMessageBoxes& messages, bool expansion, const std::function<void()>& step);

// Reloads user slot k (0 ... 999) and replaces its thumbnail.
void ReplaceThumbnail(kaocg_ui::CThumbnailList& list, kaocg_func::IFaceStore& faces,
                      kaocg_ui::IMessageBoxes& messages, int k);
