/*
 * Keeps a per-user registry as a text file in the registry editor's export format.
 * ParseRegistryExport decodes the bytes and runs ExportParser to fill a list of keys with their
 * values. FormatRegistryExport writes them back, sorted. FileRegistry reads the whole file for
 * every query. Every change goes through Modify, which takes a lock file, reloads the store,
 * applies the change and replaces the file with a complete new one. Stored key paths start with
 * HKEY_CURRENT_USER, and key and value names are compared without regard to case.
 */
#include "platform/Registry.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/File.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "res/Format.h"
#include "res/strings.h"

namespace platform {
namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kHive = "HKEY_CURRENT_USER";
// A registry store is a small settings file; anything larger is not ours.
constexpr std::size_t kMaxStoreBytes = 16u << 20;

// Also drops a trailing carriage return, so CRLF lines read like LF lines.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Accepts either case; -1 for anything that is not a hex digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Splits a key path into its names; false for an empty name or one that the
// export format cannot carry.
bool SplitKey(std::string_view path, std::vector<std::string>* names) {
  names->clear();
  if (path.empty()) return false;
  std::size_t i = 0;
  // The loop also runs at i == size, so a trailing or doubled backslash yields an empty name and
  // fails. For example, "a\b" gives {"a", "b"}.
  while (i <= path.size()) {
    const std::size_t end = std::min(path.find('\\', i), path.size());
    const std::string_view name = path.substr(i, end - i);
    if (name.empty()) return false;
    for (char c : name)
      if (static_cast<unsigned char>(c) < 0x20) return false;
    names->emplace_back(name);
    i = end + 1;
  }
  return !names->empty() && names->back().back() != ']';
}

// Joins the first count names. With {hive, "a", "b"}, a count of 2 gives the hive path followed by
// "\a".
std::string JoinKey(const std::vector<std::string>& names, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += '\\';
    out += names[i];
  }
  return out;
}

// key equals prefix, or lies below it.
bool IsAtOrBelow(std::string_view key, std::string_view prefix) {
  if (key.size() < prefix.size() || !EqualsNoCase(key.substr(0, prefix.size()), prefix))
    return false;
  return key.size() == prefix.size() || key[prefix.size()] == '\\';
}

// Reads a quoted text starting at s[0] == '"', handling \\ and \" (other
// backslashes are kept as they are, as hand-written files carry Windows
// paths unescaped). *rest receives what follows the closing quote.
bool ParseQuoted(std::string_view s, std::string* out, std::string_view* rest) {
  out->clear();
  for (std::size_t i = 1; i < s.size(); ++i) {
    // For example, the text "a\"b\\c" reads as a"b\c, while "C:\dir" keeps its single backslash. A
    // text with no closing quote fails.
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      *out += s[++i];
    } else if (s[i] == '"') {
      *rest = s.substr(i + 1);
      return true;
    } else {
      *out += s[i];
    }
  }
  return false;
}

// Escapes only backslash and quote, which ParseQuoted undoes exactly.
std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

// A REG_SZ that the quoted form carries exactly: UTF-16LE ending in its one
// terminator, no control character, no unpaired surrogate. Sets *text.
bool StringForm(const std::vector<std::uint8_t>& data, std::string* text) {
  // Needs an even count of at least two bytes; anything else is written in the hex form.
  if (data.size() < 2 || data.size() % 2) return false;
  std::u16string units;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2)
    units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  // The last unit must be 0. Any earlier zero fails the control-character test below, so there is
  // only the one terminator.
  if (units.back() != 0) return false;
  units.pop_back();
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u < 0x20) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    }
  }
  *text = Utf16ToUtf8(units);
  return true;
}

// UTF-16LE plus two zero bytes, so "A" becomes 41 00 00 00.
std::vector<std::uint8_t> StringData(std::string_view utf8) {
  std::vector<std::uint8_t> data;
  for (char16_t u : Utf8ToUtf16(utf8)) {
    data.push_back(static_cast<std::uint8_t>(u & 0xFF));
    data.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

// The bytes of the file as UTF-8: a UTF-16LE file (byte-order mark FF FE, as
// the registry editor exports) is converted, a UTF-8 byte-order mark dropped.
bool DecodeText(std::string_view bytes, std::string* text, std::string* error) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // A UTF-16LE file must have an even length.
    if (bytes.size() % 2) {
      *error = res::LoadString(res::IDS_REG_ODD_UTF16);
      return false;
    }
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Starts at 2 to skip the byte-order mark.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    *text = Utf16ToUtf8(units);
    return true;
  }
  // A big-endian byte-order mark is refused with a message of its own.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    *error = res::LoadString(res::IDS_REG_BIG_ENDIAN);
    return false;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  *text = std::string(bytes);
  return true;
}

