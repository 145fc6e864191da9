// The officer roster: every officer of an edition with the face
// shown now and the face last loaded or saved, and the mapping from face
// numbers to image numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "facedata/Installation.h"

namespace kaocg {
struct OfficerTableView;
inline constexpr int kFixedSlotFaceZero = 338;    // always shows face 0
inline constexpr int kFixedSlotFace6026 = 2274;   // always shows face 6026 (expansion only)
inline constexpr int kFixedFace6026 = 6026;
inline constexpr int kDisplayNameLength = 12;  // UTF-16 units, terminator included
// In the expansion the faces 1198 to 1337 reuse the pictures 21 places
// earlier.
inline constexpr int kExpansionShiftFirst = 1198;
inline constexpr int kExpansionShiftLast = 1337;
inline constexpr int kExpansionShift = 21;

// Whether the officer of that ID slot always shows its own fixed face: such
// an officer is never listed, and no change or reset touches its face.
bool HasFixedFace(int slot);
// The face an officer of that ID slot shows: the two fixed slots always
// carry theirs, every other officer its face.
int FixedFaceOr(int slot, int face);
}  // namespace kaocg

// The image number of a face in one size (0 small, 1 medium, 2 large) for an
// edition, or -1 when the size is another or no range holds the face.
int FaceToImageNumber(int face, int size, int edition);

// One officer. The name, ID slot and default face come from the officer
// table of its edition.
class bushou {
 public:
  explicit bushou(int edition = kaocg::kEditionNone) : edition_(edition) {}
  virtual ~bushou() = default;

  bool IsValid() const;
  int GetSlot() const;
  std::u16string_view GetName() const;  // empty when not valid
  std::string GetNameUtf8() const;
  int GetDefaultFace() const;
  // The name, followed by "(変更)" when face differs from saved face;
  // refreshed on every call. Empty when not valid.
  const char16_t* GetDisplayName();
  int GetSmallImageNumber() const;

  int GetFace() const { return face_; }
  void SetFace(int face) { face_ = face; }
  int GetSavedFace() const { return savedFace_; }
  void SetSavedFace(int face) { savedFace_ = face; }
  int GetIndex() const { return index_; }
  void SetIndex(int index) { index_ = index; }
  int GetEdition() const { return edition_; }

 private:
  kaocg::OfficerTableView Table() const;

  int edition_;
  int face_ = -1;
  int savedFace_ = -1;
  int index_ = -1;
  char16_t displayName_[kaocg::kDisplayNameLength] = {};
};

// The roster: the officers in officer-index order.
class bushou_manager {
 public:
  bushou_manager() = default;
  virtual ~bushou_manager();
  bushou_manager(const bushou_manager&) = delete;
  bushou_manager& operator=(const bushou_manager&) = delete;

  // One officer per row of the edition's table, each showing its default
  // face; the ID archive of that edition is the one loaded and saved. Always
  // true.
  bool Init(int edition);
  int GetEdition() const { return edition_; }
  int GetCount() const { return static_cast<int>(officers_.size()); }
  // The officer at position i, or null outside 0 .. GetCount() - 1.
  bushou* GetOfficer(int i) const;

  // Reads the faces from the ID archive; false (officers unchanged) when it
  // cannot be read.
  bool LoadFaces(const std::string& userFolder);
  // Writes every officer's face and the fixed extra slots to the ID archive;
  // on success every saved face becomes the face.
  bool SaveFaces(const std::string& userFolder);
  // Fills table (kIdTableSize entries) as SaveFaces writes it.
  void BuildSaveTable(std::int32_t* table) const;

  bool IsModified() const;
  bool DiffersFromDefault() const;

 private:
  int edition_ = kaocg::kEditionNone;
  std::vector<bushou*> officers_;
  // The roster owns its officers as one array, so that no owner can forget
  // to release them.
  std::unique_ptr<bushou[]> storage_;
};
