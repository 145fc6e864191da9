#include "platform/Console.h"

#include "platform/windows/Win32.h"

namespace platform {

ScopedUtf8Console::ScopedUtf8Console() {
  // Without a console (output redirected, or a program started without one)
  // there is no code page to change: 0.
  const UINT current = ::GetConsoleOutputCP();
  if (current != 0 && current != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) previous_ = current;
}

ScopedUtf8Console::~ScopedUtf8Console() {
  if (previous_ != 0) ::SetConsoleOutputCP(previous_);
}

}  // namespace platform
