/*
 * Maps face numbers to archive image numbers for each edition, and keeps the roster of officers
 * with their current, saved and default faces. Init builds one bushou per row of the edition's
 * officer table, each starting on its default face, with its saved face equal to it. LoadFaces
 * reads the ID archive into current faces and, for entries without the default marker, into saved
 * faces too. SaveFaces builds a table from the current faces plus the fixed extras, writes it, and
 * then marks every face saved. IsModified and the display name's changed mark both compare current
 * against saved faces.
 */
#include "facedata/Bushou.h"

#include <algorithm>
#include <array>

#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGArchive.h"
#include "facedata/OfficerTable.h"
#include "platform/Text.h"

namespace {

// One range of face numbers, end excluded, and the archive slot of its first
// face: in the shipped archives, or a user slot of the editable ones. The
// slot is the same in every size, so the image number follows from the
// archives' image number ranges.
struct FaceRange {
  int start;
  int end;
  // When set, the image number comes from the editable archives' user slots rather than from the
  // shipped archives' image range.
  bool user;
  int firstSlot;
};

// Faces falling between these ranges have no image, so FaceToImageNumber returns -1 for them; for
// example, base face 4005 maps to slot 1192 + 5 = 1197.
constexpr std::array<FaceRange, 9> kBaseRanges = {{
    {0, 1192, false, 0},
    {4000, 4024, false, 1192},
    {5001, 5013, false, 1215},
    {6000, 6027, false, 1227},
    {6050, 6052, false, 1254},
    {6090, 6095, false, 1256},
    {7000, 7016, false, 1261},
    {8000, 8180, false, 1277},
    {kaocg_func::kFirstUserFace, kaocg_func::kLastUserFace + 1, true, 0},
}};

constexpr std::array<FaceRange, 9> kExpansionRanges = {{
    {0, 1338, false, 0},
    {4000, 4024, false, 1317},
    {5001, 5013, false, 1341},
    {6000, 6036, false, 1353},
    {6050, 6052, false, 1389},
    {6095, 6106, false, 1391},
    {7000, 7016, false, 1402},
    {8000, 8180, false, 1418},
    {kaocg_func::kFirstUserFace, kaocg_func::kLastUserFace + 1, true, 0},
}};

// For a shipped range this is the first image of that size's shipped range plus firstSlot; the
// asserts below imply the base small range starts at 7410 - 1192 = 6218.
constexpr int FirstImageOf(const FaceRange& r, int size, bool expansion) {
  return r.user ? kaocg_func::UserSlotImageNumber(r.firstSlot, size)
                : kaocg_func::ShippedImages(size, expansion).first + r.firstSlot;
}
// These pin the ranges and archive constants at compile time, so editing either one without the
// other breaks the build.
static_assert(FirstImageOf(kBaseRanges[1], kaocg_func::kFaceSmall, false) == 7410);
static_assert(FirstImageOf(kExpansionRanges[7], kaocg_func::kFaceLarge, true) == 4722);
static_assert(FirstImageOf(kBaseRanges[8], kaocg_func::kFaceMedium, false) == 1102);

// Slots that belong to no officer and receive these faces at every save.
struct FixedExtras {
  int firstSlot;
  int count;
  // Slots firstSlot through firstSlot + count - 1 receive faces firstFace onward; for the base
  // edition, slots 1500-1504 get faces 6090-6094.
  int firstFace;
};
constexpr FixedExtras kBaseExtras = {1500, 5, 6090};
constexpr FixedExtras kExpansionExtras = {1350, 11, 6095};

constexpr char16_t kChangedMark[] = u"(変更)";

}  // namespace

namespace kaocg {

// A fixed slot's face is never taken from a loaded table, and it is always saved as its fixed
// value.
bool HasFixedFace(int slot) { return slot == kFixedSlotFaceZero || slot == kFixedSlotFace6026; }

int FixedFaceOr(int slot, int face) {
  if (slot == kFixedSlotFaceZero) return 0;
  if (slot == kFixedSlotFace6026) return kFixedFace6026;
  return face;
}

OfficerTableView OfficerTableOf(int edition) {
  if (IsExpansion(edition)) return {kExpansionOfficers, kExpansionOfficerCount};
  return {kBaseOfficers, kBaseOfficerCount};
}

}  // namespace kaocg

// Example: base face 5003 at the small size falls in {5001, 5013, 1215}, so it yields 6218 + 1215
// + 2 = 7435.
int FaceToImageNumber(int face, int size, int edition) {
  if (size < 0 || size >= kaocg_func::kFaceSizeCount) return -1;
  const bool expansion = kaocg::IsExpansion(edition);
  const auto& ranges = expansion ? kExpansionRanges : kBaseRanges;
  for (const FaceRange& r : ranges) {
    if (face < r.start || face >= r.end) continue;
    int n = face;
    // Within the expansion's shift band, the face is lowered by kExpansionShift before its offset
    // from the range start is taken.
    if (expansion && n >= kaocg::kExpansionShiftFirst && n <= kaocg::kExpansionShiftLast)
      n -= kaocg::kExpansionShift;
    return FirstImageOf(r, size, expansion) + n - r.start;
  }
  return -1;
}

kaocg::OfficerTableView bushou::Table() const { return kaocg::OfficerTableOf(edition_); }

