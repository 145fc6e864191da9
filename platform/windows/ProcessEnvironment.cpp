#include "platform/ProcessEnvironment.h"

#include <stdlib.h>

namespace platform {

// The C runtime's copy is what getenv reads; an empty value removes the
// variable there.
bool SetEnvironmentValue(const char* name, const char* value) {
  return ::_putenv_s(name, value ? value : "") == 0;
}

}  // namespace platform