// Returns the first case-insensitive match. The pointer is valid only until the vector grows or is
// erased from.
RegistryKey* FindKey(std::vector<RegistryKey>& keys, std::string_view path) {
  for (RegistryKey& k : keys)
    if (EqualsNoCase(k.path, path)) return &k;
  return nullptr;
}

RegistryValue* FindValue(RegistryKey& key, std::string_view name) {
  for (RegistryValue& v : key.values)
    if (EqualsNoCase(v.name, name)) return &v;
  return nullptr;
}

// A key exists when it is listed itself or when any listed key lies below it, so parents need no
// line of their own.
bool KeyExists(const std::vector<RegistryKey>& keys, std::string_view path) {
  return std::any_of(keys.begin(), keys.end(),
                     [&](const RegistryKey& k) { return IsAtOrBelow(k.path, path); });
}

// Puts the hive in front of a caller's key path, the form in which keys are stored.
std::string FullPath(std::string_view key) { return std::string(kHive) + "\\" + std::string(key); }

// Orders keys as the registry editor lists them: by their names, level by
// level, each parent before its children.
bool KeyLess(const RegistryKey& a, const RegistryKey& b) {
  std::string_view x = a.path, y = b.path;
  for (;;) {
    const std::size_t ex = std::min(x.find('\\'), x.size());
    const std::size_t ey = std::min(y.find('\\'), y.size());
    const std::string_view nx = x.substr(0, ex), ny = y.substr(0, ey);
    // Names compare without case, so "A\z" comes before "b".
    if (!EqualsNoCase(nx, ny)) return LessNoCase(nx, ny);
    // When the names match and one path ends there, the shorter path comes first: "a" before
    // "a\b". Two equal paths give false.
    if (ex == x.size() || ey == y.size()) return ex == x.size() && ey != y.size();
    x.remove_prefix(ex + 1);
    y.remove_prefix(ey + 1);
  }
}

// Splits the text at its line feeds; a carriage return before one is left
// to Trim.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  // The loop also runs at i == size, so text ending in a line feed yields a final empty line, and
  // empty text yields one empty line.
  for (std::size_t i = 0; i <= text.size();) {
    const std::size_t end = std::min(text.find('\n', i), text.size());
    lines.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return lines;
}

// Empty digits give 0 and true. ParseDword and ParseHex ensure there are 1 to 8 digits before
// calling it.
bool ParseHexNumber(std::string_view digits, std::uint32_t* value) {
  std::uint32_t v = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  *value = v;
  return true;
}

// The registry export read line by line: the header, then key lines that
// open (or remove) a key and value lines that set (or delete) a value of the
// key last opened. Every failure names its line.
class ExportParser {
 public:
  // lines_ are views into text, which must outlive the parser.
  ExportParser(std::string_view text, std::vector<RegistryKey>* keys, std::string* error)
      : text_(text), lines_(SplitLines(text)), keys_(keys), error_(error) {}

  bool Parse() {
    for (n_ = 0; n_ < lines_.size(); ++n_) {
      const std::string_view line = Trim(lines_[n_]);
      // Reset for each line, so Fail can put the 1-based line number in front of its message.
      where_ = res::FormatString(res::IDS_PARSE_LINE, {n_ + 1, ""});
      // Blank lines and lines starting with ';' are skipped, even before the header.
      if (line.empty() || line[0] == ';') continue;
      bool ok = true;
      if (!sawHeader_)
        ok = ParseHeader(line);
      else if (line[0] == '[')
        ok = ParseKeyLine(line);
      else
        ok = ParseValueLine(line);
      if (!ok) return false;
    }
    // This is reached only when every line was blank or a comment. A file of nothing but comments
    // is refused, while an empty file gives no keys.
    if (!sawHeader_ && !Trim(text_).empty()) return Fail(res::LoadString(res::IDS_REG_NOT_EXPORT), false);
    return true;
  }

