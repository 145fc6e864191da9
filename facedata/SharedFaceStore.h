// The stored faces as two threads share them: the window thread (preview,
// face selection, registration) and the thumbnail worker. Every call holds
// one lock for its whole length, so an archive is never read and written at
// once, and no two opens of the same archive meet (each open is exclusive).
//
// While a run of reads is going on (BeginReads, the worker's), the run's read
// session keeps the archives it needed open, and the window thread's reads
// with the header go through that same session instead of opening the
// archive a second time. A write first closes the session: the write needs
// the archive to itself, and what the run reads afterwards comes from a
// session opened afresh, so it sees the new picture. The session is closed
// when the last run ends, so the archives are held no longer than a run.
#pragma once

#include <memory>
#include <mutex>

#include "facedata/FaceStore.h"

namespace kaocg_func {

class CSharedFaceStore final : public IFaceStore {
 public:
  // inner: the store that does the work, borrowed; it outlives this one.
  explicit CSharedFaceStore(IFaceStore& inner) : inner_(inner) {}
  ~CSharedFaceStore() override;
  CSharedFaceStore(const CSharedFaceStore&) = delete;
  CSharedFaceStore& operator=(const CSharedFaceStore&) = delete;

  bool ReadFace(int imageNumber, CDIB* bitmap, bool withHeader = true) override;
  bool WriteFace(int imageNumber, CDIB* bitmap) override;
  bool RegisterFace(int slot, CDIB* large, CDIB* medium, CDIB* small) override;
  // Under the lock, with the run's session closed first, as a write.
  bool RunExclusively(const std::function<bool()>& work) override;
  // A run whose reads share one session of the inner store; the reader may
  // be used on any one thread and must not outlive this store.
  std::unique_ptr<IFaceReader> BeginReads() override;

  // Whether a session is open now (a run is going on and has read since
  // the last write).
  bool SessionOpen() const;

 private:
  class Run;
  bool RunRead(int imageNumber, CDIB* bitmap);
  void EndRun();

  IFaceStore& inner_;
  mutable std::mutex lock_;
  int runs_ = 0;
  std::unique_ptr<IFaceReader> session_;
};

}  // namespace kaocg_func
