#include "platform/WineRegistry.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/Text.h"
#include "res/Format.h"
#include "res/strings.h"

namespace platform {
namespace {

constexpr std::string_view kSignature = "WINE REGISTRY Version 2";
// Wine's files hold a few megabytes even in a prefix full of programs.
constexpr std::size_t kMaxFileBytes = 64u << 20;

// How a value's data is written after "=", in the order Wine's server tries
// them. kTypeFromText: the type is the hex number of "hex(N):".
constexpr std::uint32_t kTypeFromText = 0xFFFFFFFFu;
enum class Syntax { kText, kDword, kHex };
struct DataForm {
  std::string_view tag;
  std::uint32_t type;
  Syntax syntax;
};
constexpr std::array<DataForm, 7> kDataForms = {{
    {"\"", kRegSz, Syntax::kText},
    {"str:\"", kRegSz, Syntax::kText},
    {"str(2):\"", kRegExpandSz, Syntax::kText},
    {"str(7):\"", kRegMultiSz, Syntax::kText},
    {"hex:", kRegBinary, Syntax::kHex},
    {"dword:", kRegDword, Syntax::kDword},
    {"hex(", kTypeFromText, Syntax::kHex},
}};
static_assert(kDataForms[0].tag == "\"" && kDataForms[6].type == kTypeFromText,
              "a plain quote is tried first and hex(N): last, as Wine does");

// The escapes that Wine writes as a letter, by the character they stand for.
struct LetterEscape {
  char letter;
  char16_t unit;
};
constexpr std::array<LetterEscape, 8> kLetterEscapes = {{
    {'a', 0x07}, {'b', 0x08}, {'t', 0x09}, {'n', 0x0A}, {'v', 0x0B}, {'f', 0x0C}, {'r', 0x0D}, {'e', 0x1B},
}};
static_assert(kLetterEscapes.size() == 8);

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool IsOctal(char c) { return c >= '0' && c <= '7'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string_view SkipSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

// The length of the well-formed UTF-8 sequence at s[i] and its code point;
// 0 when it is not one (overlong forms, surrogates and values past U+10FFFF
// included).
std::size_t Utf8Sequence(std::string_view s, std::size_t i, char32_t* cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  std::size_t n;
  char32_t v, min;
  if (b >= 0xC2 && b <= 0xDF) n = 2, v = b & 0x1F, min = 0x80;
  else if (b >= 0xE0 && b <= 0xEF) n = 3, v = b & 0x0F, min = 0x800;
  else if (b >= 0xF0 && b <= 0xF4) n = 4, v = b & 0x07, min = 0x10000;
  else return 0;
  if (s.size() - i < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    v = (v << 6) | (c & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

void AppendUnits(char32_t cp, std::u16string* out) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
  } else {
    out->push_back(static_cast<char16_t>(cp));
  }
}

// Reads an escaped text as Wine's server does, up to the first unescaped
// endChar: the C letter escapes, \x with up to four hex digits, \ with up to
// three octal digits, and \ before any other character for that character.
// Returns the number of bytes consumed including endChar, or 0 when the line
// ends first. The text is valid UTF-8 (the whole file was checked).
std::size_t ParseEscaped(std::string_view s, char endChar, std::u16string* out) {
  out->clear();
  std::size_t i = 0;
  while (i < s.size() && s[i] != endChar) {
    if (s[i] != '\\') {
      char32_t cp = 0;
      const std::size_t n = Utf8Sequence(s, i, &cp);
      if (n == 0) return 0;  // cannot happen after the file check; stay safe
      AppendUnits(cp, out);
      i += n;
      continue;
    }
    if (++i == s.size()) return 0;
    const char c = s[i];
    const auto letter = std::find_if(kLetterEscapes.begin(), kLetterEscapes.end(),
                                     [c](const LetterEscape& e) { return e.letter == c; });
    if (letter != kLetterEscapes.end()) {
      out->push_back(letter->unit);
      ++i;
    } else if (c == 'x') {
      ++i;
      if (i >= s.size() || HexValue(s[i]) < 0) {
        out->push_back(u'x');
        continue;
      }
      unsigned v = 0;
      for (int k = 0; k < 4 && i < s.size() && HexValue(s[i]) >= 0; ++k, ++i) v = v * 16 + HexValue(s[i]);
      out->push_back(static_cast<char16_t>(v));
    } else if (IsOctal(c)) {
      unsigned v = 0;
      for (int k = 0; k < 3 && i < s.size() && IsOctal(s[i]); ++k, ++i) v = v * 8 + (s[i] - '0');
      out->push_back(static_cast<char16_t>(v));
    } else {
      char32_t cp = 0;
      const std::size_t n = Utf8Sequence(s, i, &cp);
      if (n == 0) return 0;
      AppendUnits(cp, out);
      i += n;
    }
  }
  if (i >= s.size()) return 0;
  return i + 1;
}

// Wine's escaping of a text: units past ASCII as \x, control characters as
// letter or octal escapes, a backslash and the delimiters with a backslash
// before them. A hex or octal escape takes its long form when the next
// character would otherwise be read as one more digit of it.
std::string Escape(std::u16string_view units, std::string_view delimiters) {
  std::string out;
  char buf[16];
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    const bool nextChar = i + 1 < units.size() && units[i + 1] < 0x80;
    const char next = nextChar ? static_cast<char>(units[i + 1]) : '\0';
    if (u > 127) {
      std::snprintf(buf, sizeof buf, nextChar && HexValue(next) >= 0 ? "\\x%04x" : "\\x%x", static_cast<unsigned>(u));
      out += buf;
    } else if (u < 32) {
      const auto letter = std::find_if(kLetterEscapes.begin(), kLetterEscapes.end(),
                                       [u](const LetterEscape& e) { return e.unit == u; });
      if (letter != kLetterEscapes.end()) {
        out += '\\';
        out += letter->letter;
      } else {
        std::snprintf(buf, sizeof buf, nextChar && IsOctal(next) ? "\\%03o" : "\\%o", static_cast<unsigned>(u));
        out += buf;
      }
    } else {
      const char c = static_cast<char>(u);
      if (c == '\\' || delimiters.find(c) != std::string_view::npos) out += '\\';
      out += c;
    }
  }
  return out;
}

std::vector<std::uint8_t> UnitBytes(std::u16string_view units) {
  std::vector<std::uint8_t> data;
  data.reserve(units.size() * 2);
  for (char16_t u : units) {
    data.push_back(static_cast<std::uint8_t>(u & 0xFF));
    data.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return data;
}

std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// The key's names joined by single backslashes; empty names (doubled
// separators) dropped, as Wine's server drops them.
std::string KeyPath(std::u16string_view units) {
  std::string path;
  std::size_t i = 0;
  while (i <= units.size()) {
    const std::size_t end = std::min(units.find(u'\\', i), units.size());
    if (end > i) {
      if (!path.empty()) path += '\\';
      path += Utf16ToUtf8(units.substr(i, end - i));
    }
    i = end + 1;
  }
  return path;
}

// Hex bytes "xx,xx,..." as Wine's server reads them: numbers of up to two
// digits' worth (at most 0xff) separated by commas and spaces. Returns what
// follows the list; false for a number that is too large.
bool ParseHexBytes(std::string_view s, std::vector<std::uint8_t>* data, std::string_view* rest) {
  while (!s.empty() && HexValue(s.front()) >= 0) {
    unsigned v = 0;
    while (!s.empty() && HexValue(s.front()) >= 0) {
      v = v * 16 + static_cast<unsigned>(HexValue(s.front()));
      if (v > 0xFF) return false;
      s.remove_prefix(1);
    }
    data->push_back(static_cast<std::uint8_t>(v));
    s = SkipSpace(s);
    if (!s.empty() && s.front() == ',') s.remove_prefix(1);
    s = SkipSpace(s);
  }
  *rest = s;
  return true;
}

class Parser {
 public:
  Parser(std::vector<WineRegistryKey>* keys) : keys_(keys) {}

  bool Run(std::string_view text, std::string* error);

 private:
  void Key(std::string_view line);
  void Value(std::string_view line, const std::vector<std::string_view>& lines, std::size_t* n);
  void Note(const std::string& why) {
    if (current_ != kNone) (*keys_)[current_].unreadLines.push_back(res::FormatString(res::IDS_PARSE_LINE, {lineNumber_, why}));
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<WineRegistryKey>* keys_;
  std::unordered_map<std::string, std::size_t> byPath_;
  std::size_t current_ = kNone;
  std::size_t lineNumber_ = 0;
};

bool Parser::Run(std::string_view text, std::string* error) {
  if (text.size() > kMaxFileBytes) {
    *error = res::FormatString(res::IDS_WREG_TOO_LARGE, {kMaxFileBytes >> 20});
    return false;
  }
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\0') {
      *error = res::FormatString(res::IDS_WREG_NUL_BYTE, {i});
      return false;
    }
    char32_t cp;
    const std::size_t n = Utf8Sequence(text, i, &cp);
    if (n == 0) {
      *error = res::FormatString(res::IDS_WREG_NOT_UTF8, {i});
      return false;
    }
    i += n;
  }
  std::vector<std::string_view> lines;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = std::min(text.find('\n', i), text.size());
    std::string_view line = text.substr(i, end - i);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    i = end + 1;
  }
  if (lines.empty() || lines[0] != kSignature) {
    *error = res::FormatString(res::IDS_WREG_NOT_WINE, {kSignature});
    return false;
  }
  // Wine's server ends every line it writes; a file whose last line has no
  // end was cut short while being written or copied.
  if (text.back() != '\n') {
    *error = res::FormatString(res::IDS_WREG_CUT_SHORT, {lines.size()});
    return false;
  }
  for (std::size_t n = 1; n < lines.size(); ++n) {
    lineNumber_ = n + 1;
    const std::string_view line = SkipSpace(lines[n]);
    if (line.empty() || line[0] == ';') continue;
    switch (line[0]) {
      case '[':
        Key(line);
        break;
      case '@':
      case '"':
        // A value of a key that could not be read goes with it, as in Wine.
        if (current_ != kNone) Value(line, lines, &n);
        break;
      case '#':
        // Options: the key's #time, #class and #link, the file's #arch. None
        // of them changes what a value reads as.
        break;
      default:
        Note(res::LoadString(res::IDS_WREG_UNKNOWN_LINE));
        break;
    }
  }
  return true;
}

void Parser::Key(std::string_view line) {
  std::u16string units;
  if (ParseEscaped(line.substr(1), ']', &units) == 0) {
    current_ = kNone;
    return;
  }
  std::string path = KeyPath(units);
  const std::string folded = Fold(path);
  if (const auto it = byPath_.find(folded); it != byPath_.end()) {
    current_ = it->second;
    return;
  }
  keys_->push_back(WineRegistryKey{std::move(path), {}, {}});
  current_ = keys_->size() - 1;
  byPath_.emplace(folded, current_);
}

void Parser::Value(std::string_view line, const std::vector<std::string_view>& lines, std::size_t* n) {
  WineRegistryValue value;
  std::string_view rest;
  if (line[0] == '@') {
    rest = line.substr(1);
  } else {
    std::u16string name;
    const std::size_t used = ParseEscaped(line.substr(1), '"', &name);
    if (used == 0) return Note(res::LoadString(res::IDS_WREG_NAME_UNCLOSED));
    value.name = Utf16ToUtf8(name);
    rest = line.substr(1 + used);
  }
  rest = SkipSpace(rest);
  if (rest.empty() || rest[0] != '=') return Note(res::LoadString(res::IDS_WREG_NO_EQUALS));
  rest = SkipSpace(rest.substr(1));
  const auto form = std::find_if(kDataForms.begin(), kDataForms.end(),
                                 [rest](const DataForm& f) { return rest.substr(0, f.tag.size()) == f.tag; });
  if (form == kDataForms.end()) return Note(res::LoadString(res::IDS_WREG_UNKNOWN_KIND));
  rest.remove_prefix(form->tag.size());
  value.type = form->type;
  if (form->syntax == Syntax::kText) {
    std::u16string units;
    if (ParseEscaped(rest, '"', &units) == 0) return Note(res::LoadString(res::IDS_WREG_TEXT_UNCLOSED));
    units.push_back(u'\0');
    value.data = UnitBytes(units);
  } else if (form->syntax == Syntax::kDword) {
    // As strtoul: the leading hex digits, 0 when there are none, the
    // largest number when they overflow.
    rest = SkipSpace(rest);
    std::uint64_t v = 0;
    for (; !rest.empty() && HexValue(rest.front()) >= 0; rest.remove_prefix(1))
      v = v > (UINT64_MAX >> 4) ? UINT64_MAX : (v << 4) | static_cast<std::uint64_t>(HexValue(rest.front()));
    const auto dw = static_cast<std::uint32_t>(v);
    value.data = {static_cast<std::uint8_t>(dw), static_cast<std::uint8_t>(dw >> 8),
                  static_cast<std::uint8_t>(dw >> 16), static_cast<std::uint8_t>(dw >> 24)};
  } else {
    if (value.type == kTypeFromText) {
      std::size_t digits = 0;
      std::uint32_t t = 0;
      while (digits < rest.size() && HexValue(rest[digits]) >= 0) {
        if (digits == 8) return Note(res::LoadString(res::IDS_WREG_TYPE_TOO_LARGE));
        t = (t << 4) | static_cast<std::uint32_t>(HexValue(rest[digits]));
        ++digits;
      }
      if (digits == 0 || rest.substr(digits, 2) != "):") return Note(res::LoadString(res::IDS_WREG_UNKNOWN_KIND));
      value.type = t;
      rest.remove_prefix(digits + 2);
    }
    const std::size_t firstLine = lineNumber_;
    for (;;) {
      if (!ParseHexBytes(SkipSpace(rest), &value.data, &rest)) {
        lineNumber_ = firstLine;
        return Note(res::LoadString(res::IDS_WREG_HEX_TOO_LARGE));
      }
      rest = SkipSpace(rest);
      if (rest.empty()) break;
      if (rest[0] != '\\' || !SkipSpace(rest.substr(1)).empty()) {
        lineNumber_ = firstLine;
        return Note(res::LoadString(res::IDS_WREG_NOT_HEX_LIST));
      }
      // A backslash at the end continues the list on the next line.
      if (*n + 1 >= lines.size()) {
        lineNumber_ = firstLine;
        return Note(res::LoadString(res::IDS_WREG_HEX_PAST_END));
      }
      rest = lines[++*n];
      lineNumber_ = *n + 1;
    }
    lineNumber_ = *n + 1;
  }
  std::vector<WineRegistryValue>& values = (*keys_)[current_].values;
  const auto old = std::find_if(values.begin(), values.end(),
                                [&](const WineRegistryValue& v) { return EqualsNoCase(v.name, value.name); });
  if (old != values.end()) {
    old->type = value.type;
    old->data = std::move(value.data);
  } else {
    values.push_back(std::move(value));
  }
}

// key equals prefix, or lies below it.
bool IsAtOrBelow(std::string_view key, std::string_view prefix) {
  if (prefix.empty()) return true;
  if (key.size() < prefix.size() || !EqualsNoCase(key.substr(0, prefix.size()), prefix)) return false;
  return key.size() == prefix.size() || key[prefix.size()] == '\\';
}

// The path as the file spells its keys: single backslashes, no empty names.
std::string NormalKey(std::string_view key) {
  std::u16string units = Utf8ToUtf16(key);
  return KeyPath(units);
}

}  // namespace

bool ParseWineRegistry(std::string_view bytes, std::vector<WineRegistryKey>* keys, std::string* error) {
  keys->clear();
  Parser parser(keys);
  if (!parser.Run(bytes, error)) {
    keys->clear();
    return false;
  }
  return true;
}

std::string FormatWineRegistry(const std::vector<WineRegistryKey>& keys) {
  std::string out = std::string(kSignature) + "\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n";
  char buf[32];
  for (const WineRegistryKey& key : keys) {
    out += "\n[" + Escape(Utf8ToUtf16(key.path), "[]") + "] 0\n";
    for (const WineRegistryValue& v : key.values) {
      std::string line = v.name.empty() ? "@=" : "\"" + Escape(Utf8ToUtf16(v.name), "\"") + "\"=";
      const std::size_t units = v.data.size() / 2;
      const bool textType = v.type == kRegSz || v.type == kRegExpandSz || v.type == kRegMultiSz;
      if (textType && v.data.size() >= 2 && v.data.size() % 2 == 0 && v.data[v.data.size() - 2] == 0 &&
          v.data.back() == 0) {
        std::u16string text;
        for (std::size_t i = 0; i + 1 < units; ++i)
          text += static_cast<char16_t>(v.data[2 * i] | (v.data[2 * i + 1] << 8));
        if (v.type != kRegSz) {
          std::snprintf(buf, sizeof buf, "str(%x):", static_cast<unsigned>(v.type));
          line += buf;
        }
        out += line + "\"" + Escape(text, "\"") + "\"\n";
        continue;
      }
      if (v.type == kRegDword && v.data.size() == 4) {
        std::snprintf(buf, sizeof buf, "dword:%08x",
                      static_cast<unsigned>(v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                                            (static_cast<std::uint32_t>(v.data[3]) << 24)));
        out += line + buf + "\n";
        continue;
      }
      if (v.type == kRegBinary) {
        line += "hex:";
      } else {
        std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
        line += buf;
      }
      // Wrapped where Wine's server wraps, after 76 columns.
      std::size_t column = line.size();
      for (std::size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", v.data[i]);
        line += buf;
        column += 2;
        if (i + 1 < v.data.size()) {
          line += ',';
          if (++column > 76) {
            line += "\\\n  ";
            column = 2;
          }
        }
      }
      out += line + "\n";
    }
  }
  return out;
}

const WineRegistryKey* FindWineKey(const std::vector<WineRegistryKey>& keys, std::string_view path) {
  const std::string wanted = NormalKey(path);
  for (const WineRegistryKey& k : keys)
    if (EqualsNoCase(k.path, wanted)) return &k;
  return nullptr;
}

WineRegistry::WineRegistry(std::string path) : path_(std::move(path)) {}

bool WineRegistry::Load() {
  // The standard library's file reading: a prefix is read on every system,
  // whatever its own file calls are.
  std::FILE* in = std::fopen(path_.c_str(), "rb");
  if (!in) {
    error_ = path_ + ": " + std::strerror(errno);
    keys_.clear();
    bytes_.clear();
    loaded_ = false;
    return false;
  }
  std::string bytes;
  char buf[65536];
  bool ok = true;
  for (;;) {
    const std::size_t got = std::fread(buf, 1, sizeof buf, in);
    if (got == 0) {
      if (std::ferror(in)) {
        error_ = path_ + ": " + std::strerror(errno);
        ok = false;
      }
      break;
    }
    if (bytes.size() + got > kMaxFileBytes) {
      error_ = path_ + ": " + res::FormatString(res::IDS_WREG_TOO_LARGE, {kMaxFileBytes >> 20});
      ok = false;
      break;
    }
    bytes.append(buf, got);
  }
  std::fclose(in);
  if (!ok) {
    keys_.clear();
    bytes_.clear();
    loaded_ = false;
    return false;
  }
  // Reading is cheap, parsing a large file is not: an unchanged file keeps
  // what was parsed from it.
  if (loaded_ && bytes == bytes_) return error_.empty();
  bytes_ = std::move(bytes);
  loaded_ = true;
  std::string why;
  if (!ParseWineRegistry(bytes_, &keys_, &why)) {
    error_ = path_ + ": " + why;
    return false;
  }
  error_.clear();
  return true;
}

const WineRegistryKey* WineRegistry::FindKey(std::string_view key) {
  if (!Load()) return nullptr;
  return FindWineKey(keys_, key);
}

bool WineRegistry::OpenKey(std::string_view key) {
  if (key.empty() || !Load()) return false;
  const std::string wanted = NormalKey(key);
  return std::any_of(keys_.begin(), keys_.end(),
                     [&](const WineRegistryKey& k) { return IsAtOrBelow(k.path, wanted); });
}

bool WineRegistry::CreateKey(std::string_view key) { return OpenKey(key); }

RegStatus WineRegistry::QueryValue(std::string_view key, std::string_view name, std::uint32_t* type, void* data,
                                   std::uint32_t* size) {
  if (key.empty()) return RegStatus::kNotFound;
  if (!Load()) return RegStatus::kFailed;
  const WineRegistryKey* k = FindWineKey(keys_, key);
  if (!k) return RegStatus::kNotFound;
  const auto v = std::find_if(k->values.begin(), k->values.end(),
                              [&](const WineRegistryValue& x) { return EqualsNoCase(x.name, name); });
  if (v == k->values.end()) return RegStatus::kNotFound;
  if (v->data.size() > 0xFFFFFFFFu || !size) return RegStatus::kFailed;
  const auto length = static_cast<std::uint32_t>(v->data.size());
  if (length > *size) {
    *size = length;
    return RegStatus::kMoreData;
  }
  if (length && !data) return RegStatus::kFailed;
  if (length) std::memcpy(data, v->data.data(), length);
  *size = length;
  if (type) *type = v->type;
  return RegStatus::kOk;
}

bool WineRegistry::SetValue(std::string_view, std::string_view, std::uint32_t, const void*, std::uint32_t) {
  return false;  // Wine's server owns the file
}

}  // namespace platform