 private:
  bool Fail(const std::string& why, bool withLine = true) {
    *error_ = withLine ? where_ + why : why;
    return false;
  }

  bool ParseHeader(std::string_view line) {
    // After trimming, the header must match one of the two forms exactly, case included.
    if (line != kHeader5 && line != kHeader4)
      return Fail(res::FormatString(res::IDS_REG_NO_HEADER, {kHeader5}));
    sawHeader_ = true;
    return true;
  }

  // "[path]" opens the key, creating it; "[-path]" removes it with every
  // key below it.
  bool ParseKeyLine(std::string_view line) {
    if (line.back() != ']') return Fail(res::LoadString(res::IDS_REG_KEY_UNTERMINATED));
    std::string_view path = line.substr(1, line.size() - 2);
    const bool remove = !path.empty() && path[0] == '-';
    if (remove) path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    std::vector<std::string> names;
    if (!SplitKey(path, &names)) return Fail(res::LoadString(res::IDS_REG_BAD_KEY));
    if (remove) {
      // Every listed key at or below the path goes. current_ is set to null because erasing moves
      // keys, and value lines fail until the next key line.
      std::erase_if(*keys_, [&](const RegistryKey& k) { return IsAtOrBelow(k.path, path); });
      current_ = nullptr;
      return true;
    }
    current_ = FindKey(*keys_, path);
    if (!current_) {
      // Only the named key is added; its parents exist through KeyExists.
      keys_->push_back(RegistryKey{std::string(path), {}});
      current_ = &keys_->back();
    }
    return true;
  }

  // @=... or "name"=...: "-" deletes the value, anything else sets it.
  bool ParseValueLine(std::string_view line) {
    // A value line before any key, or after a removal, fails.
    if (!current_) return Fail(res::LoadString(res::IDS_REG_VALUE_OUTSIDE_KEY));
    RegistryValue value;
    std::string_view rest;
    if (line[0] == '@') {
      // '@' is the default value, whose name is empty.
      rest = line.substr(1);
    } else if (line[0] == '"') {
      if (!ParseQuoted(line, &value.name, &rest)) return Fail(res::LoadString(res::IDS_REG_NAME_UNTERMINATED));
    } else {
      return Fail(res::LoadString(res::IDS_REG_UNKNOWN_LINE));
    }
    rest = Trim(rest);
    if (rest.empty() || rest[0] != '=') return Fail(res::LoadString(res::IDS_REG_NO_EQUALS));
    rest = Trim(rest.substr(1));
    // Removes the value whatever case its name was written in, and does nothing when there is
    // none.
    if (rest == "-") {
      std::erase_if(current_->values, [&](const RegistryValue& v) { return EqualsNoCase(v.name, value.name); });
      return true;
    }
    if (!ParseData(rest, &value)) return false;
    // A value that is already there is replaced in place, keeping its position, with the name as
    // written on this line.
    if (RegistryValue* old = FindValue(*current_, value.name)) {
      *old = std::move(value);
    } else {
      current_->values.push_back(std::move(value));
    }
    return true;
  }

  // The value's type and data: a quoted text, dword:, hex: or hex(type):.
  bool ParseData(std::string_view rest, RegistryValue* value) {
    if (!rest.empty() && rest[0] == '"') return ParseText(rest, value);
    // The length tests ensure at least one character follows "dword:" or "hex".
    if (rest.size() > 6 && EqualsNoCase(rest.substr(0, 6), "dword:")) return ParseDword(rest.substr(6), value);
    if (rest.size() >= 4 && EqualsNoCase(rest.substr(0, 3), "hex")) return ParseHex(rest.substr(3), value);
    return Fail(res::LoadString(res::IDS_REG_UNKNOWN_VALUE));
  }

  bool ParseText(std::string_view rest, RegistryValue* value) {
    std::string s;
    std::string_view after;
    // Only blanks may follow the closing quote.
    if (!ParseQuoted(rest, &s, &after) || !Trim(after).empty()) return Fail(res::LoadString(res::IDS_REG_BAD_TEXT));
    value->type = kRegSz;
    value->data = StringData(s);
    return true;
  }

