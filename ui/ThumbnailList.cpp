#include "ui/ThumbnailList.h"

#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

#include "facedata/FaceStore.h"
#include "import/DIB.h"
#include "res/strings.h"
#include "ui/DialogTemplate.h"
#include "ui/FaceBitmap.h"
#include "ui/ViewServices.h"

namespace kaocg_ui {

using kaocg_func::kFaceSmall;

int ShippedSmallCount(bool expansion) {
  const kaocg_func::ImageNumberRange& r = kaocg_func::ShippedImages(kFaceSmall, expansion);
  return r.last - r.first + 1;
}

int ThumbnailIndexOfFace(int face, bool expansion, const std::function<int(int)>& faceToSmallImage) {
  if (face >= kaocg_func::kFirstUserFace && face <= kaocg_func::kLastRegistrableFace)
    return face - kaocg_func::kFirstUserFace;
  const int image = faceToSmallImage(face);
  // A face with no picture gives a negative index, which shows nothing.
  if (image < 0) return -1;
  return kUserThumbnailCount + (image - kaocg_func::ShippedImages(kFaceSmall, expansion).first);
}

namespace {

// Every stored face is opaque, 8 bits a channel: three bytes a pixel hold it
// exactly, a quarter less than the screen's 32-bit form, and the painting
// draws them as they are. The whole list is some 2,700 of them.
constexpr QImage::Format kThumbnailFormat = QImage::Format_RGB888;

// A picture in the list's form, kept in that form by the pixmap.
QPixmap Compact(QImage image) {
  if (image.format() != kThumbnailFormat) image = image.convertToFormat(kThumbnailFormat);
  return QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
}

// The list keeps the top-left 60 x 60 pixels of what it is given; a smaller
// picture is put on black at the top-left, so every add is one image.
QPixmap Fit(const QPixmap& bitmap) {
  if (bitmap.width() >= kThumbnailSize && bitmap.height() >= kThumbnailSize)
    return Compact(bitmap.toImage().copy(0, 0, kThumbnailSize, kThumbnailSize));
  QImage out(kThumbnailSize, kThumbnailSize, kThumbnailFormat);
  out.fill(Qt::black);
  QPainter p(&out);
  p.drawPixmap(0, 0, bitmap);
  p.end();
  return Compact(std::move(out));
}

// The same for the worker, which may not make pixmaps: the picture comes
// at most 60 x 60 already (only that part is converted).
QImage FitImage(const QImage& image) {
  if (image.isNull()) return image;
  if (image.width() == kThumbnailSize && image.height() == kThumbnailSize)
    return image.convertToFormat(kThumbnailFormat);
  QImage out(kThumbnailSize, kThumbnailSize, kThumbnailFormat);
  out.fill(Qt::black);
  QPainter p(&out);
  p.drawImage(0, 0, image);
  return out;
}

// A hash of a picture's pixels, to find equal ones.
std::uint64_t ContentHash(const QImage& image) {
  const uchar* p = image.constBits();
  const auto n = static_cast<std::size_t>(image.sizeInBytes());
  std::uint64_t h = 0xcbf29ce484222325ull ^ n;
  std::size_t i = 0;
  // Equal hashes are compared pixel for pixel: a plain one does.
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h + w) * 0x9E3779B97F4A7C15ull;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

bool SamePixels(const QImage& a, const QImage& b) {
  return a.format() == b.format() && a.size() == b.size() && a.sizeInBytes() == b.sizeInBytes() &&
         std::memcmp(a.constBits(), b.constBits(), static_cast<std::size_t>(a.sizeInBytes())) == 0;
}

bool Valid(const std::vector<int>& v, int index) { return index >= 0 && static_cast<std::size_t>(index) < v.size(); }

}  // namespace

CThumbnailList::CThumbnailList() = default;

CThumbnailList::~CThumbnailList() { StopDecoding(); }

QPixmap CThumbnailList::GetImage(int index) {
  if (index < 0 || index >= m_images.size()) return QPixmap();
  if (m_images[index].isNull()) WaitFor({index});
  return m_images[index];
}

QPixmap CThumbnailList::PeekImage(int index) const {
  if (index < 0 || index >= m_images.size()) return QPixmap();
  return m_images[index];
}

bool CThumbnailList::IsDecoded(int index) const { return !PeekImage(index).isNull(); }

void CThumbnailList::Create(int initialCapacity) {
  StopDecoding();
  m_images.clear();
  m_images.reserve(initialCapacity);
  m_capacity = initialCapacity;
  m_pending = 0;
  ForgetSlots();
  m_created = true;
}

void CThumbnailList::Add(const QPixmap& bitmap) {
  if (!m_created) return;
  if (m_images.size() >= m_capacity) m_capacity += kThumbnailGrowBy;
  m_images.push_back(Fit(bitmap));
  const std::lock_guard<std::mutex> hold(m_lock);
  m_state.push_back(State::kStored);
  m_generation.push_back(0);
  m_imageNumbers.push_back(-1);
}

bool CThumbnailList::Replace(int index, const QPixmap& bitmap) {
  if (!m_created || index < 0 || index >= m_images.size()) return false;
  {
    // What the worker reads or has read for this index now is older than
    // this picture: its result is dropped when it arrives.
    const std::lock_guard<std::mutex> hold(m_lock);
    ++m_generation[static_cast<std::size_t>(index)];
    m_state[static_cast<std::size_t>(index)] = State::kStored;
  }
  Store(index, Fit(bitmap));
  return true;
}

void CThumbnailList::Destroy() {
  StopDecoding();
  m_images.clear();
  m_images.squeeze();
  m_capacity = 0;
  m_pending = 0;
  m_created = false;
  ForgetSlots();
}

void CThumbnailList::ForgetSlots() {
  m_byContent.clear();
  const std::lock_guard<std::mutex> hold(m_lock);
  m_state.clear();
  m_generation.clear();
  m_imageNumbers.clear();
  m_urgent.clear();
  m_results.clear();
}

void CThumbnailList::StartDecoding(kaocg_func::IFaceStore& faces, IMessageBoxes& messages,
                                   std::vector<int> imageNumbers) {
  if (!m_created) return;
  StopDecoding();
  m_messages = &messages;
  const QPixmap black = MakeThumbnailPlaceholder();
  {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_next = m_state.size();
    for (int n : imageNumbers) {
      if (m_images.size() >= m_capacity) m_capacity += kThumbnailGrowBy;
      // A number of -1 is a picture of its own, not read: black.
      m_images.push_back(n < 0 ? black : QPixmap());
      if (n >= 0) ++m_pending;
      m_state.push_back(n < 0 ? State::kStored : State::kPending);
      m_generation.push_back(0);
      m_imageNumbers.push_back(n);
    }
    m_rest = false;
    m_stop = false;
    m_deliveryPosted = false;
  }
  if (m_pending > 0) m_worker = std::thread(&CThumbnailList::Work, this, &faces);
}

void CThumbnailList::DecodeTheRest() {
  {
    const std::lock_guard<std::mutex> hold(m_lock);
    if (m_rest) return;
    m_rest = true;
  }
  m_changed.notify_all();
}

void CThumbnailList::Request(const std::vector<int>& indexes) {
  bool any = false;
  {
    const std::lock_guard<std::mutex> hold(m_lock);
    // In reverse, so that they are read in the order given, ahead of what
    // was asked before.
    for (auto i = indexes.rbegin(); i != indexes.rend(); ++i) {
      if (Valid(m_imageNumbers, *i) && m_state[static_cast<std::size_t>(*i)] == State::kPending) {
        m_urgent.push_front(*i);
        any = true;
      }
    }
  }
  if (any) m_changed.notify_all();
}

bool CThumbnailList::WaitFor(const std::vector<int>& indexes, int timeoutMs) {
  Request(indexes);
  {
    std::unique_lock<std::mutex> lock(m_lock);
    auto done = [&] {
      if (m_stop || !m_worker.joinable()) return true;
      for (int i : indexes) {
        if (!Valid(m_imageNumbers, i)) continue;
        const State s = m_state[static_cast<std::size_t>(i)];
        if (s == State::kPending || s == State::kReading) return false;
      }
      return true;
    };
    if (timeoutMs < 0)
      m_changed.wait(lock, done);
    else
      m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
  }
  TakeResults();
  return std::all_of(indexes.begin(), indexes.end(), [this](int i) {
    return i < 0 || i >= m_images.size() || !m_images[i].isNull();
  });
}

void CThumbnailList::WaitUntilAllDecoded() {
  DecodeTheRest();
  {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [&] {
      if (m_stop || !m_worker.joinable()) return true;
      return std::none_of(m_state.begin(), m_state.end(),
                          [](State s) { return s == State::kPending || s == State::kReading; });
    });
  }
  TakeResults();
  TellFailures();
}

