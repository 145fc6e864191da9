/*
 * Holds the fixed table of face categories and the rules that turn a category into list items, a
 * list position into a face number and a choice into a confirmable one. The table is checked at
 * compile time, so each id equals its position and each range fits the 240 places that
 * BuildFaceList indexes. BuildFaceList and IsListedFace share the filters NeverListed and
 * InExpansionGap. FaceAtPosition skips only the never-listed faces, so a position can stand 21
 * below the face its item shows, which FaceForOfficer restores.
 */
#include "facedata/FaceCategories.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>

#include "facedata/Bushou.h"
#include "facedata/Installation.h"
#include "facedata/FaceStore.h"
#include "facedata/ImageArchiveFormat.h"
#include "import/DIB.h"

namespace kaocg {
namespace {

constexpr FaceCategory kCategories[] = {
    {0, "史実武将①", 0, {240, 240}, false, false},
    {1, "史実武将②", 240, {480, 480}, false, false},
    {2, "史実武将③", 480, {720, 720}, false, false},
    {3, "史実武将④", 720, {960, 960}, false, false},
    {4, "史実武将⑤", 960, {1192, 1192}, false, false},
    {5, "姫", 4000, {4024, 4024}, false, false},
    {6, "文化人", 5001, {5013, 5013}, false, false},
    {7, "イベント", 6000, {6027, 6027}, false, false},
    {8, "諸勢力", 7000, {7016, 7016}, false, false},
    // The base game has no picture for 8179.
    {9, "登録武将", 8000, {8179, 8180}, false, false},
    {kExpansionAdditionsCategory, "ＶＴ追加", 1192, {1338, 1338}, true, false},
    {11, "追加①", 1700, {1940, 1940}, false, true},
    {12, "追加②", 1940, {2180, 2180}, false, true},
    {13, "追加③", 2180, {2420, 2420}, false, true},
    {14, "追加④", 2420, {2660, 2660}, false, true},
    {15, "追加⑤", 2660, {2700, 2700}, false, true},
};

// Faces of the registered officers' range that have no picture of their own
// and are never offered.
constexpr int kNeverListed[] = {8021, 8056, 8093, 8095, 8120};

// An officer place per face of a category: the widest category spans 240.
constexpr int kPlaces = 240;

// Each id must equal its position. Both ends must lie above start, at most kPlaces after it and
// not past kSelectablePositionEnd. User-face categories must lie within the registrable user
// faces. For example, category 9 spans 8000 to 8180, which is 180 places.
constexpr bool CategoriesAreWellFormed() {
  for (std::size_t i = 0; i < std::size(kCategories); ++i) {
    const FaceCategory& c = kCategories[i];
    if (c.id != static_cast<int>(i)) return false;
    for (int end : c.end)
      if (end <= c.start || end - c.start > kPlaces || end > kSelectablePositionEnd) return false;
    // The user faces are the slots 0 ... 999.
    if (c.userFaces && (c.start < kaocg_func::kFirstUserFace || c.end[1] > kaocg_func::kLastRegistrableFace + 1)) return false;
  }
  return true;
}
static_assert(std::size(kCategories) == kFaceCategoryCount);
static_assert(CategoriesAreWellFormed(), "ids by position, ranges within the officer places");
static_assert(kCategories[kExpansionAdditionsCategory].expansionOnly &&
              kCategories[kExpansionAdditionsCategory].start + 6 == kExpansionShiftFirst,
              "the expansion's reused faces start six places into its own category");
static_assert(std::is_sorted(std::begin(kNeverListed), std::end(kNeverListed)));

bool NeverListed(int face) {
  return std::binary_search(std::begin(kNeverListed), std::end(kNeverListed), face);
}

// The listing leaves out the faces whose pictures are those of 21 places
// earlier, which the category before already shows.
bool InExpansionGap(const FaceCategory& c, int face, bool expansion) {
  // For category 10 in the expansion this drops the 21 faces 1198 … 1218, which are the positions
  // 6 … 26 counted from its start of 1192.
  return expansion && c.id == kExpansionAdditionsCategory && face >= kExpansionShiftFirst &&
         face < kExpansionShiftFirst + kExpansionShift;
}

}  // namespace

std::span<const FaceCategory> FaceCategories() { return kCategories; }

const FaceCategory* FindFaceCategory(int id) {
  if (id < 0 || id >= kFaceCategoryCount) return nullptr;
  return &kCategories[id];
}

int CategoryEnd(const FaceCategory& c, bool expansion) { return c.end[expansion ? 1 : 0]; }

std::vector<int> OfferedCategories(int mode, bool expansion) {
  std::vector<int> ids;
  for (const FaceCategory& c : kCategories) {
    // Change mode offers every category, while register mode offers only those with userFaces (11
    // … 15 here). The expansion-only category is offered only in the expansion.
    if (!c.userFaces && mode != kFaceSelectChange) continue;
    if (c.expansionOnly && !expansion) continue;
    ids.push_back(c.id);
  }
  return ids;
}

bool IsListedFace(const FaceCategory& c, int face, bool expansion) {
  if (face < c.start || face >= CategoryEnd(c, expansion)) return false;
  return !NeverListed(face) && !InExpansionGap(c, face, expansion);
}

std::vector<FaceListItem> BuildFaceList(const FaceCategory& c, const bushou_manager& roster,
                                        bool expansion) {
  std::array<bushou*, kPlaces> places{};
  for (int i = 0; i < roster.GetCount(); ++i) {
    bushou* b = roster.GetOfficer(i);
    if (!b) continue;
    // Also an officer that is not valid takes a place with its face.
    const int place = FixedFaceOr(b->GetSlot(), b->GetFace()) - c.start;
    if (place >= 0 && place < kPlaces && !places[static_cast<std::size_t>(place)])
      places[static_cast<std::size_t>(place)] = b;
  }
  std::vector<FaceListItem> items;
  for (int face = c.start; face < CategoryEnd(c, expansion); ++face) {
    if (!IsListedFace(c, face, expansion)) continue;
    bushou* b = places[static_cast<std::size_t>(face - c.start)];
    items.push_back({face, b, b ? std::u16string(b->GetDisplayName()) : std::u16string(kUnregisteredName)});
  }
  return items;
}

int FaceAtPosition(const FaceCategory& c, int position, bool expansion) {
  if (position < 0) return -1;
  const int p = position + c.start;
  if (p >= kSelectablePositionEnd) return -1;
  int counted = 0;
  // Counts faces from start, skipping only the never-listed ones: in category 9, position 21 is
  // 8022 because 8021 is skipped. In category 10 of the expansion the gap faces are still counted,
  // so position 6 yields 1198 although the list shows 1219 there.
  for (int face = c.start; face < CategoryEnd(c, expansion); ++face) {
    if (NeverListed(face)) continue;
    if (counted++ == position) return face;
  }
  // Past the category's numbers: no list offers such a position.
  return -1;
}

int FaceForOfficer(int selectedFace, bool expansion) {
  // Undoes the shift that FaceAtPosition leaves: the faces 1198 … 1337 become 1219 … 1358.
  if (expansion && selectedFace >= kExpansionShiftFirst && selectedFace <= kExpansionShiftLast)
    return selectedFace + kExpansionShift;
  return selectedFace;
}

bool CanConfirmFace(int mode, const FaceCategory& c, int itemCount, int position,
                    const std::function<bool(int slot)>& hasFaceImage) {
  if (itemCount <= 0 || position < 0 || position >= itemCount) return false;
  const int p = position + c.start;
  if (p >= kSelectablePositionEnd) return false;
  // User slots are numbered from kFirstUserFace, so the slot is p minus it. Without a hasFaceImage
  // callback the choice cannot be confirmed.
  if (mode == kFaceSelectChange && c.userFaces) return hasFaceImage && hasFaceImage(p - kaocg_func::kFirstUserFace);
  return true;
}

bool PictureHasContent(const CDIB& picture) {
  if (picture.IsEmpty() || !picture.GetBits()) return false;
  const int w = picture.GetWidth(), h = picture.GetHeight();
  if (w <= 0 || h <= 0) return false;
  // A picture of fewer than 8 bits per pixel holds fewer bytes than pixels.
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // The check covers only the first width × height bytes, capped by the buffer size; a 40 × 50
  // picture is checked over at most 2,000 bytes.
  const std::size_t n = std::min(pixels, picture.GetBitsSize());
  const std::uint8_t* bits = picture.GetBits();
  return std::any_of(bits, bits + n, [](std::uint8_t v) { return v != 0; });
}

bool HasFaceImage(kaocg_func::IFaceStore& faces, int slot) {
  // Negative slots and slots past kLastRegistrableFace - kFirstUserFace count as empty without any
  // read. Only the large picture is read.
  if (slot < 0 || slot > kaocg_func::kLastRegistrableFace - kaocg_func::kFirstUserFace) return false;
  CDIB picture;
  if (!faces.ReadFace(kaocg_func::UserSlotImageNumber(slot, kaocg_func::kFaceLarge), &picture, false)) return false;
  return PictureHasContent(picture);
}

}  // namespace kaocg