  bool ParseDword(std::string_view digits, RegistryValue* value) {
    std::uint32_t v = 0;
    // At most 8 digits, stored little-endian, so "dword:0000002a" gives 2a 00 00 00.
    if (digits.size() > 8 || !ParseHexNumber(digits, &v)) return Fail(res::LoadString(res::IDS_REG_BAD_DWORD));
    value->type = kRegDword;
    value->data = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    return true;
  }

  // body follows "hex": an optional "(type)", then ':' and the byte list,
  // which a trailing backslash continues on the next line.
  bool ParseHex(std::string_view body, RegistryValue* value) {
    value->type = kRegBinary;
    if (!body.empty() && body[0] == '(') {
      const std::size_t close = body.find(')');
      // close < 2 refuses "()" and close > 9 refuses more than 8 digits. For example, "hex(7):"
      // gives type 7.
      if (close == std::string_view::npos || close < 2 || close > 9 ||
          !ParseHexNumber(body.substr(1, close - 1), &value->type))
        return Fail(res::LoadString(res::IDS_REG_BAD_TYPE));
      body.remove_prefix(close + 1);
    }
    if (body.empty() || body[0] != ':') return Fail(res::LoadString(res::IDS_REG_BAD_HEX));
    std::string list(Trim(body.substr(1)));
    // Each trailing backslash pulls in the next line, trimmed, and advances n_, so Parse skips
    // that line. where_ still names the value's first line.
    while (!list.empty() && list.back() == '\\') {
      list.pop_back();
      if (++n_ >= lines_.size()) return Fail(res::LoadString(res::IDS_REG_HEX_PAST_END));
      list += Trim(lines_[n_]);
    }
    return ParseHexBytes(list, &value->data);
  }

  // An empty list gives no bytes, so "hex:" is valid. An empty item, as in "1,,2", fails.
  bool ParseHexBytes(std::string_view items, std::vector<std::uint8_t>* data) {
    while (!items.empty()) {
      const std::size_t comma = std::min(items.find(','), items.size());
      const std::string_view item = Trim(items.substr(0, comma));
      std::uint32_t b = 0;
      if (item.empty() || item.size() > 2 || !ParseHexNumber(item, &b)) return Fail(res::LoadString(res::IDS_REG_BAD_HEX_BYTE));
      data->push_back(static_cast<std::uint8_t>(b));
      // A trailing comma leaves nothing and ends the list.
      items.remove_prefix(comma == items.size() ? comma : comma + 1);
    }
    return true;
  }

  std::string_view text_;
  std::vector<std::string_view> lines_;
  std::vector<RegistryKey>* keys_;
  std::string* error_;
  // The index of the line being read; ParseHex advances it too.
  std::size_t n_ = 0;
  std::string where_;
  bool sawHeader_ = false;
  // Points into *keys_. It is reassigned right after each push_back that might move the keys.
  RegistryKey* current_ = nullptr;
};

}  // namespace

// On failure, keys may still hold what was read before the bad line.
bool ParseRegistryExport(std::string_view bytes, std::vector<RegistryKey>* keys,
                         std::string* error) {
  keys->clear();
  std::string text;
  if (!DecodeText(bytes, &text, error)) return false;
  ExportParser parser(text, keys, error);
  return parser.Parse();
}

std::string FormatRegistryExport(const std::vector<RegistryKey>& keys) {
  // stable_sort on a copy leaves the caller's keys as they are. Values keep their stored order.
  std::vector<RegistryKey> sorted = keys;
  std::stable_sort(sorted.begin(), sorted.end(), KeyLess);
  std::string out = std::string(kHeader5) + "\n";
  for (const RegistryKey& key : sorted) {
    out += "\n[" + key.path + "]\n";
    for (const RegistryValue& v : key.values) {
      std::string line = v.name.empty() ? "@" : Quote(v.name);
      line += '=';
      std::string text;
      // A string that StringForm cannot carry, and a dword that is not 4 bytes, fall through to
      // the hex form.
      if (v.type == kRegSz && StringForm(v.data, &text)) {
        line += Quote(text);
      } else if (v.type == kRegDword && v.data.size() == 4) {
        char buf[16];
        // The four bytes are read little-endian, so 2a 00 00 00 prints as dword:0000002a.
        std::snprintf(buf, sizeof buf, "dword:%08x",
                      static_cast<unsigned>(v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                                            (static_cast<std::uint32_t>(v.data[3]) << 24)));
        line += buf;
      } else {
        char buf[24];
        if (v.type == kRegBinary) {
          line += "hex:";
        } else {
          std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
          line += buf;
        }
        // Wrapped as the registry editor wraps, near 80 columns.
        for (std::size_t i = 0; i < v.data.size(); ++i) {
          std::snprintf(buf, sizeof buf, "%02x", v.data[i]);
          line += buf;
          if (i + 1 < v.data.size()) {
            line += ',';
            // Breaks only after a comma, with a backslash. The next line is indented by two
            // spaces, which ParseHex trims when it rejoins the lines.
            if (line.size() > 75) {
              out += line + "\\\n";
              line = "  ";
            }
          }
        }
      }
      out += line + "\n";
    }
  }
  return out;
}

