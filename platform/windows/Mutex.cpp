/*
 * Creates a named kernel mutex only when no other holder has one of that name, and returns it as
 * an object whose destruction closes the handle.
 */
#include "platform/windows/Win32.h"

#include "platform/windows/Backend.h"

namespace platform {
namespace {

class KernelMutexHandle final : public IMutexHandle {
 public:
  explicit KernelMutexHandle(HANDLE h) : handle_(h) {}
  ~KernelMutexHandle() override { ::CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

// The name goes into a buffer of 256 wide characters, terminator included.
constexpr std::size_t kMaxNameUnits = 255;

}  // namespace

MutexHandle Win32Mutexes::Create(std::string_view fullName) {
  const std::wstring name = ToWide(fullName);
  if (name.empty() || name.size() > kMaxNameUnits) return nullptr;
  HANDLE h = ::CreateMutexW(nullptr, FALSE, name.c_str());
  if (!h) return nullptr;
  // CreateMutexW also returns a handle to a mutex that already exists, so an existing name means
  // another holder has it; that handle is closed and the call fails.
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<KernelMutexHandle>(h);
}

}  // namespace platform
