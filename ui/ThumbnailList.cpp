#include "ui/ThumbnailList.h"

#include <QPainter>

#include <memory>

#include "facedata/FaceStore.h"
#include "platform/Path.h"
#include "platform/Services.h"
#include "ui/FaceBitmap.h"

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

QPixmap CThumbnailList::GetImage(int index) const {
  if (index < 0 || index >= m_images.size()) return QPixmap();
  return m_images[index];
}

void CThumbnailList::Create(int initialCapacity) {
  m_images.clear();
  m_images.reserve(initialCapacity);
  m_capacity = initialCapacity;
  m_created = true;
}

namespace {

// The list keeps the top-left 60 x 60 pixels of what it is given; a smaller
// picture is put on black at the top-left, so every add is one image.
QPixmap Fit(const QPixmap& bitmap) {
  if (bitmap.width() == kThumbnailSize && bitmap.height() == kThumbnailSize) return bitmap;
  if (bitmap.width() >= kThumbnailSize && bitmap.height() >= kThumbnailSize)
    return bitmap.copy(0, 0, kThumbnailSize, kThumbnailSize);
  QPixmap out = MakeThumbnailPlaceholder();
  QPainter p(&out);
  p.drawPixmap(0, 0, bitmap);
  return out;
}

}  // namespace

void CThumbnailList::Add(const QPixmap& bitmap) {
  if (!m_created) return;
  if (m_images.size() >= m_capacity) m_capacity += kThumbnailGrowBy;
  m_images.push_back(Fit(bitmap));
}

bool CThumbnailList::Replace(int index, const QPixmap& bitmap) {
  if (!m_created || index < 0 || index >= m_images.size()) return false;
  m_images[index] = Fit(bitmap);
  return true;
}

void CThumbnailList::Destroy() {
  m_images.clear();
  m_images.squeeze();
  m_capacity = 0;
  m_created = false;
}

CThumbnailList& GetThumbnailList() {
  static CThumbnailList list;
  return list;
}

QPixmap MakeThumbnailPlaceholder() {
  QPixmap p(kThumbnailSize, kThumbnailSize);
  p.fill(Qt::black);
  return p;
}

}  // namespace kaocg_ui

using namespace kaocg_ui;

void BuildThumbnails(CThumbnailList& list, kaocg_func::IFaceStore& faces, IMessageBoxes& messages, bool expansion,
                     const std::function<void()>& step) {
  const kaocg_func::ImageNumberRange& shipped = kaocg_func::ShippedImages(kFaceSmall, expansion);
  const int S = shipped.last - shipped.first + 1;
  list.Create(S + kUserThumbnailCount);
  // Every read below opens one of the same two archives; their names need
  // not be looked up in their folders each of the 2,700 times.
  platform::RememberingPathResolver paths(*platform::Current().paths);
  platform::Services remembered;
  remembered.paths = &paths;
  const platform::ScopedServices scope(remembered);
  // Each archive opened and its index read once for the whole build.
  const std::unique_ptr<kaocg_func::IFaceReader> reader = faces.BeginReads();
  const QPixmap placeholder = MakeThumbnailPlaceholder();
  auto addImage = [&](int imageNumber) {
    QPixmap bitmap;
    if (LoadFaceBitmap(*reader, messages, imageNumber, bitmap, kThumbnailSize, kThumbnailSize))
      list.Add(bitmap);
    else
      list.Add(placeholder);
  };
  const kaocg_func::ImageNumberRange& user = kaocg_func::EditableImages(kFaceSmall);
  for (int i = user.first; i <= user.last; ++i) {
    addImage(i);
    // Twenty steps over the user slots, one after every 55th picture.
    if ((i - user.first + 1) % 55 == 0 && step) step();
  }
  if (step) step();
  const int s = S / 16;
  int steps = 0;
  for (int i = shipped.first; i <= shipped.last; ++i) {
    addImage(i);
    if (steps < 16 && (i - shipped.first + 1) % s == 0) {
      ++steps;
      if (step) step();
    }
  }
  if (step) step();
  list.Add(placeholder);
}

void ReplaceThumbnail(CThumbnailList& list, kaocg_func::IFaceStore& faces, IMessageBoxes& messages, int k) {
  if (k < 0 || k > kaocg_func::kLastRegistrableFace - kaocg_func::kFirstUserFace) return;
  QPixmap bitmap;
  if (!LoadFaceBitmap(faces, messages, kaocg_func::UserSlotImageNumber(k, kFaceSmall), bitmap))
    bitmap = MakeThumbnailPlaceholder();
  list.Replace(k, bitmap);
}
