#include "facedata/FaceStore.h"

#include "facedata/KaoCGImageArchive.h"

namespace kaocg_func {

bool IFaceStore::RegisterFace(int slot, CDIB* large, CDIB* medium, CDIB* small) {
  bool written = WriteFace(UserSlotImageNumber(slot, kFaceLarge), large);
  written = WriteFace(UserSlotImageNumber(slot, kFaceMedium), medium) && written;
  return WriteFace(UserSlotImageNumber(slot, kFaceSmall), small) && written;
}

bool CArchiveFaceStore::ReadFace(int imageNumber, CDIB* bitmap, bool withHeader) {
  return TransferFaceImage(installation_, imageNumber, bitmap, kModeRead, withHeader);
}

bool CArchiveFaceStore::WriteFace(int imageNumber, CDIB* bitmap) {
  return TransferFaceImage(installation_, imageNumber, bitmap, kModeWrite, true);
}

bool CArchiveFaceStore::RegisterFace(int slot, CDIB* large, CDIB* medium, CDIB* small) {
  return RegisterImportedFace(installation_, kFirstUserFace + slot, large, medium, small).All();
}

}  // namespace kaocg_func
