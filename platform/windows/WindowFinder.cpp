#include "platform/windows/Win32.h"

#include "platform/windows/Backend.h"

namespace platform {

bool Win32WindowFinder::ActivateWindowByTitle(std::string_view title) {
  HWND window = ::FindWindowW(nullptr, ToWide(title).c_str());
  if (!window) return false;
  if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
  // The dialog the user left open in that copy, when there is one.
  HWND popup = ::GetLastActivePopup(window);
  ::SetForegroundWindow(popup ? popup : window);
  return true;
}

}  // namespace platform