void CThumbnailList::StopDecoding() {
  if (!m_worker.joinable()) return;
  {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_stop = true;
  }
  m_changed.notify_all();
  m_worker.join();
  // What was read and not taken yet is kept: it cost the read already.
  TakeResults();
  // Nobody is left to tell of the reads that failed last: the decoding
  // ends with the document or before a new one.
  m_messages = nullptr;
  m_failuresToTell = 0;
  const std::lock_guard<std::mutex> hold(m_lock);
  m_urgent.clear();
}

void CThumbnailList::Work(kaocg_func::IFaceStore* faces) {
  std::unique_ptr<kaocg_func::IFaceReader> reader = faces->BeginReads();
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    int index = -1;
    while (index < 0 && !m_stop) {
      while (index < 0 && !m_urgent.empty()) {
        const int i = m_urgent.front();
        m_urgent.pop_front();
        if (m_state[static_cast<std::size_t>(i)] == State::kPending) index = i;
      }
      while (index < 0 && m_rest && m_next < m_state.size()) {
        const std::size_t i = m_next++;
        if (m_state[i] == State::kPending) index = static_cast<int>(i);
      }
      if (index >= 0) break;
      // Every picture taken: the work is done.
      if (m_rest && m_next >= m_state.size()) break;
      m_changed.wait(lock);
    }
    if (index < 0) break;
    const auto at = static_cast<std::size_t>(index);
    m_state[at] = State::kReading;
    const std::uint32_t generation = m_generation[at];
    const int imageNumber = m_imageNumbers[at];
    lock.unlock();

    QImage image;
    {
      CDIB dib;
      if (reader->ReadFace(imageNumber, &dib))
        image = FitImage(DibToRgb888(dib, kThumbnailSize, kThumbnailSize));
    }

    lock.lock();
    if (m_state[at] == State::kReading) m_state[at] = State::kReady;
    m_results.push_back(Result{index, generation, std::move(image)});
    const bool post = !m_deliveryPosted;
    m_deliveryPosted = true;
    lock.unlock();
    m_changed.notify_all();
    // One hand-over for as many pictures as are ready when it runs.
    if (post) QMetaObject::invokeMethod(this, [this] { TakeResults(); }, Qt::QueuedConnection);
    lock.lock();
  }
  lock.unlock();
  // Ends the run: the archives are closed now, not when the editor ends.
  reader.reset();
  m_changed.notify_all();
}

