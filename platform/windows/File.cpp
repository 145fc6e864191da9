#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "platform/windows/Backend.h"

namespace platform {
namespace {

class Win32File final : public File {
 public:
  explicit Win32File(HANDLE h) : handle_(h) {}
  ~Win32File() override { ::CloseHandle(handle_); }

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
  bool writeFailed_ = false;
};

std::wstring SystemPath(std::string_view path) { return ToWide(Current().paths->Resolve(path)); }

// Others may read, write, and rename or delete the file while it is open
// (a replacement puts a new file in its place), unless the open is shared
// with nobody.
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
  // A read-only file refuses writing and a folder refuses opening as a
  // file: the system itself says so.
  const DWORD disposition = (flags & kModeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
  HANDLE h = ::CreateFileW(SystemPath(path).c_str(), access, ShareMode(flags), nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32File>(h);
}

bool Win32Files::CreateDirectory(std::string_view path) {
  std::wstring p = SystemPath(path);
  while (p.size() > 1 && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  return ::CreateDirectoryW(p.c_str(), nullptr) != 0;
}

bool Win32Files::CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  if (failIfExists && ::GetFileAttributesW(SystemPath(to).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  auto in = Open(from, kModeRead);
  if (!in) return false;
  std::string temp;
  auto out = CreateBeside(to, &temp);
  if (!out) return false;
  std::vector<unsigned char> buffer(1 << 20);
  bool ok = true;
  for (;;) {
    const std::size_t got = in->Read(buffer.data(), buffer.size());
    if (got == 0) break;
    if (!out->Write(buffer.data(), got)) {
      ok = false;
      break;
    }
  }
  ok = ok && in->Length() >= 0 && out->Length() == in->Length() && out->Flush();
  out.reset();
  if (ok) ok = ReplaceFile(temp, to);
  if (!ok) ::DeleteFileW(ToWide(temp).c_str());
  return ok;
}

bool Win32Files::DeleteFile(std::string_view path) { return ::DeleteFileW(SystemPath(path).c_str()) != 0; }

std::unique_ptr<File> Win32Files::CreateBeside(std::string_view path, std::string* created) {
  const std::string resolved = Current().paths->Resolve(path);
  const std::size_t sep = resolved.find_last_of("\\/");
  const std::string folder = sep == std::string::npos ? std::string(".") : resolved.substr(0, sep);
  const std::string base = sep == std::string::npos ? resolved : resolved.substr(sep + 1);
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
  // One rename, which returns only once it is on the disk.
  return ::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace platform
