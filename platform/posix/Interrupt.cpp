#include "platform/Interrupt.h"

#include <pthread.h>
#include <signal.h>

namespace platform {
namespace {

// The signals are blocked at once and taken with sigwait, so that one that
// arrives early waits for us instead of ending the process.
class SignalWait final : public IInterruptWait {
 public:
  SignalWait() {
    sigemptyset(&stop_);
    sigaddset(&stop_, SIGINT);
    sigaddset(&stop_, SIGTERM);
    sigaddset(&stop_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop_, nullptr);
  }
  void Wait() override {
    int sig = 0;
    sigwait(&stop_, &sig);
  }

 private:
  sigset_t stop_;
};

}  // namespace

std::unique_ptr<IInterruptWait> ListenForInterrupt() { return std::make_unique<SignalWait>(); }

}  // namespace platform
