/*
 * Reads and writes keys and values under HKEY_CURRENT_USER. Each method opens its key anew through
 * a Key holder that closes the handle when it leaves scope, so no handle outlives a call. Key
 * paths may use '/' or '\', and an empty key name is refused by every method.
 */
#include "platform/windows/Win32.h"

#include "platform/windows/Backend.h"

namespace platform {
namespace {

// A key of HKEY_CURRENT_USER, open for the life of the object.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (handle_) ::RegCloseKey(handle_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Out lends the handle's address to an open or create call, and the Key then owns whatever
  // handle that call stores.
  HKEY* Out() { return &handle_; }
  HKEY Get() const { return handle_; }

 private:
  HKEY handle_ = nullptr;
};

// The registry takes "\" between key names only.
std::wstring KeyPath(std::string_view key) {
  std::wstring path = ToWide(key);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

}  // namespace

bool Win32Registry::CreateKey(std::string_view key) {
  if (key.empty()) return false;
  // Only the result matters: the created or opened key is closed again when k leaves scope.
  Key k;
  return ::RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, k.Out(), nullptr) == ERROR_SUCCESS;
}

// Tells whether the key can be opened for reading; nothing stays open afterwards.
bool Win32Registry::OpenKey(std::string_view key) {
  if (key.empty()) return false;
  Key k;
  return ::RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(key).c_str(), 0, KEY_READ, k.Out()) == ERROR_SUCCESS;
}

RegStatus Win32Registry::QueryValue(std::string_view key, std::string_view name, std::uint32_t* type, void* data,
                                    std::uint32_t* size) {
  // An empty key reads as absent, while a missing size pointer is a plain failure.
  if (key.empty() || !size) return key.empty() ? RegStatus::kNotFound : RegStatus::kFailed;
  Key k;
  LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(key).c_str(), 0, KEY_READ, k.Out());
  if (status == ERROR_FILE_NOT_FOUND) return RegStatus::kNotFound;
  if (status != ERROR_SUCCESS) return RegStatus::kFailed;
  const std::wstring valueName = ToWide(name);
  DWORD valueType = REG_NONE;
  // *size is the buffer's capacity on entry and the value's length on return, for both kOk and
  // kMoreData.
  DWORD length = *size;
  // A null buffer asks for the length only, and the registry reports that
  // as success.
  status = ::RegQueryValueExW(k.Get(), valueName.c_str(), nullptr, &valueType, static_cast<BYTE*>(data), &length);
  if (status == ERROR_FILE_NOT_FOUND) return RegStatus::kNotFound;
  // Example: a 10-byte value with *size 4 gives kMoreData and sets *size to 10, whether the
  // registry reported ERROR_MORE_DATA or, with no buffer, success.
  if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && length > *size)) {
    *size = length;
    return RegStatus::kMoreData;
  }
  if (status == ERROR_SUCCESS && length > 0 && !data) return RegStatus::kFailed;
  if (status != ERROR_SUCCESS) return RegStatus::kFailed;
  *size = length;
  if (type) *type = valueType;
  return RegStatus::kOk;
}

bool Win32Registry::SetValue(std::string_view key, std::string_view name, std::uint32_t type, const void* data,
                             std::uint32_t size) {
  // A size without data is refused; size 0 writes an empty value.
  if (key.empty() || (size && !data)) return false;
  Key k;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(key).c_str(), 0, KEY_SET_VALUE, k.Out()) != ERROR_SUCCESS)
    return false;
  return ::RegSetValueExW(k.Get(), ToWide(name).c_str(), 0, type, static_cast<const BYTE*>(data), size) ==
         ERROR_SUCCESS;
}

bool Win32Registry::DeleteTree(std::string_view key) {
  if (key.empty()) return false;
  const LSTATUS status = ::RegDeleteTreeW(HKEY_CURRENT_USER, KeyPath(key).c_str());
  // A key that is already gone counts as deleted, but the open below still checks whether it
  // remains.
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) {
    Key k;
    const LSTATUS open = ::RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(key).c_str(), 0, KEY_READ, k.Out());
    if (open == ERROR_FILE_NOT_FOUND) return true;
    if (open != ERROR_SUCCESS) return false;
    // RegDeleteTree empties a key; the key itself goes with RegDeleteKey.
    return ::RegDeleteKeyW(HKEY_CURRENT_USER, KeyPath(key).c_str()) == ERROR_SUCCESS;
  }
  return false;
}

}  // namespace platform
