/*
 * Tests the parser and writer of a text tree of quoted or bare keys, values and brace blocks, and
 * the library-list and app-manifest readers built on it. Each good text is parsed, flattened by
 * Flat to one line, compared with a hand-written tree, then formatted and parsed again to prove
 * the round trip. Malformed texts must fail with an exact message naming the line, and leave the
 * root without children. Each size limit is probed one step past it, and the depth limit also
 * exactly at it.
 */
#include "platform/KeyValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/SteamLibrary.h"

namespace {

using platform::KeyValues;

// The tree as one line: key=value, key{...}, to compare with expectations
// written by hand.
std::string Flat(const KeyValues& kv) {
  // Children are joined by single spaces; a block child becomes key{...} through recursion and a
  // leaf becomes key=value, so an empty root gives "" and the second case gives "a{b=c d{}}".
  std::string out;
  for (const KeyValues& c : kv.children) {
    if (!out.empty()) out += ' ';
    out += c.key + (c.block ? "{" + Flat(c) + "}" : "=" + c.value);
  }
  return out;
}

struct Good {
  const char* text;
  const char* tree;
};

TEST(KeyValues, ReadsWhatSteamWrites) {
  const Good cases[] = {
      {"\"a\" \"b\"", "a=b"},
      {"\"a\"\n{\n\t\"b\"\t\t\"c\"\n\t\"d\" { }\n}\n", "a{b=c d{}}"},
      // Unquoted tokens, and braces right after them.
      {"a b\nc{d e}", "a=b c{d=e}"},
      // Escapes; an unknown one keeps its backslash (a Windows path).
      {R"("k" "q\"\\ \n\t C:\Games")", "k=q\"\\ \n\t C:\\Games"},
      // Comments, also right after a token, and conditions.
      {"// head\n\"a\" \"b\" // tail\n\"c\"// x\n\"d\" [$WIN32]\n", "a=b c=d"},
      {"a/b c/d", "a/b=c/d"},
      // A byte order mark, empty texts, a text over lines.
      {"\xEF\xBB\xBF\"\" \"\"\n\"x\" \"1\n2\"", "= x=1\n2"},
      {"", ""},
  };
  for (const Good& c : cases) {
    KeyValues root;
    std::string why;
    ASSERT_TRUE(platform::ParseKeyValues(c.text, &root, &why)) << c.text << ": " << why;
    EXPECT_EQ(Flat(root), c.tree) << c.text;
    // Written again the Steam way, it reads back the same.
    KeyValues again;
    // FormatKeyValues output must parse to the same flattened tree, escapes, empty keys and
    // multi-line texts included.
    ASSERT_TRUE(platform::ParseKeyValues(platform::FormatKeyValues(root), &again, &why)) << why;
    EXPECT_EQ(Flat(again), c.tree);
  }
}

TEST(KeyValues, RefusesMalformedAndOversizedFiles) {
  std::string deep, wide;
  // One more opening block than kMaxKeyValuesDepth, each closed again, so only the depth can be at
  // fault; the expected message has the limit at 32.
  for (std::size_t i = 0; i <= platform::kMaxKeyValuesDepth; ++i) deep += "k {";
  deep += std::string(platform::kMaxKeyValuesDepth + 1, '}');
  for (std::size_t i = 0; i <= platform::kMaxKeyValuesNodes; ++i) wide += "k v\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"a\" {", "line 1: a block without its closing brace"},
      {"\"a\" \"b\" }", "line 1: a closing brace without its block"},
      {"{ }", "line 1: a block without a key"},
      {"\"a\"", "line 1: the key \"a\" without a value"},
      {"\"a\"\n\"b", "line 2: a quoted text without its closing quote"},
      {"\"a\" \"b\\", "line 1: a quoted text without its closing quote"},
      {"a [$X\n b", "line 1: a condition without its ']'"},
      {"a \"" + std::string(platform::kMaxKeyValuesText + 1, 'x') + "\"", "line 1: a text longer than 4096 bytes"},
      {deep, "line 1: blocks nested deeper than 32"},
      {wide, "line 65537: more than 65536 keys"},
      {std::string(platform::kMaxKeyValuesBytes + 1, ' '), "larger than 1048576 bytes"},
  };
  for (const auto& [text, expected] : cases) {
    KeyValues root;
    std::string why;
    EXPECT_FALSE(platform::ParseKeyValues(text, &root, &why)) << text.substr(0, 40);
    EXPECT_EQ(why, expected) << text.substr(0, 40);
    // A failed parse must leave no part of the tree in the root.
    EXPECT_TRUE(root.children.empty());
  }
  // The deepest nesting allowed still reads.
  std::string deepest;
  // Exactly kMaxKeyValuesDepth levels must still parse.
  for (std::size_t i = 0; i < platform::kMaxKeyValuesDepth; ++i) deepest += "k {";
  deepest += std::string(platform::kMaxKeyValuesDepth, '}');
  KeyValues root;
  std::string why;
  EXPECT_TRUE(platform::ParseKeyValues(deepest, &root, &why)) << why;
}

