/*
 * Keeps each language's texts in a table sorted by id and finds one by binary search. Compile-time
 * checks keep both tables sorted and holding the same ids. An id absent from the table yields an
 * empty text, never null.
 */
#include "res/strings.h"

#include "res/Language.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace res {
namespace {

struct Entry {
  int id;
  const char* text;
};

// Sorted by id; LoadString searches them.
constexpr Entry kJapanese[] = {
#include "res/strings_ja.inc"
};
constexpr Entry kEnglish[] = {
#include "res/strings_en.inc"
};

template <std::size_t N>
constexpr bool IsSorted(const Entry (&table)[N]) {
  // The order must be strict, so a duplicate id fails the check just as a misplaced one does.
  for (std::size_t i = 1; i < N; ++i)
    if (table[i - 1].id >= table[i].id) return false;
  return true;
}
static_assert(IsSorted(kJapanese), "the Japanese string table must stay sorted by id");
static_assert(IsSorted(kEnglish), "the English string table must stay sorted by id");

// Every text exists in every language: a text added to one table alone
// would show in the other language's window as an empty line.
template <std::size_t N, std::size_t M>
constexpr bool SameIds(const Entry (&a)[N], const Entry (&b)[M]) {
  if (N != M) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (a[i].id != b[i].id) return false;
  return true;
}
static_assert(SameIds(kJapanese, kEnglish), "the Japanese and English string tables must hold the same ids");

template <std::size_t N>
const char* Find(const Entry (&table)[N], int id) {
  // lower_bound finds the first entry whose id is not below the one asked for, and it is the text
  // only if its id matches.
  auto it = std::lower_bound(std::begin(table), std::end(table), id,
                             [](const Entry& e, int v) { return e.id < v; });
  return (it != std::end(table) && it->id == id) ? it->text : nullptr;
}

}  // namespace

std::vector<int> StringIds() {
  std::vector<int> ids;
  // The Japanese table alone is enough, since both tables hold the same ids in the same order.
  for (const Entry& e : kJapanese) ids.push_back(e.id);
  return ids;
}

const char* LoadString(int id) { return LoadString(id, CurrentLanguage()); }

const char* LoadString(int id, Language language) {
  const char* text = language == Language::English ? Find(kEnglish, id) : Find(kJapanese, id);
  return text ? text : "";
}

}  // namespace res
