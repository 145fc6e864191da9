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
    {0, ""},  // until the English table is filled
#include "res/strings_en.inc"
};

template <std::size_t N>
constexpr bool IsSorted(const Entry (&table)[N]) {
  for (std::size_t i = 1; i < N; ++i)
    if (table[i - 1].id >= table[i].id) return false;
  return true;
}
static_assert(IsSorted(kJapanese), "the Japanese string table must stay sorted by id");
static_assert(IsSorted(kEnglish), "the English string table must stay sorted by id");

template <std::size_t N>
const char* Find(const Entry (&table)[N], int id) {
  auto it = std::lower_bound(std::begin(table), std::end(table), id,
                             [](const Entry& e, int v) { return e.id < v; });
  return (it != std::end(table) && it->id == id) ? it->text : nullptr;
}

}  // namespace

const char* LoadString(int id) {
  if (CurrentLanguage() == Language::English)
    if (const char* text = Find(kEnglish, id)) return text;
  const char* text = Find(kJapanese, id);
  return text ? text : "";
}

}  // namespace res
