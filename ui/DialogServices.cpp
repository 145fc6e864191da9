/*
 * Backs the dialogs' thumbnail and user-slot interfaces with the thumbnail list and the archive
 * check of both folders.
 */
#include "ui/DialogServices.h"

#include "facedata/FaceCategories.h"
#include "ui/ThumbnailList.h"

namespace kaocg_ui {

QPixmap CThumbnailListSource::Thumbnail(int index) const { return m_list.GetImage(index); }

bool CArchiveUserFaceSlots::HasFaceImage(int slot) {
  return kaocg::HasFaceImage(slot, m_userFolder, m_dataFolder);
}

}  // namespace kaocg_ui