void CThumbnailList::TakeResults() {
  std::vector<Result> batch;
  {
    const std::lock_guard<std::mutex> hold(m_lock);
    batch.swap(m_results);
    m_deliveryPosted = false;
  }
  if (batch.empty()) return;
  bool stored = false;
  for (Result& r : batch) {
    {
      const std::lock_guard<std::mutex> hold(m_lock);
      const auto at = static_cast<std::size_t>(r.index);
      // A replaced picture wins over what was read before it.
      if (at >= m_generation.size() || m_generation[at] != r.generation) continue;
      m_state[at] = State::kStored;
    }
    if (r.image.isNull()) ++m_failuresToTell;
    StoreDecoded(r.index, r.image.isNull() ? MakeThumbnailPlaceholder().toImage() : std::move(r.image));
    stored = true;
  }
  if (m_failuresToTell > 0 && !m_tellPosted) {
    // Told outside whatever asked for the pictures, which may be a paint.
    m_tellPosted = true;
    QMetaObject::invokeMethod(this, [this] { TellFailures(); }, Qt::QueuedConnection);
  }
  if (stored) emit imagesDecoded();
  if (stored && m_pending == 0) emit allDecoded();
}

void CThumbnailList::TellFailures() {
  m_tellPosted = false;
  while (m_failuresToTell > 0) {
    --m_failuresToTell;
    if (m_messages) m_messages->ShowPlain(LoadQString(res::IDS_READ_FAILED));
  }
}

