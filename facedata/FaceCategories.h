// The face categories of the face selection dialog and the rules behind it,
// apart from any window: which categories each mode offers, which faces a
// category lists and under which officer's name, which face a list position
// stands for, when a choice may be confirmed, and whether a user slot holds
// a picture.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

class bushou;
class bushou_manager;
class CDIB;

namespace kaocg_func {
class IFaceStore;
}

namespace kaocg {

// The two uses of the dialog: a stored face for an officer, or the user
// slot that receives an imported picture.
enum FaceSelectMode : int {
  kFaceSelectChange = 0,
  kFaceSelectRegister = 1,
};

struct FaceCategory {
  int id;             // the combo entry's item data
  const char* label;  // UTF-8
  int start;
  std::array<int, 2> end;  // excluded; base game [0], expansion edition [1]
  bool expansionOnly;      // offered only in the expansion edition
  bool userFaces;          // the user's own faces: offered in both modes
};

inline constexpr int kFaceCategoryCount = 16;
// The category whose listing leaves out the expansion's reused faces.
inline constexpr int kExpansionAdditionsCategory = 10;
// Positions at or past this face number are never confirmed.
inline constexpr int kSelectablePositionEnd = 8180;

// Every category, by id.
std::span<const FaceCategory> FaceCategories();
// The category of that id, or null.
const FaceCategory* FindFaceCategory(int id);

int CategoryEnd(const FaceCategory& c, bool expansion);

// The category ids the combo lists, in combo order.
std::vector<int> OfferedCategories(int mode, bool expansion);

// Whether face number `face` of category c appears in its list.
bool IsListedFace(const FaceCategory& c, int face, bool expansion);

// Text of a face no officer uses.
inline constexpr char16_t kUnregisteredName[] = u"未登録";

struct FaceListItem {
  int face;                 // the face number the item shows
  bushou* officer;          // the first officer in roster order using it, or null
  std::u16string text;      // that officer's display name, or kUnregisteredName
};

// The items of category c in list order.
std::vector<FaceListItem> BuildFaceList(const FaceCategory& c, const bushou_manager& roster,
                                        bool expansion);

// The face number that confirming list position `position` of category c
// yields, or -1 when there is no selection. Counted over the category's
// numbers without the never-listed ones, but not without the expansion's
// gap in category 10: there, positions from 6 on give numbers 21 lower than
// the item shows, which FaceForOfficer adds back.
int FaceAtPosition(const FaceCategory& c, int position, bool expansion);

// The face the change command gives the officer for a confirmed face.
int FaceForOfficer(int selectedFace, bool expansion);

// Whether the choice of list position `position` (-1: none) in a list of
// itemCount items may be confirmed. In change mode a user face needs a
// picture in its slot, asked through hasFaceImage(slot).
bool CanConfirmFace(int mode, const FaceCategory& c, int itemCount, int position,
                    const std::function<bool(int slot)>& hasFaceImage);

// Whether a picture read from a user slot has content: some byte among the
// first width x height bytes of its pixel data is nonzero. The written faces
// are opaque over their rows from the top, so these bytes tell a written
// slot from a cleared one.
bool PictureHasContent(const CDIB& picture);

// Whether user slot `slot` (0 ... 999) holds a picture: its large picture
// reads from the store and has content. An unreadable slot counts as
// empty.
bool HasFaceImage(kaocg_func::IFaceStore& faces, int slot);

}  // namespace kaocg
