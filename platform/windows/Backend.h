// The Windows backend of the platform services: the Win32 registry under
// HKEY_CURRENT_USER, named kernel mutexes, the known Documents folder, file
// attributes and the share modes of CreateFileW. Texts cross into the system
// as UTF-16 and come back as UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/File.h"
#include "platform/FileAttributes.h"
#include "platform/Mutex.h"
#include "platform/Path.h"
#include "platform/PersonalFolder.h"
#include "platform/Registry.h"
#include "platform/WindowFinder.h"

namespace platform {

// The UTF-16 form of a UTF-8 text, for the wide Win32 functions.
std::wstring ToWide(std::string_view text);

class Win32Registry final : public IRegistry {
 public:
  bool CreateKey(std::string_view key) override;
  bool OpenKey(std::string_view key) override;
  RegStatus QueryValue(std::string_view key, std::string_view name, std::uint32_t* type, void* data,
                       std::uint32_t* size) override;
  bool SetValue(std::string_view key, std::string_view name, std::uint32_t type, const void* data,
                std::uint32_t size) override;
  // Removes a key and everything below it; for tests that make keys of
  // their own. True when it is gone afterwards.
  static bool DeleteTree(std::string_view key);
};

class Win32Mutexes final : public IMutexes {
 public:
  MutexHandle Create(std::string_view fullName) override;
};

// The known folder "Documents" of the user.
class KnownFolderPersonalFolder final : public IPersonalFolder {
 public:
  std::string GetPersonalFolder() override;
};

class Win32FileAttributes final : public IFileAttributes {
 public:
  std::uint32_t GetAttributes(std::string_view path) override;
  bool SetAttributes(std::string_view path, std::uint32_t attributes) override;
};

// Windows takes "\" and "/" alike and matches names without regard to case
// itself: resolving only makes the separators Windows' own.
class Win32PathResolver final : public IPathResolver {
 public:
  std::string Resolve(std::string_view path) override;
};

class Win32Files final : public IFiles {
 public:
  std::unique_ptr<File> Open(std::string_view path, unsigned flags) override;
  bool CreateDirectory(std::string_view path) override;
  bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) override;
  bool DeleteFile(std::string_view path) override;
  std::unique_ptr<File> CreateBeside(std::string_view path, std::string* created) override;
  bool ReplaceFile(std::string_view from, std::string_view to) override;
  bool FlushFolder(std::string_view folder) override;
};

// A running editor's main window, found by its exact title among the
// top-level windows of every program (FindWindowW), as the second start of
// the editor hands over to the first.
class Win32WindowFinder final : public IWindowFinder {
 public:
  bool ActivateWindowByTitle(std::string_view title) override;
};

}  // namespace platform
