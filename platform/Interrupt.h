// Waiting for the user (or the program that started us) to interrupt this
// process, for commands that hold something until told to stop.
#pragma once

#include <memory>

namespace platform {

class IInterruptWait {
 public:
  virtual ~IInterruptWait() = default;
  // Returns once the process is interrupted.
  virtual void Wait() = 0;
};

// Starts listening at once, so that an interrupt that comes before Wait()
// is not lost.
std::unique_ptr<IInterruptWait> ListenForInterrupt();

}  // namespace platform
