#include "platform/windows/Win32.h"

#include "platform/Services.h"
#include "platform/windows/Backend.h"

namespace platform {

std::uint32_t Win32FileAttributes::GetAttributes(std::string_view path) {
  const DWORD a = ::GetFileAttributesW(ToWide(Current().paths->Resolve(path)).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return kInvalidAttributes;
  // The two the editor knows: the archive and other marks of a plain file
  // do not concern it.
  const std::uint32_t readOnly = (a & FILE_ATTRIBUTE_READONLY) ? kAttrReadOnly : 0;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return kAttrDirectory | readOnly;
  return readOnly ? kAttrReadOnly : kAttrNormal;
}

bool Win32FileAttributes::SetAttributes(std::string_view path, std::uint32_t attributes) {
  return ::SetFileAttributesW(ToWide(Current().paths->Resolve(path)).c_str(), attributes) != 0;
}

}  // namespace platform
