/*
 * Wraps the file and attribute services so that each call that changes the disk first passes
 * through Allow(). Allow() counts the call under a mutex and decides whether it fails. Files
 * opened through the wrapper are wrapped as well, so their writes and flushes are counted too.
 * Reads, seeks, lengths and attribute queries go straight through uncounted.
 */
#include "platform/FaultInjection.h"

#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// Keeps a reference to its FaultInjectingFiles, which must outlive every file it hands out.
class FaultInjectingFile final : public File {
 public:
  FaultInjectingFile(std::unique_ptr<File> inner, FaultInjectingFiles& faults)
      : inner_(std::move(inner)), faults_(faults) {}
  std::size_t Read(void* buffer, std::size_t n) override { return inner_->Read(buffer, n); }
  bool Write(const void* buffer, std::size_t n) override {
    if (!faults_.Allow()) {
      // Remembered so that WriteFailed reports an injected failure that the inner file never saw.
      failed_ = true;
      return false;
    }
    return inner_->Write(buffer, n);
  }
  bool Seek(std::uint64_t position) override { return inner_->Seek(position); }
  std::int64_t Length() override { return inner_->Length(); }
  // The change is counted first; a refused flush never reaches the inner file.
  bool Flush() override { return faults_.Allow() && inner_->Flush(); }
  bool WriteFailed() const override { return failed_ || inner_->WriteFailed(); }

 private:
  std::unique_ptr<File> inner_;
  FaultInjectingFiles& faults_;
  bool failed_ = false;
};

}  // namespace

FaultInjectingFiles::FaultInjectingFiles(IFiles& files, IFileAttributes& attributes, long failAt, FaultAction action,
                                         int error)
    : files_(files), attributes_(attributes), failAt_(failAt), action_(action), error_(error) {}

bool FaultInjectingFiles::Allow() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The count rises before the dead check, so Changes() keeps counting after a crash. With failAt
  // 3, calls 1 and 2 pass and call 3 fails. With kFail, call 4 passes again; with kCrash, calls 4
  // and later fail too.
  ++changes_;
  if (dead_) return false;
  if (failAt_ == 0 || changes_ != failAt_) return true;
  if (action_ == FaultAction::kExit) ::_exit(kFaultExitStatus);
  if (action_ == FaultAction::kCrash) dead_ = true;
  // Callers that report strerror(errno) then see the chosen error.
  errno = error_;
  return false;
}

std::unique_ptr<File> FaultInjectingFiles::Open(std::string_view path, unsigned flags) {
  // Creating or emptying a file changes the disk; opening one does not.
  if ((flags & kModeCreate) && !Allow()) return nullptr;
  std::unique_ptr<File> inner = files_.Open(path, flags);
  if (!inner) return nullptr;
  return std::make_unique<FaultInjectingFile>(std::move(inner), *this);
}

bool FaultInjectingFiles::CreateDirectory(std::string_view path) { return Allow() && files_.CreateDirectory(path); }

bool FaultInjectingFiles::CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  return Allow() && files_.CopyFile(from, to, failIfExists);
}

bool FaultInjectingFiles::DeleteFile(std::string_view path) { return Allow() && files_.DeleteFile(path); }

std::unique_ptr<File> FaultInjectingFiles::CreateBeside(std::string_view path, std::string* created) {
  if (!Allow()) return nullptr;
  std::unique_ptr<File> inner = files_.CreateBeside(path, created);
  if (!inner) return nullptr;
  return std::make_unique<FaultInjectingFile>(std::move(inner), *this);
}

bool FaultInjectingFiles::ReplaceFile(std::string_view from, std::string_view to) {
  return Allow() && files_.ReplaceFile(from, to);
}

bool FaultInjectingFiles::FlushFolder(std::string_view folder) { return Allow() && files_.FlushFolder(folder); }

// Reading attributes changes nothing, so it is not counted.
std::uint32_t FaultInjectingFiles::GetAttributes(std::string_view path) { return attributes_.GetAttributes(path); }

bool FaultInjectingFiles::SetAttributes(std::string_view path, std::uint32_t attributes) {
  return Allow() && attributes_.SetAttributes(path, attributes);
}

}  // namespace platform