// Every table read goes through this check, so an out-of-range index yields -1 or an empty name
// instead of reading past the rows.
bool bushou::IsValid() const {
  return index_ >= 0 && static_cast<std::size_t>(index_) < Table().count;
}

int bushou::GetSlot() const { return IsValid() ? Table().rows[index_].slot : -1; }

std::u16string_view bushou::GetName() const {
  return IsValid() ? std::u16string_view(Table().rows[index_].name) : std::u16string_view();
}

std::string bushou::GetNameUtf8() const { return platform::Utf16ToUtf8(GetName()); }

int bushou::GetDefaultFace() const { return IsValid() ? Table().rows[index_].defaultFace : -1; }

const char16_t* bushou::GetDisplayName() {
  // Zeroing the whole buffer first keeps the result terminated after the copy; the returned
  // pointer is this object's buffer, which the next call overwrites.
  std::fill(std::begin(displayName_), std::end(displayName_), u'\0');
  if (!IsValid()) return displayName_;
  std::u16string text(GetName());
  if (face_ != savedFace_) text += kChangedMark;
  // Names are at most 6 characters, so the mark always fits; a longer name
  // is cut rather than overrun the buffer.
  const std::size_t n = std::min<std::size_t>(text.size(), kaocg::kDisplayNameLength - 1);
  std::copy_n(text.begin(), n, displayName_);
  return displayName_;
}

int bushou::GetSmallImageNumber() const {
  // A fixed slot shows its fixed face whatever face_ holds.
  return FaceToImageNumber(kaocg::FixedFaceOr(GetSlot(), face_), kaocg_func::kFaceSmall, edition_);
}

bushou_manager::~bushou_manager() = default;

bool bushou_manager::Init(int edition) {
  edition_ = edition;
  officers_.clear();
  const std::size_t count = kaocg::OfficerTableOf(edition_).count;
  storage_ = std::make_unique<bushou[]>(count);
  officers_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    bushou& b = storage_[i];
    b = bushou(edition_);
    officers_[i] = &b;
    b.SetIndex(static_cast<int>(i));
    b.SetFace(b.GetDefaultFace());
    b.SetSavedFace(b.GetFace());
  }
  return true;
}

bushou* bushou_manager::GetOfficer(int i) const {
  if (i < 0 || i >= GetCount()) return nullptr;
  return officers_[static_cast<std::size_t>(i)];
}

bool bushou_manager::LoadFaces(const std::string& userFolder) {
  std::array<std::int32_t, kaocg_func::kIdTableSize> table;
  table.fill(kaocg_func::kNoEntry);
  if (!kaocg_func::TransferIdArchive(edition_, userFolder, table.data(), kaocg_func::kModeRead, this))
    return false;
  for (bushou* b : officers_) {
    if (!b->IsValid()) continue;
    const int slot = b->GetSlot();
    if (slot < 0 || slot >= kaocg_func::kIdTableSize) continue;
    const auto v = static_cast<std::uint32_t>(table[static_cast<std::size_t>(slot)]);
    // The default-marker bit is cleared to leave the bare face number.
    const int face = static_cast<int>(v & ~kaocg_func::kDefaultMarker);
    if (!kaocg::HasFixedFace(slot)) b->SetFace(face);
    // An entry with the default marker did not come from a save of ours: it
    // keeps the default as its saved face, so a differing face shows as
    // changed until saved.
    if ((v & kaocg_func::kDefaultMarker) == 0) b->SetSavedFace(b->GetFace());
  }
  return true;
}

void bushou_manager::BuildSaveTable(std::int32_t* table) const {
  // Slots that no valid officer or extra fills are written as kNoEntry.
  std::fill_n(table, kaocg_func::kIdTableSize, kaocg_func::kNoEntry);
  for (const bushou* b : officers_) {
    if (!b->IsValid()) continue;
    const int slot = b->GetSlot();
    if (slot < 0 || slot >= kaocg_func::kIdTableSize) continue;
    table[slot] = kaocg::FixedFaceOr(slot, b->GetFace());
  }
  const FixedExtras& extras = kaocg::IsExpansion(edition_) ? kExpansionExtras : kBaseExtras;
  // The extras are written after the officers, so they replace any officer face held in those
  // slots.
  for (int k = 0; k < extras.count; ++k) table[extras.firstSlot + k] = extras.firstFace + k;
}

bool bushou_manager::SaveFaces(const std::string& userFolder) {
  std::array<std::int32_t, kaocg_func::kIdTableSize> table;
  BuildSaveTable(table.data());
  if (!kaocg_func::TransferIdArchive(edition_, userFolder, table.data(), kaocg_func::kModeWrite, this))
    return false;
  // Saved faces move forward only after the write succeeds; if it fails, IsModified stays true.
  for (bushou* b : officers_)
    if (b->IsValid()) b->SetSavedFace(b->GetFace());
  return true;
}

bool bushou_manager::IsModified() const {
  return std::any_of(officers_.begin(), officers_.end(), [](const bushou* b) {
    return b->IsValid() && b->GetFace() != b->GetSavedFace();
  });
}

bool bushou_manager::DiffersFromDefault() const {
  return std::any_of(officers_.begin(), officers_.end(), [](const bushou* b) {
    return b->IsValid() && b->GetFace() != b->GetDefaultFace();
  });
}
