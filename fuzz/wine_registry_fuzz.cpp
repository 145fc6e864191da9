// Wine's registry file parser on hostile files: it must never read out of
// bounds, and whatever it accepts must come back the same through Wine's
// writing and a second read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WineRegistry.h"

namespace {

bool SameKeys(const std::vector<platform::WineRegistryKey>& a, const std::vector<platform::WineRegistryKey>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].path != b[i].path || a[i].values.size() != b[i].values.size()) return false;
    for (std::size_t j = 0; j < a[i].values.size(); ++j) {
      const platform::WineRegistryValue &x = a[i].values[j], &y = b[i].values[j];
      if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<platform::WineRegistryKey> keys;
  std::string error;
  if (!platform::ParseWineRegistry(bytes, &keys, &error)) return 0;
  for (const platform::WineRegistryKey& k : keys)
    if (platform::FindWineKey(keys, k.path) != &k) std::abort();
  const std::string text = platform::FormatWineRegistry(keys);
  std::vector<platform::WineRegistryKey> again;
  if (!platform::ParseWineRegistry(text, &again, &error)) std::abort();
  if (!SameKeys(keys, again)) std::abort();
  if (platform::FormatWineRegistry(again) != text) std::abort();
  return 0;
}
