#include <windows.h>

#include "platform/Services.h"
#include "platform/windows/Backend.h"

namespace platform {

std::uint32_t Win32FileAttributes::GetAttributes(std::string_view path) {
  const DWORD a = ::GetFileAttributesW(ToWide(Current().paths->Resolve(path)).c_str());
  return a == INVALID_FILE_ATTRIBUTES ? kInvalidAttributes : static_cast<std::uint32_t>(a);
}

bool Win32FileAttributes::SetAttributes(std::string_view path, std::uint32_t attributes) {
  return ::SetFileAttributesW(ToWide(Current().paths->Resolve(path)).c_str(), attributes) != 0;
}

}  // namespace platform
