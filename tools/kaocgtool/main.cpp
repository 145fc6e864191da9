// kaocgtool: the command-line companion of the face editor.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"
#include "platform/FaultInjection.h"
#include "platform/Services.h"
#include "tools/kaocgtool/Command.h"

int main(int argc, char** argv) {
  // The tests' seam for ending a real run in the middle of a write:
  // KAOCGTOOL_EXIT_AT_CHANGE=N ends the process at its N-th call that changes
  // the disk, as a crash or a power cut would.
  std::unique_ptr<platform::FaultInjectingFiles> faults;
  std::unique_ptr<platform::ScopedServices> scope;
  if (const char* at = std::getenv("KAOCGTOOL_EXIT_AT_CHANGE")) {
    const std::string_view text(at);
    long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec == std::errc() && end == text.data() + text.size() && n > 0) {
      const platform::Services& sys = platform::Current();
      faults = std::make_unique<platform::FaultInjectingFiles>(*sys.files, *sys.attributes, n,
                                                               platform::FaultAction::kExit, 0);
      platform::Services replaced;
      replaced.files = faults.get();
      replaced.attributes = faults.get();
      scope = std::make_unique<platform::ScopedServices>(replaced);
    }
  }
  // Japanese messages show on a Windows console as well.
  const platform::ScopedUtf8Console console;
  const int status = kaocgtool::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}
