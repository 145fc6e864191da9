#include "platform/windows/Win32.h"

#include <atomic>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FileCopy.h"
#include "platform/Services.h"
#include "platform/windows/Backend.h"

namespace platform {
namespace {

class Win32File;

// Files this process holds shared with nobody, by their full path folded to
// lower case. Windows will not rename over an open file, while the holder
// of such a file means to replace it before letting go (a save guards the
// old file that way): the replacement closes the holder's handle first.
std::mutex g_heldLock;
std::map<std::wstring, Win32File*> g_held;

std::wstring HeldKey(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n);
    n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  full.resize(n < full.size() ? n : 0);
  for (wchar_t& c : full) c = static_cast<wchar_t>(std::towlower(c));
  return full;
}

class Win32File final : public File {
 public:
  explicit Win32File(HANDLE h, std::wstring heldKey = {}) : handle_(h), heldKey_(std::move(heldKey)) {
    if (heldKey_.empty()) return;
    std::lock_guard<std::mutex> lock(g_heldLock);
    g_held[heldKey_] = this;
  }
  ~Win32File() override {
    if (!heldKey_.empty()) {
      std::lock_guard<std::mutex> lock(g_heldLock);
      if (const auto it = g_held.find(heldKey_); it != g_held.end() && it->second == this) g_held.erase(it);
    }
    Close();
  }
  // Lets go of the file before its replacement; reads and writes fail
  // afterwards.
  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

  std::size_t Read(void* buffer, std::size_t n) override {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
      DWORD got = 0;
      if (!::ReadFile(handle_, out + done, chunk, &got, nullptr) || got == 0) break;
      done += got;
    }
    return done;
  }

  bool Write(const void* buffer, std::size_t n) override {
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
      DWORD put = 0;
      if (!::WriteFile(handle_, in + done, chunk, &put, nullptr) || put == 0) {
        writeFailed_ = true;
        return false;
      }
      done += put;
    }
    return true;
  }

  bool Seek(std::uint64_t position) override {
    if (position > static_cast<std::uint64_t>(INT64_MAX)) return false;
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    return ::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) != 0;
  }

  std::int64_t Length() override {
    LARGE_INTEGER size;
    return ::GetFileSizeEx(handle_, &size) ? static_cast<std::int64_t>(size.QuadPart) : -1;
  }

  bool Flush() override { return ::FlushFileBuffers(handle_) != 0; }
  bool WriteFailed() const override { return writeFailed_; }

 private:
  HANDLE handle_;
  std::wstring heldKey_;
  bool writeFailed_ = false;
};

// Closes this process's own exclusive hold on path, if it has one.
void LetGoOf(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(g_heldLock);
  if (const auto it = g_held.find(HeldKey(path)); it != g_held.end()) {
    it->second->Close();
    g_held.erase(it);
  }
}

std::wstring SystemPath(std::string_view path) { return ToWide(Current().paths->Resolve(path)); }

// Others may read, write, and rename or delete the file while it is open
// (a replacement puts a new file in its place), unless it is shared with
// nobody.
DWORD ShareMode(unsigned flags) {
  return (flags & kShareExclusive) ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t sep = path.find_last_of(L"\\/");
  if (sep == std::wstring::npos) return L".";
  return path.substr(0, sep);
}

}  // namespace

std::unique_ptr<File> Win32Files::Open(std::string_view path, unsigned flags) {
  DWORD access = GENERIC_READ;
  if (flags & kModeReadWrite) access = GENERIC_READ | GENERIC_WRITE;
  else if (flags & kModeWrite) access = GENERIC_WRITE;
  // A folder refuses opening as a file and a read-only file refuses writing:
  // the system says so, except to Wine run as root, which lets the Unix
  // permissions decide; the attribute is asked first for that.
  const DWORD existing = ::GetFileAttributesW(SystemPath(path).c_str());
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) && (access & GENERIC_WRITE))
    return nullptr;
  const DWORD disposition = (flags & kModeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
  const std::wstring system = SystemPath(path);
  HANDLE h = ::CreateFileW(system.c_str(), access, ShareMode(flags), nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32File>(h, (flags & kShareExclusive) ? HeldKey(system) : std::wstring());
}

bool Win32Files::CreateDirectory(std::string_view path) {
  std::wstring p = SystemPath(path);
  while (p.size() > 1 && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  return ::CreateDirectoryW(p.c_str(), nullptr) != 0;
}

bool Win32Files::CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  if (failIfExists && ::GetFileAttributesW(SystemPath(to).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  return CopyBesideAndReplace(*this, from, to);
}

bool Win32Files::DeleteFile(std::string_view path) {
  const std::wstring system = SystemPath(path);
  // Windows will not delete a file that is open without delete sharing, and
  // a holder deletes the file it holds last of all (a registration deletes
  // its journal so): its own hold goes first.
  LetGoOf(system);
  return ::DeleteFileW(system.c_str()) != 0;
}

std::unique_ptr<File> Win32Files::CreateBeside(std::string_view path, std::string* created) {
  const std::string resolved = Current().paths->Resolve(path);
  const std::size_t sep = resolved.find_last_of("\\/");
  const std::string folder = sep == std::string::npos ? std::string(".") : resolved.substr(0, sep);
  const std::string base = sep == std::string::npos ? resolved : resolved.substr(sep + 1);
  // The first name is always the same, so that a file an interrupted earlier
  // write left behind is found and removed here. One that another program
  // is still writing is open shared with nobody and refuses the delete.
  const std::wstring fixed = ToWide(folder + "\\." + base + ".new");
  for (int attempt = 0; attempt < 2; ++attempt) {
    HANDLE h = ::CreateFileW(fixed.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      if (created) *created = folder + "\\." + base + ".new";
      return std::make_unique<Win32File>(h);
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return nullptr;
    if (!::DeleteFileW(fixed.c_str())) break;
  }
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = folder + "\\." + base + "." + std::to_string(::GetCurrentProcessId()) + "." +
                                  std::to_string(counter++) + ".new";
    HANDLE h = ::CreateFileW(ToWide(candidate).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      if (created) *created = candidate;
      return std::make_unique<Win32File>(h);
    }
    if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
  }
  return nullptr;
}

bool Win32Files::ReplaceFile(std::string_view from, std::string_view to) {
  const std::wstring source = SystemPath(from), target = SystemPath(to);
  LetGoOf(target);
  // One rename, which returns only once it is on the disk.
  const auto move = [&] {
    return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  };
  if (move()) return true;
  // Windows refuses to replace a read-only file, where a rename elsewhere
  // does not ask: the new file takes its place as it takes any other's, and
  // the old one keeps its attribute when the move fails all the same.
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return false;
  if (!::SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
  if (move()) return true;
  ::SetFileAttributesW(target.c_str(), attributes);
  return false;
}

bool Win32Files::FlushFolder(std::string_view folder) {
  std::wstring p = SystemPath(folder);
  while (p.size() > 1 && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  // A folder opens only with the backup-semantics flag; flushing it needs
  // write access.
  HANDLE h = ::CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // NTFS puts name changes on the disk through its own log; where a folder
    // cannot be opened for flushing, its names are as safe as the system
    // makes them. A folder that is not there is a failure all the same.
    const DWORD attributes = ::GetFileAttributesW(p.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  const BOOL flushed = ::FlushFileBuffers(h);
  const DWORD error = flushed ? ERROR_SUCCESS : ::GetLastError();
  ::CloseHandle(h);
  return flushed || error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION;
}

}  // namespace platform