struct FileRegistry::Store {
  std::vector<RegistryKey> keys;
};

FileRegistry::FileRegistry(std::string path) : path_(std::move(path)) {}
FileRegistry::~FileRegistry() = default;

// A missing file is an empty store. The read stops once the bytes would pass 16 MiB. Every failure
// sets error_ with the path in front.
bool FileRegistry::Load(Store& store) {
  store.keys.clear();
  std::FILE* in = std::fopen(path_.c_str(), "rb");
  if (!in) {
    if (errno == ENOENT) return true;  // no store yet: an empty registry
    error_ = path_ + ": " + std::strerror(errno);
    return false;
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const std::size_t got = std::fread(buf, 1, sizeof buf, in);
    if (got == 0) {
      if (std::ferror(in)) {
        error_ = path_ + ": " + std::strerror(errno);
        std::fclose(in);
        return false;
      }
      break;
    }
    if (bytes.size() + got > kMaxStoreBytes) {
      error_ = path_ + ": " + res::FormatString(res::IDS_REG_TOO_LARGE);
      std::fclose(in);
      return false;
    }
    bytes.append(buf, got);
  }
  std::fclose(in);
  std::string why;
  if (!ParseRegistryExport(bytes, &store.keys, &why)) {
    error_ = path_ + ": " + why;
    return false;
  }
  return true;
}

template <typename Fn>
bool FileRegistry::Modify(Fn&& change) {
  // The system's own files, whatever a test has put in their place: the
  // store is a file of this system.
  IFiles& files = *SystemServices().files;
  // The folder of the store, created when missing.
  const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  std::error_code ec;
  // Errors are ignored here; a folder that is still missing makes the lock file fail to open.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  // One lock file beside the store serialises every change of every
  // process: each change re-reads the store under the lock, so none is lost.
  // The lock is the file opened shared with nobody; a change waits its turn.
  const std::string lockPath = path_ + ".lock";
  std::unique_ptr<File> lock;
  // Tries 3000 times, 10 ms apart, so a change waits about 30 seconds before giving up. The lock
  // file stays on disk afterwards.
  for (int attempt = 0; attempt < 3000 && !lock; ++attempt) {
    lock = files.Open(lockPath, kModeReadWrite | kModeCreate | kShareExclusive);
    if (!lock) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!lock) {
    error_ = lockPath + ": " + res::FormatString(res::IDS_REG_NOT_LOCKED);
    return false;
  }
  Store store;
  bool ok = Load(store);
  bool changed = false;
  if (ok) ok = change(store, changed);
  if (ok && changed) {
    const std::string text = FormatRegistryExport(store.keys);
    std::string temp;
    std::unique_ptr<File> out = files.CreateBeside(path_, &temp);
    // The new text goes to a file beside the store and replaces it in one step, so a failure
    // leaves the old store whole.
    ok = out && out->Write(text.data(), text.size()) && out->Flush();
    out.reset();
    if (ok) ok = files.ReplaceFile(temp, path_);
    if (!ok) {
      // errno is the one left by the call that failed.
      error_ = path_ + ": " + res::FormatString(res::IDS_REG_NOT_WRITTEN, {std::strerror(errno)});
      if (!temp.empty()) files.DeleteFile(temp);
    }
  }
  lock.reset();  // drops the lock
  return ok;
}

