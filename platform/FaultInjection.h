// File services that fail on purpose, for proving that the editor's writes
// survive a failure at any point: every call that changes the disk (a
// write, a flush, a rename, an attribute change, a delete, a file or folder
// created) is counted, and the chosen one fails, or the process ends there.
// The tests use it in process; kaocgtool installs it when its environment
// asks (see tools/kaocgtool/main.cpp), so that a test can end a real run at
// any such call. Backend-neutral: it wraps whatever services are in force.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/File.h"
#include "platform/FileAttributes.h"

namespace platform {

enum class FaultAction {
  kFail,   // the chosen change fails (errno set to the chosen error); later ones work
  kCrash,  // the chosen change and every later one fail without doing anything,
           // as if the process had ended there
  kExit,   // the process ends at the chosen change, with kFaultExitStatus
};

inline constexpr int kFaultExitStatus = 86;

class FaultInjectingFiles final : public IFiles, public IFileAttributes {
 public:
  // failAt: the 1-based number of the change that fails; 0 for none (the
  // calls are only counted).
  FaultInjectingFiles(IFiles& files, IFileAttributes& attributes, long failAt, FaultAction action, int error);

  // The changes counted so far.
  long Changes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return changes_;
  }

  std::unique_ptr<File> Open(std::string_view path, unsigned flags) override;
  bool CreateDirectory(std::string_view path) override;
  bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) override;
  bool DeleteFile(std::string_view path) override;
  std::unique_ptr<File> CreateBeside(std::string_view path, std::string* created) override;
  bool ReplaceFile(std::string_view from, std::string_view to) override;
  bool FlushFolder(std::string_view folder) override;

  std::uint32_t GetAttributes(std::string_view path) override;
  bool SetAttributes(std::string_view path, std::uint32_t attributes) override;

  // Counts one change; false when it is to fail (or ends the process).
  // Flushes issued together count from their own threads.
  bool Allow();

 private:
  IFiles& files_;
  IFileAttributes& attributes_;
  long failAt_;
  FaultAction action_;
  int error_;
  long changes_ = 0;
  bool dead_ = false;
  mutable std::mutex mutex_;
};

}  // namespace platform
