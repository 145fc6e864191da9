#include "facedata/FaceStore.h"

#include "facedata/KaoCGImageArchive.h"

namespace kaocg_func {

bool CArchiveFaceStore::ReadFace(int imageNumber, CDIB* bitmap, bool withHeader) {
  return TransferFaceImage(installation_, imageNumber, bitmap, kModeRead, withHeader);
}

bool CArchiveFaceStore::WriteFace(int imageNumber, CDIB* bitmap) {
  return TransferFaceImage(installation_, imageNumber, bitmap, kModeWrite, true);
}

}  // namespace kaocg_func
