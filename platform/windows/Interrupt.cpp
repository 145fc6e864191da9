#include "platform/Interrupt.h"

#include "platform/windows/Win32.h"

namespace platform {
namespace {

HANDLE g_stop = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD) {
  ::SetEvent(g_stop);
  return TRUE;
}

// Ctrl+C, Ctrl+Break and the console's closing; a program ended from
// outside (TerminateProcess) needs nothing of ours.
class ConsoleWait final : public IInterruptWait {
 public:
  ConsoleWait() {
    if (!g_stop) g_stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  }
  ~ConsoleWait() override { ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }
  void Wait() override { ::WaitForSingleObject(g_stop, INFINITE); }
};

}  // namespace

std::unique_ptr<IInterruptWait> ListenForInterrupt() { return std::make_unique<ConsoleWait>(); }

}  // namespace platform
