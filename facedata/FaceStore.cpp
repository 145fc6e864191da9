/*
 * The store's default and archive-backed runs of reads and face registrations. BeginReads hands
 * out a reader: the base store's forwards each read to its own ReadFace with the header, while the
 * archive store's reader owns one CFaceReadSession for the whole run. The base store's
 * RegisterFace writes the three sizes one by one, and the archive store's passes the face to
 * RegisterImportedFace.
 */
#include "facedata/FaceStore.h"

#include "facedata/FaceReadSession.h"
#include "facedata/KaoCGImageArchive.h"

namespace kaocg_func {
namespace {

class CEachReadAlone final : public IFaceReader {
 public:
  explicit CEachReadAlone(IFaceStore& store) : store_(store) {}
  bool ReadFace(int imageNumber, CDIB* bitmap) override { return store_.ReadFace(imageNumber, bitmap, true); }

 private:
  // A reference, so this reader must not outlive the store that made it.
  IFaceStore& store_;
};

class CSessionReader final : public IFaceReader {
 public:
  explicit CSessionReader(const kaocg::Installation& installation) : session_(installation) {}
  bool ReadFace(int imageNumber, CDIB* bitmap) override { return session_.Read(imageNumber, bitmap); }

 private:
  CFaceReadSession session_;
};

}  // namespace

std::unique_ptr<IFaceReader> IFaceStore::BeginReads() { return std::make_unique<CEachReadAlone>(*this); }

std::unique_ptr<IFaceReader> CArchiveFaceStore::BeginReads() {
  return std::make_unique<CSessionReader>(installation_);
}

bool IFaceStore::RegisterFace(int slot, CDIB* large, CDIB* medium, CDIB* small) {
  bool written = WriteFace(UserSlotImageNumber(slot, kFaceLarge), large);
  // WriteFace comes before && so that it still runs after an earlier failure, and any failure
  // still turns the result false.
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
  // The slot becomes a face number here: slot 0 gives 1700, slot 999 gives 2699.
  return RegisterImportedFace(installation_, kFirstUserFace + slot, large, medium, small).All();
}

}  // namespace kaocg_func
