// kaocgtool hold-mutex: holds a named global mutex until interrupted, so
// that with the game's name it stands for a running game.
#include <cstdio>

#include "app/startup/Environment.h"
#include "platform/Interrupt.h"
#include "tools/kaocgtool/Command.h"

namespace kaocgtool {
namespace {

int HoldMutex(const Args& args) {
  if (args.size() != 1 || args[0].empty()) return UsageError("hold-mutex: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"NAME"}));
  // Listening before the mutex exists, so that an early interrupt is not lost.
  const std::unique_ptr<platform::IInterruptWait> interrupt = platform::ListenForInterrupt();
  platform::MutexHandle handle = kaocg::CreateGlobalMutex(args[0]);
  if (!handle)
    return Fail(res::FormatString(res::IDS_TOOL_MUTEX_EXISTS, {kaocg::kGlobalMutexPrefix + args[0]}));
  std::printf("%s\n", res::FormatString(res::IDS_TOOL_HOLDING_MUTEX, {kaocg::kGlobalMutexPrefix + args[0]}).c_str());
  std::fflush(stdout);
  interrupt->Wait();
  return kExitOk;
}

}  // namespace

const Command kHoldMutexCommand{
    "hold-mutex", "hold a named global mutex until interrupted",
    "usage: kaocgtool hold-mutex NAME\n\n"
    "Creates the global mutex NAME (\"Global\\\" is put before it) and holds it\n"
    "until interrupted. With ZEVA_VELMORA_13_MUTEX it stands for a running game,\n"
    "with ZEVA_VELM13_KAOCG_MUTEX for a running editor.\n",
    &HoldMutex};

}  // namespace kaocgtool
