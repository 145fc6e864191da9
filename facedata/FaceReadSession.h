// A run of face reads, as the thumbnail build makes them: some 2,700 pictures
// from the same two archives. Reading each one on its own opens its archive,
// reads and checks the 9 to 13 KB header and index, and closes it again; the
// session does that once per archive for the whole run and keeps the
// archives open, shared with nobody, until it ends. Every read gives what
// TransferFaceImage(installation, n, bitmap, kModeRead, true) gives.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"

class CDIB;

namespace platform {
class File;
}

namespace kaocg_func {

class CKaoCGImageArchive;

class CFaceReadSession {
 public:
  explicit CFaceReadSession(kaocg::Installation installation);
  ~CFaceReadSession();  // closes every archive it opened
  CFaceReadSession(const CFaceReadSession&) = delete;
  CFaceReadSession& operator=(const CFaceReadSession&) = delete;

  // The picture of image number n into bitmap; false as a single read with
  // the header would fail. An archive that cannot be opened is tried again
  // at its next read, as a single read would.
  bool Read(int imageNumber, CDIB* bitmap);

  // Whether the archive of a type is held open now.
  bool IsOpen(int archiveType) const;

 private:
  struct OpenArchive {
    std::unique_ptr<platform::File> file;
    // Over file, with the header and index read; a header that failed its
    // checks fails every read of the archive, as it would fail each single
    // read.
    std::unique_ptr<CKaoCGImageArchive> archive;
    bool headerOk = false;
  };

  OpenArchive* Open(int archiveType, int imageNumber);

  kaocg::Installation installation_;
  std::array<OpenArchive, kImageArchiveTypeCount> archives_;
};

}  // namespace kaocg_func
