// Wine's registry files: the text in which Wine's server keeps a prefix's
// registry (user.reg holds HKEY_CURRENT_USER). Only read: the server owns
// these files and rewrites them from its memory, so anything we wrote there
// would be lost, or would overwrite what the running programs stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace platform {

struct WineRegistryValue {
  std::string name;  // empty for the key's default value ("@")
  std::uint32_t type = kRegNone;
  std::vector<std::uint8_t> data;  // texts as UTF-16LE with their terminator, as the registry holds them
};

struct WineRegistryKey {
  std::string path;  // below the file's root, "\" between the names, UTF-8
  std::vector<WineRegistryValue> values;
  // Lines of this key that Wine's server would skip as well, each "line N:
  // why"; kept so that a missing value can be explained.
  std::vector<std::string> unreadLines;
};

// Parses a registry file as Wine's server loads it: the first line
// "WINE REGISTRY Version 2", then keys "[Software\\Name] <time>" with option
// lines (#time=, #class=, #link, #arch=), values "Name"="text",
// str(N):"text", dword:, hex: and hex(N): with their continuation lines, and
// comments. A line that Wine would skip is skipped here too (and noted in its
// key); a file that is not UTF-8 text, not in this format or cut short fails
// as a whole, with the reason in *error. Key and value names compare without
// regard to letter case; a key or value given twice is merged as Wine merges
// it.
bool ParseWineRegistry(std::string_view bytes, std::vector<WineRegistryKey>* keys, std::string* error);

// Writes keys as Wine's server writes its files (for demo prefixes and the
// tests); ParseWineRegistry reads it back to the same keys.
std::string FormatWineRegistry(const std::vector<WineRegistryKey>& keys);

// The key of that path, compared without regard to letter case; null when
// the file lists none.
const WineRegistryKey* FindWineKey(const std::vector<WineRegistryKey>& keys, std::string_view path);

// A read-only view of one Wine registry file through the registry interface.
// The file is read again whenever it has changed (Wine's server replaces it
// when it saves). Creating a key only opens an existing one; setting a value
// always fails. A file that cannot be read or understood holds no key, and
// StoreError() says why, naming the file.
class WineRegistry final : public IRegistry {
 public:
  explicit WineRegistry(std::string path);

  bool CreateKey(std::string_view key) override;
  bool OpenKey(std::string_view key) override;
  RegStatus QueryValue(std::string_view key, std::string_view name, std::uint32_t* type, void* data,
                       std::uint32_t* size) override;
  bool SetValue(std::string_view key, std::string_view name, std::uint32_t type, const void* data,
                std::uint32_t size) override;
  std::string StoreError() const override { return error_; }

  const std::string& Path() const { return path_; }
  // The key as the file lists it (for explaining a missing value); null when
  // it is not listed or the file cannot be read.
  const WineRegistryKey* FindKey(std::string_view key);

 private:
  bool Load();

  std::string path_;
  std::string error_;
  std::vector<WineRegistryKey> keys_;
  // The bytes last parsed: an unchanged file is not parsed again for every
  // call.
  std::string bytes_;
  bool loaded_ = false;
};

}  // namespace platform