void CThumbnailList::StoreDecoded(int index, QImage image) {
  if (image.format() != kThumbnailFormat) image = image.convertToFormat(kThumbnailFormat);
  const std::uint64_t hash = ContentHash(image);
  const auto known = m_byContent.find(hash);
  if (known != m_byContent.end()) {
    const QPixmap& same = PeekImage(known->second);
    if (!same.isNull() && SamePixels(same.toImage(), image)) return Store(index, same);
  }
  m_byContent[hash] = index;
  Store(index, Compact(std::move(image)));
}

void CThumbnailList::Store(int index, const QPixmap& bitmap) {
  if (index < 0 || index >= m_images.size()) return;
  if (m_images[index].isNull() && !bitmap.isNull()) --m_pending;
  m_images[index] = bitmap;
}

CThumbnailList& GetThumbnailList() {
  static CThumbnailList list;
  return list;
}

QPixmap MakeThumbnailPlaceholder() {
  QImage black(kThumbnailSize, kThumbnailSize, kThumbnailFormat);
  black.fill(Qt::black);
  return Compact(std::move(black));
}

QPixmap MakeThumbnailPending() {
  QPixmap p(kThumbnailSize, kThumbnailSize);
  p.fill(QColor(0xC8, 0xC8, 0xC8));
  return p;
}

}  // namespace kaocg_ui

using namespace kaocg_ui;

void BuildThumbnails(CThumbnailList& list, kaocg_func::IFaceStore& faces, IMessageBoxes& messages, bool expansion,
                     const std::function<void()>& step) {
  const kaocg_func::ImageNumberRange& shipped = kaocg_func::ShippedImages(kFaceSmall, expansion);
  const kaocg_func::ImageNumberRange& user = kaocg_func::EditableImages(kFaceSmall);
  const int S = shipped.last - shipped.first + 1;
  list.Create(S + kUserThumbnailCount);
  std::vector<int> numbers;
  numbers.reserve(static_cast<std::size_t>(S + kUserThumbnailCount + 1));
  for (int i = user.first; i <= user.last; ++i) numbers.push_back(i);
  for (int i = shipped.first; i <= shipped.last; ++i) numbers.push_back(i);
  // The last image, one black picture, is not read.
  numbers.push_back(-1);
  // The load's progress counts the thumbnails' 38 steps; the pictures
  // themselves come after the list is shown, so the steps are taken here,
  // where the layout is made.
  if (step)
    for (int k = 0; k < 20 + 1 + 16 + 1; ++k) step();
  list.StartDecoding(faces, messages, std::move(numbers));
}

void ReplaceThumbnail(CThumbnailList& list, kaocg_func::IFaceStore& faces, IMessageBoxes& messages, int k) {
  if (k < 0 || k > kaocg_func::kLastRegistrableFace - kaocg_func::kFirstUserFace) return;
  QPixmap bitmap;
  if (!LoadFaceBitmap(faces, messages, kaocg_func::UserSlotImageNumber(k, kFaceSmall), bitmap))
    bitmap = MakeThumbnailPlaceholder();
  list.Replace(k, bitmap);
}