// A first read without the lock returns early when the key already exists, so nothing is written.
// Otherwise every missing level is added. Starting at level 2 skips the hive alone, so "a\b" adds
// the hive's a and a\b.
bool FileRegistry::CreateKey(std::string_view key) {
  std::vector<std::string> names;
  if (!SplitKey(key, &names)) {
    error_ = res::LoadString(res::IDS_REG_BAD_KEY);
    return false;
  }
  names.insert(names.begin(), std::string(kHive));
  {
    Store store;
    if (!Load(store)) return false;
    if (KeyExists(store.keys, JoinKey(names, names.size()))) {
      error_.clear();
      return true;
    }
  }
  const bool ok = Modify([&](Store& store, bool& changed) {
    for (std::size_t level = 2; level <= names.size(); ++level) {
      const std::string path = JoinKey(names, level);
      if (!FindKey(store.keys, path)) {
        store.keys.push_back(RegistryKey{path, {}});
        changed = true;
      }
    }
    return true;
  });
  if (ok) error_.clear();
  return ok;
}

// Never creates a key. A malformed key returns false and leaves error_ as it was.
bool FileRegistry::OpenKey(std::string_view key) {
  std::vector<std::string> names;
  if (!SplitKey(key, &names)) return false;
  Store store;
  if (!Load(store)) return false;
  error_.clear();
  return KeyExists(store.keys, FullPath(key));
}

// size is in and out. When the buffer is too small, it receives the needed length along with
// kMoreData: 4 bytes of data with *size 2 sets *size to 4. type is set only on success.
RegStatus FileRegistry::QueryValue(std::string_view key, std::string_view name,
                                   std::uint32_t* type, void* data, std::uint32_t* size) {
  std::vector<std::string> names;
  if (!SplitKey(key, &names)) return RegStatus::kNotFound;
  Store store;
  if (!Load(store)) return RegStatus::kFailed;
  error_.clear();
  const std::string path = FullPath(key);
  if (!KeyExists(store.keys, path)) return RegStatus::kNotFound;
  // A key that exists only as the parent of a listed key has no values, so the lookup gives
  // kNotFound.
  RegistryKey* k = FindKey(store.keys, path);
  RegistryValue* v = k ? FindValue(*k, name) : nullptr;
  if (!v) return RegStatus::kNotFound;
  if (v->data.size() > 0xFFFFFFFFu) return RegStatus::kFailed;
  const auto length = static_cast<std::uint32_t>(v->data.size());
  if (!size || (length > 0 && !data)) return RegStatus::kFailed;
  if (length > *size) {
    *size = length;
    return RegStatus::kMoreData;
  }
  if (length) std::memcpy(data, v->data.data(), length);
  *size = length;
  if (type) *type = v->type;
  return RegStatus::kOk;
}

// Names with line breaks are refused, because the export is read line by line. The key must
// already exist; a missing key sets its own message.
bool FileRegistry::SetValue(std::string_view key, std::string_view name, std::uint32_t type,
                            const void* data, std::uint32_t size) {
  std::vector<std::string> names;
  if (!SplitKey(key, &names) || name.find_first_of("\r\n") != std::string_view::npos ||
      (size && !data)) {
    error_ = res::LoadString(res::IDS_REG_BAD_NAME);
    return false;
  }
  const std::string path = FullPath(key);
  bool missing = false;
  const bool ok = Modify([&](Store& store, bool& changed) {
    if (!KeyExists(store.keys, path)) {
      missing = true;
      return false;
    }
    RegistryKey* k = FindKey(store.keys, path);
    if (!k) {  // exists only as the parent of a listed key
      store.keys.push_back(RegistryKey{path, {}});
      k = &store.keys.back();
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    RegistryValue value{std::string(name), type, std::vector<std::uint8_t>(bytes, bytes + size)};
    if (RegistryValue* old = FindValue(*k, name)) {
      value.name = old->name;  // keeps the spelling it was created with
      *old = std::move(value);
    } else {
      k->values.push_back(std::move(value));
    }
    changed = true;
    return true;
  });
  if (missing) error_ = res::LoadString(res::IDS_REG_NO_SUCH_KEY);
  else if (ok) error_.clear();
  return ok;
}

// Uses XDG_CONFIG_HOME when it is set and not empty, else HOME followed by "/.config"; with HOME
// unset as well, the base is "/.config".
std::string DefaultRegistryPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && *config) {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
  }
  return base + "/ZEVA/registry.reg";
}

}  // namespace platform