TEST(SteamLibrary, LibrariesOfBothFormsOfTheList) {
  // Numbered entries are blocks holding a path; only the two absolute paths are expected back, and
  // the relative one is dropped.
  const char present[] =
      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/u/.local/share/Steam\"\n\t\t\"apps\" { \"1\" \"2\" }\n"
      "\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/Games Library\"\n\t}\n\t\"2\" { \"path\" \"relative/not\" }\n}\n";
  // In this form the numbered entries are plain paths; only "/mnt/old" is expected, not the other
  // keys' values.
  const char older[] =
      "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1700000000\"\n\t\"ContentStatsID\"\t\"-1\"\n"
      "\t\"1\"\t\t\"/mnt/old\"\n}\n";
  std::vector<std::string> libraries;
  std::string why;
  ASSERT_TRUE(platform::ParseLibraryFolders(present, &libraries, &why)) << why;
  EXPECT_EQ(libraries, (std::vector<std::string>{"/home/u/.local/share/Steam", "/mnt/Games Library"}));
  // The second call replaces the list rather than adding to it.
  ASSERT_TRUE(platform::ParseLibraryFolders(older, &libraries, &why)) << why;
  EXPECT_EQ(libraries, (std::vector<std::string>{"/mnt/old"}));
  // A root key of another name is refused.
  EXPECT_FALSE(platform::ParseLibraryFolders("\"other\" { }", &libraries, &why));
  std::string many = "libraryfolders {";
  // Twice the cap of entries is written, and the result is cut to exactly kMaxSteamLibraries.
  for (std::size_t i = 0; i < 2 * platform::kMaxSteamLibraries; ++i) many += std::to_string(i) + " /l" + std::to_string(i) + "\n";
  ASSERT_TRUE(platform::ParseLibraryFolders(many + "}", &libraries, &why));
  EXPECT_EQ(libraries.size(), platform::kMaxSteamLibraries);
}

TEST(SteamLibrary, AppManifestGivesIdAndOneFolderName) {
  platform::SteamAppManifest m;
  std::string why;
  ASSERT_TRUE(platform::ParseAppManifest(
      "\"AppState\"\n{\n\t\"appid\"\t\t\"2413690\"\n\t\"name\"\t\t\"x\"\n\t\"InstallDir\"\t\t\"Velmora 13\"\n}\n", &m, &why))
      << why;
  EXPECT_EQ(m.appId, "2413690");
  EXPECT_EQ(m.installDir, "Velmora 13");
  // Refused: "..", a slash, a backslash (the doubled one in the literal is a single one after
  // parsing), a non-digit id, no id, no folder, and no block at all.
  for (const char* bad : {"AppState { appid 12 installdir .. }", "AppState { appid 12 installdir a/b }",
                          "AppState { appid 12 installdir \"a\\\\b\" }", "AppState { appid x1 installdir a }",
                          "AppState { installdir a }", "AppState { appid 12 }", "AppState 12"})
    EXPECT_FALSE(platform::ParseAppManifest(bad, &m, &why)) << bad;
  // The id is the digits between the prefix and ".acf"; no digits, a non-digit, or any other name
  // gives "".
  EXPECT_EQ(platform::AppManifestId("appmanifest_1234.acf"), "1234");
  for (const char* name : {"appmanifest_.acf", "appmanifest_12a.acf", "appmanifest_12.acf.bak", "libraryfolders.vdf"})
    EXPECT_EQ(platform::AppManifestId(name), "") << name;
}

}  // namespace
