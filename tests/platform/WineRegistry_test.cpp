/*
 * Tests the reader that turns Wine registry text into keys of typed byte values, the writer that
 * turns keys back into that text, and a read-only registry over one such file. Parse cases add a
 * fixed header to a body, find each expected value by key path and name in any letter case, and
 * compare raw bytes, with texts as UTF-16LE ending in a terminator. Lines that cannot be read are
 * kept with their key while the rest still loads; faults of the whole file fail the parse and
 * clear the output. The last test shows the registry's calls leave the file untouched while it
 * follows replacement, damage and removal.
 */
#include "platform/WineRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace {

using kaocg_test::ReadFile;
using kaocg_test::TempDir;
using kaocg_test::WriteFile;
namespace fs = std::filesystem;

constexpr char kHeader[] = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n";

// Each 16-bit unit becomes its low byte then its high byte, with no terminator added: u'A' gives
// 41 00.
std::string Utf16(std::u16string_view units) {
  std::string out;
  for (char16_t u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

// A value as a test expects it: its type and its data.
struct Expected {
  const char* key;
  const char* name;
  std::optional<std::uint32_t> type;  // none: the value must be missing
  std::string data;
};

// The data of a text value: UTF-16LE of the UTF-8 text with its terminator.
std::string Text(std::string_view utf8) {
  // `Text("")` is thus two zero bytes, the lone terminator.
  std::u16string units = platform::Utf8ToUtf16(utf8);
  units.push_back(u'\0');
  return Utf16(units);
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  // Each int is cut to a char, so 0xff gives the byte FF.
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

struct ParseCase {
  const char* what;
  std::string body;  // after the header
  std::vector<Expected> values;
  // The count is summed over every key the file produced, not taken from one key.
  std::size_t unreadLines = 0;  // noted in all keys together
};

class WineRegistryParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(WineRegistryParse, ReadsWhatWineWouldRead) {
  const ParseCase& c = GetParam();
  std::vector<platform::WineRegistryKey> keys;
  std::string error;
  ASSERT_TRUE(platform::ParseWineRegistry(kHeader + c.body, &keys, &error)) << error;
  std::size_t unread = 0;
  for (const auto& k : keys) unread += k.unreadLines.size();
  EXPECT_EQ(unread, c.unreadLines);
  for (const Expected& e : c.values) {
    // Keys are looked up through FindWineKey; a name repeated within the key would leave the last
    // matching value in `value`.
    const platform::WineRegistryKey* key = platform::FindWineKey(keys, e.key);
    const platform::WineRegistryValue* value = nullptr;
    if (key)
      for (const auto& v : key->values)
        if (platform::EqualsNoCase(v.name, e.name)) value = &v;
    // A value expected absent passes only if no key or no value of that name was found.
    if (!e.type) {
      EXPECT_EQ(value, nullptr) << e.key << " " << e.name;
      continue;
    }
    ASSERT_NE(value, nullptr) << e.key << " " << e.name;
    EXPECT_EQ(value->type, *e.type) << e.name;
    // The data is compared as raw bytes, so a missing terminator or a different byte order fails.
    EXPECT_EQ(std::string(value->data.begin(), value->data.end()), e.data) << e.name;
  }
}

constexpr std::uint32_t kSz = platform::kRegSz;

// In the bodies every backslash is doubled once for C++ and once more for the file, so "\\\\"
// reads as one backslash. Hex escapes take up to four digits, so "\x30b2" is one unit while
// "\xe9t" is é then t. Octal takes up to three, so "\1011" is A then 1. A dword reads hex like
// strtoul: empty gives 0, " 7x" gives 7, and 123456789 keeps its low 32 bits, 0x23456789.
INSTANTIATE_TEST_SUITE_P(
    Texts, WineRegistryParse,
    ::testing::Values(
        ParseCase{"DoubledBackslashesAndQuotes",
                  "\n[Software\\\\ZEVA\\\\Velmora13VT\\\\Install] 1700000000\n#time=1d9c0c0c0c0c0c0\n"
                  "\"InstallInfo\"=\"C:\\\\Games\\\\Velmora 13\\\\\"\n\"Say \\\"hi\\\"\"=\"a\\\"b\"\n",
                  {{"Software\\ZEVA\\Velmora13VT\\Install", "InstallInfo", kSz, Text("C:\\Games\\Velmora 13\\")},
                   {"Software\\ZEVA\\Velmora13VT\\Install", "Say \"hi\"", kSz, Text("a\"b")}}},
        ParseCase{"HexOctalAndLetterEscapes",
                  "\n[K] 0\n\"Japanese\"=\"C:\\\\\\x30b2\\x30fc\\x30e0\\\\\"\n\"Short\"=\"\\xe9t\\xe9\"\n"
                  "\"Controls\"=\"a\\tb\\nc\\rd\\ae\\bf\\vg\\fh\\ei\"\n\"Octal\"=\"\\0\\101\\1011\\7\"\n"
                  "\"Other\"=\"\\q\\[\\]\\x\"\n",
                  {{"K", "Japanese", kSz, Text("C:\\ゲーム\\")},
                   {"K", "Short", kSz, Text("été")},
                   {"K", "Controls", kSz, Text("a\tb\nc\rd\ae\bf\vg\fh\x1bi")},
                   {"K", "Octal", kSz, Utf16(std::u16string(u"\0AA1\a\0", 6))},
                   {"K", "Other", kSz, Text("q[]x")}}},
        ParseCase{"KeysAndNamesInAnyLetterCase",
                  "\n[software\\\\zeva\\\\VELMORA13VT\\\\install] 0\n\"INSTALLINFO\"=\"C:\\\\G\\\\\"\n",
                  {{"Software\\ZEVA\\Velmora13VT\\Install", "InstallInfo", kSz, Text("C:\\G\\")}}},
        ParseCase{"BothEditions",
                  "\n[Software\\\\ZEVA\\\\Velmora13\\\\Install] 0\n\"InstallInfo\"=\"C:\\\\Base\\\\\"\n"
                  "\n[Software\\\\ZEVA\\\\Velmora13VT\\\\Install] 0\n\"InstallInfo\"=\"C:\\\\VT\\\\\"\n",
                  {{"Software\\ZEVA\\Velmora13\\Install", "InstallInfo", kSz, Text("C:\\Base\\")},
                   {"Software\\ZEVA\\Velmora13VT\\Install", "InstallInfo", kSz, Text("C:\\VT\\")}}},
        ParseCase{"MissingValueAndEmptyText",
                  "\n[Software\\\\ZEVA\\\\Velmora13\\\\Install] 0\n\"Other\"=\"\"\n@=\"default\"\n",
                  {{"Software\\ZEVA\\Velmora13\\Install", "InstallInfo", std::nullopt, ""},
                   {"Software\\ZEVA\\Velmora13\\Install", "Other", kSz, Text("")},
                   {"Software\\ZEVA\\Velmora13\\Install", "", kSz, Text("default")}}},
        ParseCase{"EveryKindOfValue",
                  "\n[K] 0\n\"D\"=dword:0000002a\n\"E\"=str(2):\"%USERPROFILE%\\\\Documents\"\n"
                  "\"M\"=str(7):\"a\\0b\\0\"\n\"S\"=str:\"plain\"\n\"B\"=hex:01,ff,\\\n  0a\n"
                  "\"Q\"=hex(b):01,00,00,00,00,00,00,00\n\"N\"=hex(0):\n\"T\"=hex(2):41,00,00,00\n",
                  {{"K", "D", platform::kRegDword, Bytes({0x2a, 0, 0, 0})},
                   {"K", "E", platform::kRegExpandSz, Text("%USERPROFILE%\\Documents")},
                   {"K", "M", platform::kRegMultiSz, Utf16(std::u16string(u"a\0b\0\0", 5))},
                   {"K", "S", kSz, Text("plain")},
                   {"K", "B", platform::kRegBinary, Bytes({1, 0xff, 0x0a})},
                   {"K", "Q", platform::kRegQword, Bytes({1, 0, 0, 0, 0, 0, 0, 0})},
                   {"K", "N", platform::kRegNone, ""},
                   {"K", "T", platform::kRegExpandSz, Bytes({0x41, 0, 0, 0})}}},
        ParseCase{"KeyNamesWithSurrogatesAndBrackets",
                  "\n[Control Panel\\\\International\\\\\\xd83c\\xdf0e] 0\n\"C\"=\"USD\"\n"
                  "\n[A\\\\b\\[1\\]] 0\n\"V\"=\"1\"\n",
                  {{"Control Panel\\International\\🌎", "C", kSz, Text("USD")}, {"A\\b[1]", "V", kSz, Text("1")}}},
        ParseCase{"RepeatedKeysMergeAndTheLastValueWins",
                  "\n[K] 0\n\"A\"=\"1\"\n\"B\"=\"x\"\n\n[k] 0\n\"a\"=\"2\"\n",
                  {{"K", "A", kSz, Text("2")}, {"K", "B", kSz, Text("x")}}},
        ParseCase{"WindowsLineEndsAndIndentedLines", "\r\n[K] 0\r\n  \"A\"=\"1\"\r\n\t;comment\r\n",
                  {{"K", "A", kSz, Text("1")}}},
        ParseCase{"HostileLinesAreSkippedAndNoted",
                  "\n[Software\\\\ZEVA\\\\Velmora13\\\\Install] 0\n"
                  "\"InstallInfo\"=\"C:\\\\Games\n"                 // no closing quote
                  "\"Big\"=hex:100\n"                                // not a byte
                  "\"Type\"=hex(123456789):00\n"                     // type too large
                  "\"Kind\"=blob:00\n"                               // unknown kind
                  "\"NoEquals\" \"x\"\n"                             // no '='
                  "\"Name\n"                                         // unterminated name
                  "\"Junk\"=hex:01,02 zz\n"                          // not a list
                  "garbage\n"
                  "\"Kept\"=\"yes\"\n"
                  "[Unclosed key\n"
                  "\"Orphan\"=\"dropped with its key\"\n"
                  "\n[T] 0\n\"Tail\"=hex:01,\\\n",                 // continues past the end
                  {{"Software\\ZEVA\\Velmora13\\Install", "InstallInfo", std::nullopt, ""},
                   {"Software\\ZEVA\\Velmora13\\Install", "Kept", kSz, Text("yes")},
                   {"Software\\ZEVA\\Velmora13\\Install", "Orphan", std::nullopt, ""},
                   {"T", "Tail", std::nullopt, ""}},
                  9},
        ParseCase{"DwordReadsLikeStrtoul", "\n[K] 0\n\"Z\"=dword:\n\"O\"=dword:123456789\n\"P\"=dword: 7x\n",
                  {{"K", "Z", platform::kRegDword, Bytes({0, 0, 0, 0})},
                   {"K", "O", platform::kRegDword, Bytes({0x89, 0x67, 0x45, 0x23})},
                   {"K", "P", platform::kRegDword, Bytes({7, 0, 0, 0})}}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.what; });

TEST(WineRegistryParse, HostileLinesAreNamedInTheirKey) {
  std::vector<platform::WineRegistryKey> keys;
  std::string error;
  ASSERT_TRUE(platform::ParseWineRegistry(std::string(kHeader) + "\n[K] 0\n\"A\"=\"open\n", &keys, &error));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].unreadLines, std::vector<std::string>{"line 7: the text has no closing quote"});
}

struct BadFile {
  const char* what;
  std::string bytes;
  const char* reason;  // a part of the error
};

class WineRegistryBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(WineRegistryBadFile, FailsAsAWholeWithTheReason) {
  // A stale key in the output shows that a failed parse clears whatever was there.
  std::vector<platform::WineRegistryKey> keys{{"stale", {}, {}}};
  std::string error;
  EXPECT_FALSE(platform::ParseWineRegistry(GetParam().bytes, &keys, &error));
  EXPECT_TRUE(keys.empty());
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

const std::string kGood = std::string(kHeader) + "\n[K] 0\n\"A\"=\"1\"\n";

// The header must be the very first bytes, end in a newline, and the file must end cleanly.
// Latin-1, overlong, surrogate, truncated and UTF-16 bytes must each count as not UTF-8, and a NUL
// byte fails the file even inside quotes.
INSTANTIATE_TEST_SUITE_P(
    Files, WineRegistryBadFile,
    ::testing::Values(BadFile{"Empty", "", "not a Wine registry file"},
                      BadFile{"OtherVersion", "WINE REGISTRY Version 1\n", "not a Wine registry file"},
                      BadFile{"RegistryExport", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n",
                              "not a Wine registry file"},
                      BadFile{"LeadingSpace", " " + kGood, "not a Wine registry file"},
                      BadFile{"CutShort", kGood.substr(0, kGood.size() - 3), "cut short"},
                      BadFile{"CutInTheHeader", "WINE REGISTRY Version 2", "cut short"},
                      BadFile{"Latin1", kGood + "\"B\"=\"caf\xe9\"\n", "not UTF-8"},
                      BadFile{"OverlongSlash", kGood + "\"B\"=\"\xc0\xaf\"\n", "not UTF-8"},
                      BadFile{"EncodedSurrogate", kGood + "\"B\"=\"\xed\xa0\x80\"\n", "not UTF-8"},
                      BadFile{"SequenceCutAtTheEnd", kGood + "\xe3\x81", "not UTF-8"},
                      BadFile{"Utf16", std::string("\xff\xfeW\0I\0", 6), "not UTF-8"},
                      BadFile{"NulByte", kGood + std::string("\"B\"=\"\0\"\n", 8), "NUL byte"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return info.param.what; });

TEST(WineRegistryFormat, WritesHexAsWineDoesAndReadsEverythingBack) {
  // Wine 8's own lines for a value that wraps.
  const std::string wine =
      "[Control Panel\\\\Desktop\\\\WindowMetrics] 0\n"
      "\"CaptionFont\"=hex:f5,ff,ff,ff,00,00,00,00,00,00,00,00,00,00,00,00,bc,02,00,00,\\\n"
      "  00,00,00,00,00,00,00,22,4d,00,53,00,20,00,53,00,68,00,65,00,6c,00,6c,00,20,\\\n"
      "  00,44,00,6c,00,67,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,\\\n"
      "  00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00\n";
  std::vector<platform::WineRegistryKey> keys;
  std::string error;
  ASSERT_TRUE(platform::ParseWineRegistry(std::string(kHeader) + "\n" + wine, &keys, &error)) << error;
  ASSERT_EQ(keys.size(), 1u);
  ASSERT_EQ(keys[0].values.size(), 1u);
  // The four lines hold 20, 25, 25 and 22 bytes, 92 in all, so the continued lines were joined.
  EXPECT_EQ(keys[0].values[0].data.size(), 92u);
  const std::string text = platform::FormatWineRegistry(keys);
  // The writer must give back these lines exactly, wrapping and the two-space indent included.
  EXPECT_NE(text.find(wine), std::string::npos) << text;

  // Texts with every kind of character, names with the delimiters, values
  // that only the hex form carries: read back as they were.
  std::vector<platform::WineRegistryKey> all = {
      {"Software\\Odd [name]\\é\\🌎", {}, {}},
      {"K",
       {{"", platform::kRegSz, {}},
        {"q\"uote\\", platform::kRegSz, {}},
        {"D", platform::kRegDword, {1, 2, 3, 4}},
        {"ShortDword", platform::kRegDword, {1, 2}},
        {"Unterminated", platform::kRegSz, {0x41, 0}},
        {"Odd", platform::kRegExpandSz, {0x41, 0, 0}},
        {"None", platform::kRegNone, {}}},
       {}}};
  // After \xe9 a hex digit, after \1 an octal one, a pair and a lone surrogate.
  const std::u16string units = {u'C', u':', u'\\', 0x30b2, 0x30fc, 0x30e0, u'a', 0x00e9, u'1', 0x01, u'7', 0x01,
                                u'x', u'\t', u'"', u'\\', 0xd83c, 0xdf0e, 0xdc00, u'z'};
  // Two zero bytes add one terminator unit; the same data then goes to the empty-named and the
  // quote-named value.
  const std::string data = Utf16(units) + std::string(2, '\0');
  all[1].values[0].data.assign(data.begin(), data.end());
  all[1].values[1].data = all[1].values[0].data;
  std::vector<platform::WineRegistryKey> back;
  // The written text must parse, and keys and values must come back in their order.
  ASSERT_TRUE(platform::ParseWineRegistry(platform::FormatWineRegistry(all), &back, &error)) << error;
  ASSERT_EQ(back.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(back[i].path, all[i].path);
    ASSERT_EQ(back[i].values.size(), all[i].values.size());
    for (std::size_t j = 0; j < all[i].values.size(); ++j) {
      EXPECT_EQ(back[i].values[j].name, all[i].values[j].name);
      EXPECT_EQ(back[i].values[j].type, all[i].values[j].type) << all[i].values[j].name;
      EXPECT_EQ(back[i].values[j].data, all[i].values[j].data) << all[i].values[j].name;
    }
  }
}

std::string QueryText(platform::IRegistry& reg, std::string_view key, std::string_view name) {
  char16_t buffer[130] = {};
  std::uint32_t size = 260;
  if (reg.QueryValue(key, name, nullptr, buffer, &size) != platform::RegStatus::kOk) return "<none>";
  return platform::Utf16ToUtf8(std::u16string(buffer));
}

// The file's contents and its modification time, kept as clock ticks, to show the file was neither
// rewritten nor touched.
struct Stamp {
  std::string bytes;
  std::int64_t mtime;
};
Stamp StampOf(const fs::path& p) {
  return {ReadFile(p), static_cast<std::int64_t>(fs::last_write_time(p).time_since_epoch().count())};
}

TEST(WineRegistry, IsReadOnlyAndFollowsTheFileAsWineReplacesIt) {
  TempDir dir;
  const fs::path file = dir.path() / "user.reg";
  WriteFile(file, std::string(kHeader) +
                      "\n[Software\\\\ZEVA\\\\Velmora13VT\\\\Install] 0\n\"InstallInfo\"=\"C:\\\\Games\\\\\"\n");
  const Stamp before = StampOf(file);
  platform::WineRegistry reg(file.string());
  // Key paths match in any letter case, and a leading part of an existing key opens too.
  EXPECT_TRUE(reg.OpenKey("software"));
  EXPECT_TRUE(reg.OpenKey("software\\ZEVA\\Velmora13VT"));
  EXPECT_TRUE(reg.CreateKey("SOFTWARE\\zeva"));
  // CreateKey succeeds only for a key that exists; it never adds one.
  EXPECT_FALSE(reg.CreateKey("software\\ZEVA\\Velmora13"));  // only opens
  EXPECT_FALSE(reg.OpenKey("software\\ZEVA\\Velmora13"));
  // Writing is refused; the query below still sees the old text.
  EXPECT_FALSE(reg.SetValue("software\\ZEVA\\Velmora13VT\\Install", "InstallInfo", platform::kRegSz, "\0", 2));
  EXPECT_EQ(QueryText(reg, "software\\ZEVA\\Velmora13VT\\Install", "InstallInfo"), "C:\\Games\\");
  std::uint32_t size = 4;
  char small[4];
  EXPECT_EQ(reg.QueryValue("software\\ZEVA\\Velmora13VT\\Install", "InstallInfo", nullptr, small, &size),
            platform::RegStatus::kMoreData);
  // "C:\Games\" is 9 units plus a terminator, 10 × 2 = 20 bytes, the size a 4-byte buffer is told
  // it needs.
  EXPECT_EQ(size, 20u);
  EXPECT_TRUE(reg.StoreError().empty());
  const Stamp after = StampOf(file);
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.mtime, before.mtime);
  // Only user.reg is in the directory, so no temporary or backup file was left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // Wine's server saves by writing a new file and renaming it into place.
  WriteFile(dir.path() / "user.reg.new",
            std::string(kHeader) + "\n[Software\\\\ZEVA\\\\Velmora13VT\\\\Install] 0\n\"InstallInfo\"=\"D:\\\\\"\n");
  // The rename puts a new file in place, and the next query must see its value.
  fs::rename(dir.path() / "user.reg.new", file);
  EXPECT_EQ(QueryText(reg, "software\\ZEVA\\Velmora13VT\\Install", "InstallInfo"), "D:\\");

  WriteFile(file, "WINE REGISTRY Version 2\n\"cut");
  // A damaged file makes every call fail rather than keep the last good contents.
  EXPECT_FALSE(reg.OpenKey("software"));
  EXPECT_EQ(reg.QueryValue("software\\ZEVA\\Velmora13VT\\Install", "InstallInfo", nullptr, small, &size),
            platform::RegStatus::kFailed);
  // `rfind(..., 0)` tests a prefix: the error must begin with the file's path followed by ": cut
  // short".
  EXPECT_EQ(reg.StoreError().rfind(file.string() + ": cut short", 0), 0u) << reg.StoreError();

  fs::remove(file);
  EXPECT_FALSE(reg.OpenKey("software"));
  // After removal the error carries the system's missing-file text.
  EXPECT_NE(reg.StoreError().find("No such file"), std::string::npos) << reg.StoreError();
}

}  // namespace
