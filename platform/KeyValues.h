// Valve's text KeyValues format, in which Steam keeps its library list
// (steamapps/libraryfolders.vdf) and what it knows of each installed game
// (steamapps/appmanifest_<id>.acf): a key followed either by a value or by a
// block of further keys in braces. Keys and values are quoted texts with
// the escapes \\ \" \n \t, or unquoted tokens running up to white space, a
// quote or a brace; "//" starts a comment to the end of the line, and a
// "[$CONDITION]" after a key or value is skipped. The files are written by
// Steam but read by us from a user's home, so they are taken as hostile:
// the size, the nesting, the length of a text and the number of keys are
// bounded, and anything malformed fails the whole file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A file larger than this is refused before it is read; Steam's own files
// are a few kilobytes.
inline constexpr std::size_t kMaxKeyValuesBytes = 1u << 20;
inline constexpr std::size_t kMaxKeyValuesDepth = 32;
inline constexpr std::size_t kMaxKeyValuesText = 4096;
inline constexpr std::size_t kMaxKeyValuesNodes = 65536;

struct KeyValues {
  std::string key;
  std::string value;  // a leaf's text; empty for a block
  bool block = false;
  std::vector<KeyValues> children;

  // The first child of that key, compared without regard to ASCII letter
  // case as Steam compares them; null when there is none.
  const KeyValues* Find(std::string_view name) const;
  // The text of the first leaf child of that key; empty when there is none.
  std::string_view Text(std::string_view name) const;
};

// Parses a whole file into root's children (root itself is an unnamed
// block). A UTF-8 byte order mark at the start is skipped. False with the
// reason (and the line) in *why for anything malformed or over a bound.
bool ParseKeyValues(std::string_view text, KeyValues* root, std::string* why);

// Writes root's children as Steam writes its files: every key and value
// quoted, tabs for indentation; ParseKeyValues reads it back to the same
// tree (for the demo trees of the tests).
std::string FormatKeyValues(const KeyValues& root);

}  // namespace platform
