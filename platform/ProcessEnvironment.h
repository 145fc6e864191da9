// The environment variables of this process.
#pragma once

namespace platform {

// Sets name to value for this process and the programs it starts; a null
// value removes the variable. False when it cannot be changed.
bool SetEnvironmentValue(const char* name, const char* value);

}  // namespace platform
