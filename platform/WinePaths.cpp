// What every system shares of the Wine prefix's vocabulary: drive paths and
// text values.
#include <algorithm>
#include <vector>

#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/WinePrefix.h"

namespace platform {
namespace {

// The longest text value read: Windows' own limit on a path with the long
// path prefix.
constexpr std::uint32_t kMaxTextUnits = 32767;

}  // namespace

bool SplitDrivePath(std::string_view path, char* drive, std::string_view* rest) {
  // The long-path and object-manager forms name the same drive paths.
  for (std::string_view nt : {"\\\\?\\", "\\??\\"})
    if (path.substr(0, nt.size()) == nt) path.remove_prefix(nt.size());
  if (path.size() < 2 || path[1] != ':') return false;
  const char letter = AsciiLower(path[0]);
  if (letter < 'a' || letter > 'z') return false;
  if (path.size() > 2 && !IsSeparator(path[2])) return false;  // "C:name" is relative to a folder we cannot know
  *drive = letter;
  *rest = path.substr(2);
  return true;
}

bool QueryText(IRegistry& registry, std::string_view key, std::string_view name, std::string* text) {
  std::uint32_t type = kRegNone;
  std::uint32_t size = 0;
  std::vector<char16_t> units;
  RegStatus status = registry.QueryValue(key, name, &type, nullptr, &size);
  if (status == RegStatus::kMoreData) {
    if (size > 2 * (kMaxTextUnits + 1)) return false;
    units.resize((size + 1) / 2);
    status = registry.QueryValue(key, name, &type, units.data(), &size);
  }
  if (status != RegStatus::kOk || (type != kRegSz && type != kRegExpandSz)) return false;
  std::u16string_view view(units.data(), size / 2);
  view = view.substr(0, std::min(view.find(u'\0'), view.size()));
  *text = Utf16ToUtf8(view);
  return true;
}

}  // namespace platform
