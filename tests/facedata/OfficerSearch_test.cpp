/*
 * Checks the officer search in two layers. SearchCandidate gives the k-th item to try, with k
 * counted from 1, in a wrapping walk that starts next to the current item and ends on it.
 * FindOfficerPosition walks that order and looks for the text as a substring of each name. Both
 * give -1 when there is nothing to find.
 */
#include "facedata/OfficerSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kaocg::FindOfficerPosition;
using kaocg::kSearchDown;
using kaocg::kSearchUp;

// Collects candidates 1..count into one vector, so a whole walk can be compared with a single
// EXPECT_EQ.
std::vector<int> Order(int count, int current, int direction) {
  std::vector<int> order;
  for (int k = 1; k <= count; ++k) order.push_back(kaocg::SearchCandidate(count, current, direction, k));
  return order;
}

TEST(OfficerSearch, VisitsEveryItemOnceWithTheSelectedOneLast) {
  struct Case {
    int current;
    int direction;
    std::vector<int> order;
  };
  const Case cases[] = {
      {2, kSearchDown, {3, 4, 0, 1, 2}},
      {2, kSearchUp, {1, 0, 4, 3, 2}},
      {-1, kSearchDown, {0, 1, 2, 3, 4}},  // nothing selected: from the first item
      {-1, kSearchUp, {4, 3, 2, 1, 0}},    // ... or from the last
      {4, kSearchDown, {0, 1, 2, 3, 4}},
      {0, kSearchUp, {4, 3, 2, 1, 0}},
      {7, kSearchDown, {0, 1, 2, 3, 4}},   // a selection past the end counts as none
  };
  for (const Case& c : cases) EXPECT_EQ(Order(5, c.current, c.direction), c.order) << c.current << " " << c.direction;
  EXPECT_EQ(Order(1, 0, kSearchUp), std::vector<int>{0});
  // An empty list has no candidates, and any k outside 1..count gives -1 as well.
  EXPECT_EQ(kaocg::SearchCandidate(0, -1, kSearchDown, 1), -1);
  EXPECT_EQ(kaocg::SearchCandidate(5, 0, kSearchDown, 0), -1);
  EXPECT_EQ(kaocg::SearchCandidate(5, 0, kSearchDown, 6), -1);
}

class NameSearch : public ::testing::Test {
 protected:
  // Names are looked up by position in the vector below, and the lambda returns views into it;
  // position 2 has an empty name, so no text matches it.
  int Find(int current, int direction, std::u16string_view text) {
    return FindOfficerPosition(static_cast<int>(names.size()), current, direction, text,
                               [this](int i) { return std::u16string_view(names[static_cast<std::size_t>(i)]); });
  }
  // An item without a valid officer has an empty name.
  std::vector<std::u16string> names = {u"アカギ", u"イシダ", u"", u"アカネ", u"ウエダ", u"ア カギ", u"ｱｶｷﾞ"};
};

TEST_F(NameSearch, RepeatedSearchesCycleThroughTheMatchesBothWays) {
  std::vector<int> down, up;
  // Each result becomes the next current item; only positions 0 and 3 hold アカ exactly, so the walk
  // keeps alternating between them in either direction.
  for (int i = 0, at = -1; i < 4; ++i) down.push_back(at = Find(at, kSearchDown, u"アカ"));
  for (int i = 0, at = -1; i < 4; ++i) up.push_back(at = Find(at, kSearchUp, u"アカ"));
  EXPECT_EQ(down, (std::vector<int>{0, 3, 0, 3}));
  EXPECT_EQ(up, (std::vector<int>{3, 0, 3, 0}));
}

TEST_F(NameSearch, MatchesExactCodeUnitsAnywhereInTheName) {
  EXPECT_EQ(Find(-1, kSearchDown, u"ダ"), 1);
  EXPECT_EQ(Find(1, kSearchDown, u"ダ"), 4);
  // No folding of half-width forms, no trimming of spaces.
  EXPECT_EQ(Find(-1, kSearchDown, u"ｱｶ"), 6);
  // Position 5 has a space inside its name, so a text with that inner space matches it, while a
  // leading space matches nothing.
  EXPECT_EQ(Find(-1, kSearchDown, u" カ"), 5);
  EXPECT_EQ(Find(-1, kSearchDown, u" アカ"), -1);
  // The changed mark is not part of a name.
  EXPECT_EQ(Find(-1, kSearchDown, u"変更"), -1);
}

TEST_F(NameSearch, TheOnlyMatchIsFoundAgainWhenSelected) {
  EXPECT_EQ(Find(4, kSearchDown, u"ウエ"), 4);
  EXPECT_EQ(Find(4, kSearchUp, u"ウエ"), 4);
}

TEST_F(NameSearch, NoMatchEmptyTextOrEmptyListFindNothing) {
  EXPECT_EQ(Find(2, kSearchDown, u"ヤマ"), -1);
  EXPECT_EQ(Find(2, kSearchDown, u""), -1);
  EXPECT_EQ(FindOfficerPosition(0, -1, kSearchDown, u"ア", [](int) { return std::u16string_view(); }), -1);
}

}  // namespace
