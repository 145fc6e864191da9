#include "facedata/FaceCategories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "FaceDataFixture.h"
#include "facedata/Bushou.h"
#include "facedata/FaceStore.h"
#include "facedata/KaoCGImageArchive.h"
#include "import/DIB.h"
#include "support/SparseArchives.h"

namespace {

using kaocg::FaceCategory;
using kaocg::FindFaceCategory;
using kaocg::kFaceSelectChange;
using kaocg::kFaceSelectRegister;

const FaceCategory& Category(int id) { return *FindFaceCategory(id); }

std::vector<int> ListedFaces(const FaceCategory& c, bool expansion) {
  std::vector<int> faces;
  for (int f = c.start - 5; f < c.start + 300; ++f)
    if (kaocg::IsListedFace(c, f, expansion)) faces.push_back(f);
  return faces;
}

TEST(FaceCategories, EachModeAndEditionOffersItsCategoriesInOrder) {
  const std::vector<const char*> labels = {"史実武将①", "史実武将②", "史実武将③", "史実武将④", "史実武将⑤",
                                           "姫", "文化人", "イベント", "諸勢力", "登録武将", "ＶＴ追加",
                                           "追加①", "追加②", "追加③", "追加④", "追加⑤"};
  for (int id = 0; id < 16; ++id) EXPECT_STREQ(Category(id).label, labels[static_cast<std::size_t>(id)]) << id;
  EXPECT_EQ(FindFaceCategory(-1), nullptr);
  EXPECT_EQ(FindFaceCategory(16), nullptr);

  struct Case {
    int mode;
    bool expansion;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {kFaceSelectChange, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15}},
      {kFaceSelectChange, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {kFaceSelectRegister, false, {11, 12, 13, 14, 15}},
      {kFaceSelectRegister, true, {11, 12, 13, 14, 15}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kaocg::OfferedCategories(c.mode, c.expansion), c.ids) << c.mode << " " << c.expansion;
}

TEST(FaceCategories, ListsTheRangesWithoutTheNeverListedFacesAndTheExpansionGap) {
  struct Case {
    int id;
    bool expansion;
    int first, last, count;
  };
  const Case cases[] = {
      {0, false, 0, 239, 240},      {4, true, 960, 1191, 232},    {5, false, 4000, 4023, 24},
      {6, true, 5001, 5012, 12},    {7, true, 6000, 6026, 27},    {8, false, 7000, 7015, 16},
      {9, false, 8000, 8178, 174},  {9, true, 8000, 8179, 175},   {10, true, 1192, 1337, 125},
      {11, false, 1700, 1939, 240}, {15, true, 2660, 2699, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "category " << c.id << " expansion " << c.expansion);
    const std::vector<int> faces = ListedFaces(Category(c.id), c.expansion);
    ASSERT_EQ(static_cast<int>(faces.size()), c.count);
    EXPECT_EQ(faces.front(), c.first);
    EXPECT_EQ(faces.back(), c.last);
  }
  const std::vector<int> registered = ListedFaces(Category(9), true);
  for (int never : {8021, 8056, 8093, 8095, 8120})
    EXPECT_EQ(std::count(registered.begin(), registered.end(), never), 0) << never;
  // 登録武将: the item after 8020 is 8022.
  EXPECT_EQ(registered[21], 8022);

  const std::vector<int> additions = ListedFaces(Category(10), true);
  EXPECT_EQ(additions[5], 1197);
  EXPECT_EQ(additions[6], 1219);
}

// Every listed item confirms to the face it shows once the change command
// has added back what the position rule takes off in the expansion's gap.
TEST(FaceCategories, ConfirmingAnItemGivesTheOfficerTheFaceItShows) {
  for (bool expansion : {false, true}) {
    for (int id : kaocg::OfferedCategories(kFaceSelectChange, expansion)) {
      SCOPED_TRACE(testing::Message() << "category " << id << " expansion " << expansion);
      const std::vector<int> faces = ListedFaces(Category(id), expansion);
      for (std::size_t k = 0; k < faces.size(); ++k) {
        const int selected = kaocg::FaceAtPosition(Category(id), static_cast<int>(k), expansion);
        ASSERT_EQ(kaocg::FaceForOfficer(selected, expansion), faces[k]) << "position " << k;
      }
    }
  }
  // The dialog's own result in the gap is 21 lower than the item shows.
  EXPECT_EQ(kaocg::FaceAtPosition(Category(10), 6, true), 1198);
  EXPECT_EQ(kaocg::FaceAtPosition(Category(10), 124, true), 1316);
  EXPECT_EQ(kaocg::FaceForOfficer(1198, true), 1219);
  EXPECT_EQ(kaocg::FaceForOfficer(1337, true), 1358);
  EXPECT_EQ(kaocg::FaceForOfficer(1197, true), 1197);
  EXPECT_EQ(kaocg::FaceForOfficer(1338, true), 1338);
  EXPECT_EQ(kaocg::FaceForOfficer(1198, false), 1198);
  EXPECT_EQ(kaocg::FaceAtPosition(Category(9), 21, false), 8022);
  EXPECT_EQ(kaocg::FaceAtPosition(Category(13), 5, false), 2185);
  // No selection, or a position no list has.
  EXPECT_EQ(kaocg::FaceAtPosition(Category(0), -1, false), -1);
  EXPECT_EQ(kaocg::FaceAtPosition(Category(15), 40, false), -1);
}

TEST(FaceCategories, ConfirmingNeedsASelectionAndInChangeModeAPictureInTheUserSlot) {
  std::vector<int> asked;
  auto slotsWithPicture = [&asked](int slot) {
    asked.push_back(slot);
    return slot == 485;
  };
  struct Case {
    int mode;
    int category;
    int itemCount;
    int position;
    bool expected;
  };
  const Case cases[] = {
      {kFaceSelectChange, 0, 0, -1, false},    // empty list
      {kFaceSelectChange, 0, 240, -1, false},  // nothing selected
      {kFaceSelectChange, 0, 240, 0, true},
      {kFaceSelectChange, 9, 174, 173, true},
      {kFaceSelectChange, 13, 240, 5, true},   // slot 2185 - 1700 = 485 holds a picture
      {kFaceSelectChange, 13, 240, 6, false},  // slot 486 is empty
      {kFaceSelectRegister, 13, 240, 6, true}, // an empty slot is what registering wants
      {kFaceSelectRegister, 11, 240, 240, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kaocg::CanConfirmFace(c.mode, Category(c.category), c.itemCount, c.position, slotsWithPicture),
              c.expected)
        << "mode " << c.mode << " category " << c.category << " position " << c.position;
  }
  EXPECT_EQ(asked, (std::vector<int>{485, 486}));
  EXPECT_FALSE(kaocg::CanConfirmFace(kFaceSelectChange, Category(11), 240, 0, {}));
}

class FaceListTest : public kaocg_test::FaceDataTest {
 protected:
  // Every officer on one user face, so that a test decides who uses what.
  void Start(int edition) {
    UseEdition(edition);
    roster.Init(edition);
    for (int i = 0; i < roster.GetCount(); ++i) roster.GetOfficer(i)->SetFace(2699);
  }
  bushou* BySlot(int slot) {
    for (int i = 0; i < roster.GetCount(); ++i)
      if (roster.GetOfficer(i)->GetSlot() == slot) return roster.GetOfficer(i);
    return nullptr;
  }
  static std::u16string Name(const bushou* b) { return std::u16string(b->GetName()); }

  bushou_manager roster;
};

TEST_F(FaceListTest, ItemsCarryTheFirstOfficerUsingTheFaceOrUnregistered) {
  Start(kaocg::kEditionExpansion);
  bushou* first = roster.GetOfficer(3);
  bushou* later = roster.GetOfficer(7);
  later->SetFace(17);
  first->SetFace(17);
  bushou* saved = roster.GetOfficer(9);
  saved->SetFace(18);
  saved->SetSavedFace(18);
  roster.GetOfficer(10)->SetFace(1219);

  const std::vector<kaocg::FaceListItem> items = kaocg::BuildFaceList(Category(0), roster, true);
  ASSERT_EQ(items.size(), 240u);
  EXPECT_EQ(items[17].face, 17);
  EXPECT_EQ(items[17].officer, first);
  // The name carries the changed mark when the face is not the saved one.
  EXPECT_EQ(items[17].text, Name(first) + u"(変更)");
  EXPECT_EQ(items[18].officer, saved);
  EXPECT_EQ(items[18].text, Name(saved));
  EXPECT_EQ(items[19].officer, nullptr);
  EXPECT_EQ(items[19].text, u"未登録");

  // The officers of the two fixed slots are listed at their fixed faces,
  // whatever their face field says.
  EXPECT_EQ(items[0].officer, BySlot(338));
  const std::vector<kaocg::FaceListItem> events = kaocg::BuildFaceList(Category(7), roster, true);
  ASSERT_EQ(events.back().face, 6026);
  EXPECT_EQ(events.back().officer, BySlot(2274));

  // In the expansion's own category the item of 1219 names its user.
  const std::vector<kaocg::FaceListItem> additions = kaocg::BuildFaceList(Category(10), roster, true);
  ASSERT_EQ(additions[6].face, 1219);
  EXPECT_EQ(additions[6].officer, roster.GetOfficer(10));
}

TEST_F(FaceListTest, UserFacesListTheirOfficersToo) {
  Start(kaocg::kEditionBase);
  roster.GetOfficer(0)->SetFace(2661);
  const std::vector<kaocg::FaceListItem> items = kaocg::BuildFaceList(Category(15), roster, false);
  ASSERT_EQ(items.size(), 40u);
  EXPECT_EQ(items[1].officer, roster.GetOfficer(0));
  // Every other officer sits on 2699, the last user face; the first wins.
  EXPECT_EQ(items[39].officer, roster.GetOfficer(1));
  EXPECT_EQ(items[2].text, u"未登録");
}

TEST(FacePicture, ContentIsAnyNonzeroByteAmongTheFirstWidthTimesHeight) {
  CDIB empty;
  EXPECT_FALSE(kaocg::PictureHasContent(empty));

  CDIB picture;
  ASSERT_TRUE(picture.Create(256, 256, nullptr, 32));
  EXPECT_FALSE(kaocg::PictureHasContent(picture));
  picture.GetBits()[256 * 256 - 1] = 1;
  EXPECT_TRUE(kaocg::PictureHasContent(picture));
  picture.GetBits()[256 * 256 - 1] = 0;
  // Past the first width x height bytes nothing counts.
  picture.GetBits()[256 * 256] = 0xFF;
  EXPECT_FALSE(kaocg::PictureHasContent(picture));

  // A picture of one bit per pixel has fewer bytes than that: all are read,
  // none beyond.
  CDIB mono;
  ASSERT_TRUE(mono.Create(64, 64, nullptr, 1));
  EXPECT_FALSE(kaocg::PictureHasContent(mono));
  mono.GetBits()[mono.GetBitsSize() - 1] = 0x80;
  EXPECT_TRUE(kaocg::PictureHasContent(mono));
}

class UserSlotTest : public kaocg_test::FaceDataTest {
 protected:
  void SetUp() override {
    UseEdition(kaocg::kEditionExpansion);
    data = dir.folder() + "data/";
  }
  // Registers a canvas of one colour into the slot of face number face.
  void Register(int face, uint8_t value) {
    CDIB large, medium, small;
    for (auto [dib, side] : {std::pair{&large, 256}, std::pair{&medium, 128}, std::pair{&small, 64}}) {
      ASSERT_TRUE(dib->Create(side, side, nullptr, 24));
      std::memset(dib->GetBits(), value, dib->GetBitsSize());
    }
    ASSERT_TRUE(kaocg_func::RegisterImportedFace(Installation(), face, &large, &medium, &small).All());
  }
  kaocg::Installation Installation() const { return {edition(), data, user()}; }
  std::string data;
};

TEST_F(UserSlotTest, ARegisteredSlotHasAPictureAnEmptyOrUnreadableOneHasNot) {
  kaocg_func::CArchiveFaceStore store(Installation());
  // Without archives nothing reads.
  EXPECT_FALSE(kaocg::HasFaceImage(store, 0));
  kaocg_test::MakeEditableArchives(user());
  Register(1705, 0x80);
  // A black picture is still a picture: the written face is opaque.
  Register(2699, 0);
  EXPECT_TRUE(kaocg::HasFaceImage(store, 5));
  EXPECT_TRUE(kaocg::HasFaceImage(store, 999));
  EXPECT_FALSE(kaocg::HasFaceImage(store, 4));
  EXPECT_FALSE(kaocg::HasFaceImage(store, 6));
  for (int outside : {-1, 1000, 1099}) EXPECT_FALSE(kaocg::HasFaceImage(store, outside)) << outside;
}

}  // namespace
