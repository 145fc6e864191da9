/*
 * Serializes every call on one mutex and shares a single inner read session among all open runs;
 * the session is opened by a run's first read and closed by any write, by a read it cannot serve,
 * or when the run count drops to zero.
 */
#include "facedata/SharedFaceStore.h"

namespace kaocg_func {

class CSharedFaceStore::Run final : public IFaceReader {
 public:
  explicit Run(CSharedFaceStore& store) : store_(store) {}
  // Each reader's destruction ends one run, balancing the increment in BeginReads.
  ~Run() override { store_.EndRun(); }
  bool ReadFace(int imageNumber, CDIB* bitmap) override { return store_.RunRead(imageNumber, bitmap); }

 private:
  CSharedFaceStore& store_;
};

CSharedFaceStore::~CSharedFaceStore() = default;

bool CSharedFaceStore::ReadFace(int imageNumber, CDIB* bitmap, bool withHeader) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (session_ && withHeader) return session_->ReadFace(imageNumber, bitmap);
  // A read the session cannot give opens the archive on its own, which it
  // cannot while the session holds it.
  session_.reset();
  return inner_.ReadFace(imageNumber, bitmap, withHeader);
}

bool CSharedFaceStore::WriteFace(int imageNumber, CDIB* bitmap) {
  const std::lock_guard<std::mutex> hold(lock_);
  session_.reset();
  return inner_.WriteFace(imageNumber, bitmap);
}

bool CSharedFaceStore::RegisterFace(int slot, CDIB* large, CDIB* medium, CDIB* small) {
  const std::lock_guard<std::mutex> hold(lock_);
  session_.reset();
  return inner_.RegisterFace(slot, large, medium, small);
}

bool CSharedFaceStore::RunExclusively(const std::function<bool()>& work) {
  const std::lock_guard<std::mutex> hold(lock_);
  session_.reset();
  return work();
}

std::unique_ptr<IFaceReader> CSharedFaceStore::BeginReads() {
  const std::lock_guard<std::mutex> hold(lock_);
  ++runs_;
  return std::make_unique<Run>(*this);
}

bool CSharedFaceStore::SessionOpen() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return session_ != nullptr;
}

bool CSharedFaceStore::RunRead(int imageNumber, CDIB* bitmap) {
  const std::lock_guard<std::mutex> hold(lock_);
  // If a write has reset the session since the last run read, this reopens it, so the read sees
  // the new picture.
  if (!session_) session_ = inner_.BeginReads();
  return session_->ReadFace(imageNumber, bitmap);
}

void CSharedFaceStore::EndRun() {
  const std::lock_guard<std::mutex> hold(lock_);
  // With two runs open, the first to end leaves runs_ at 1 and the session open; only the last one
  // closes it.
  if (--runs_ == 0) session_.reset();
}

}  // namespace kaocg_func
