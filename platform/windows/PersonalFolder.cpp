#include "platform/windows/Win32.h"
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/Text.h"
#include "platform/windows/Backend.h"

namespace platform {

std::string KnownFolderPersonalFolder::GetPersonalFolder() {
  PWSTR path = nullptr;
  // The shell allocates the text; its allocator frees it, success or not.
  const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path);
  std::string folder = SUCCEEDED(hr) && path ? WideToUtf8(path) : std::string();
  ::CoTaskMemFree(path);
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

}  // namespace platform
