// The stored face pictures as the windows and their commands reach them: one
// picture read or written by image number. The editor's store works on the
// archives of its installation; tests put pictures made in code in its
// place.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "facedata/Installation.h"

class CDIB;

namespace kaocg_func {

// Reads of many pictures in a row (the thumbnail build).
class IFaceReader {
 public:
  virtual ~IFaceReader() = default;
  // As IFaceStore::ReadFace with the header.
  virtual bool ReadFace(int imageNumber, CDIB* bitmap) = 0;
};

class IFaceStore {
 public:
  virtual ~IFaceStore() = default;
  // The picture of an image number into bitmap (32-bit, top row first);
  // false when it cannot be read. withHeader as TransferFaceImage.
  virtual bool ReadFace(int imageNumber, CDIB* bitmap, bool withHeader = true) = 0;
  // A reader for a run of reads; it may hold archives open until it is
  // gone, so nothing is written while it lives. This one reads each picture
  // through ReadFace.
  virtual std::unique_ptr<IFaceReader> BeginReads();
  // A 24-bit canvas of the texture's size into the editable entry of an
  // image number, masked and encoded; false when it cannot be written.
  virtual bool WriteFace(int imageNumber, CDIB* bitmap) = 0;
  // The three canvases of an imported face into user slot `slot`; false
  // when it was not registered. This one writes each size in turn, large
  // first, every one even after a failure; a store that can do better
  // registers the three as one unit.
  virtual bool RegisterFace(int slot, CDIB* large, CDIB* medium, CDIB* small);
  // Runs work that opens the installation's archives itself (a face pack's
  // export or import) with the archives to itself: no read of another
  // thread meets it. This one just runs it.
  virtual bool RunExclusively(const std::function<bool()>& work) { return work(); }
};

// The face archives of one installation.
class CArchiveFaceStore final : public IFaceStore {
 public:
  explicit CArchiveFaceStore(kaocg::Installation installation) : installation_(std::move(installation)) {}

  bool ReadFace(int imageNumber, CDIB* bitmap, bool withHeader = true) override;
  bool WriteFace(int imageNumber, CDIB* bitmap) override;
  // All three sizes or none, through the rollback journal.
  bool RegisterFace(int slot, CDIB* large, CDIB* medium, CDIB* small) override;

  const kaocg::Installation& GetInstallation() const { return installation_; }

  // Reads through one CFaceReadSession: each archive opened and its index
  // read once for the run.
  std::unique_ptr<IFaceReader> BeginReads() override;

 private:
  kaocg::Installation installation_;
};

}  // namespace kaocg_func
