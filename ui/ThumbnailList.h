// The face thumbnail list: every face the editor lists, once, as a 60 x 60
// picture under one index layout. User slots 0 ... 1099 come first, then the
// edition's shipped small pictures, then one black picture.
#pragma once

#include <QPixmap>
#include <QVector>

#include <functional>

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

class CThumbnailList {
 public:
  bool IsCreated() const { return m_created; }
  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  // The picture at a thumbnail index; a null pixmap for an index outside.
  QPixmap GetImage(int index) const;
  int Capacity() const { return m_capacity; }

  // Image list operations.
  void Create(int initialCapacity);
  void Add(const QPixmap& bitmap);
  bool Replace(int index, const QPixmap& bitmap);
  void Destroy();

 private:
  bool m_created = false;
  int m_capacity = 0;
  QVector<QPixmap> m_images;
};

// The process-wide list, made empty on first use.
CThumbnailList& GetThumbnailList();

// A black 60 x 60 picture, for a face that cannot be read.
QPixmap MakeThumbnailPlaceholder();

}  // namespace kaocg_ui

// Fills the list for an edition with the pictures of the store, calling step
// 38 times (the progress window's steps). A picture that cannot be read
// shows message 400 and becomes a black one.
void BuildThumbnails(kaocg_ui::CThumbnailList& list, kaocg_func::IFaceStore& faces,
                     kaocg_ui::IMessageBoxes& messages, bool expansion, const std::function<void()>& step);

// Reloads user slot k (0 ... 999) and replaces its thumbnail.
void ReplaceThumbnail(kaocg_ui::CThumbnailList& list, kaocg_func::IFaceStore& faces,
                      kaocg_ui::IMessageBoxes& messages, int k);
