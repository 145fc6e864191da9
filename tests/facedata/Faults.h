// Fault injection over the file services for crash-safety tests.
#pragma once

#include "platform/FaultInjection.h"
#include "platform/Services.h"

namespace kaocg_test {

// Installs the fault-injecting services over the real ones while alive.
class Faults {
 public:
  Faults(long failAt, platform::FaultAction action, int error)
      : faults_(*platform::Current().files, *platform::Current().attributes, failAt, action, error),
        scope_(Replacement(&faults_)) {}
  long Changes() const { return faults_.Changes(); }

 private:
  static platform::Services Replacement(platform::FaultInjectingFiles* f) {
    platform::Services s;
    s.files = f;
    s.attributes = f;
    return s;
  }
  platform::FaultInjectingFiles faults_;
  platform::ScopedServices scope_;
};

}  // namespace kaocg_test
