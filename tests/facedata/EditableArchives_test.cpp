/*
 * Checks PrepareEditableArchives, which copies the three editable archives from a game data folder
 * into the user's GRP folder. The fixture writes only a link-archive prefix per archive into a
 * temporary data folder. Prepare runs the function with a directory creator and a callback that
 * counts steps. The tests check the first run (large copy patched and read-only, the other two
 * byte-identical), later runs that keep existing copies and recopy only missing ones, a missing
 * source that stops the sequence, and a damaged header that cannot grow the copy.
 */
#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup/Environment.h"
#include "facedata/EditableArchives.h"
#include "facedata/ImageArchiveFormat.h"
#include "facedata/LinkArchive.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace kaocg_func {
namespace {

namespace fs = std::filesystem;

using kaocg_test::ReadFileBytes;

// True only when the status query succeeded, at least one permission bit is set and none of the
// three write bits is; a path whose status cannot be read, or a file with no permission bits at
// all, does not count as read-only.
bool IsReadOnly(const fs::path& path) {
  std::error_code ec;
  const fs::perms p = fs::status(path, ec).permissions();
  return !ec && (p & fs::perms::all) != fs::perms::none && (p & (fs::perms::owner_write | fs::perms::group_write |
                                                                  fs::perms::others_write)) == fs::perms::none;
}

class EditableArchivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both folders are kept as strings ending in '/'. Only the data folder is created here, so the
    // user folder and its GRP subfolder are left for the call under test to make through its
    // directory callback.
    data_ = (dir_.path() / "game" / "grp").string() + "/";
    user_ = (dir_.path() / "Documents" / "ZEVA" / "Velmora13").string() + "/";
    fs::create_directories(data_);
    // The game's editable archives: for the copy step only their header and
    // info table matter, so the prefix stands for the whole file.
    for (int t = kArchiveEditableLarge; t <= kArchiveEditableSmall; ++t) {
      // The prefix comes from the first row of kArchiveConstants for each editable kind; the loop
      // relies on the kinds from large to small being consecutive numbers.
      const std::vector<uint8_t> prefix = BuildLinkPrefix(kArchiveConstants[0][t]);
      // t - kArchiveEditableLarge maps the kind onto 0..2, so kShipped must list the large, medium
      // and small names in that order.
      std::ofstream(fs::path(data_) / kShipped[t - kArchiveEditableLarge], std::ios::binary)
          .write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
    }
  }

  // Each test passes its own counter and the lambda adds one per step callback; a full run reports
  // three steps even when nothing needs copying.
  PrepareResult Prepare(int* steps) {
    return PrepareEditableArchives(user_, data_, [](std::string_view p) { return kaocg::CreateDirectoryPath(p); },
                                   [steps] { ++*steps; });
  }
  // The user's copy lives in a GRP subfolder, while the source sits directly in the data folder.
  fs::path Copy(int k) const { return fs::path(user_) / "GRP" / kShipped[k]; }
  fs::path Source(int k) const { return fs::path(data_) / kShipped[k]; }

  static constexpr const char* kShipped[3] = {"EDIT_KAO_L.S13", "EDIT_KAO_M.S13", "EDIT_KAO_S.S13"};
  kaocg_test::TempDir dir_;
  std::string data_, user_;
};

TEST_F(EditableArchivesTest, FirstRunCopiesAllThreeAndPreparesTheLargeOne) {
  int steps = 0;
  ASSERT_EQ(Prepare(&steps), PrepareResult::kOk);
  EXPECT_EQ(steps, 3);
  const std::vector<uint8_t> large = ReadFileBytes(Copy(0));
  std::vector<uint8_t> expected = ReadFileBytes(Source(0));
  ASSERT_EQ(large.size(), expected.size());
  for (uint32_t i = 0; i < kUserSlotCount; ++i) {
    // Each user-slot record is 12 bytes from offset 8832, and its bytes 8..11 become two
    // little-endian 16-bit values of 240; for i = 2 the record starts at 8856 and bytes 8864..8867
    // change.
    uint8_t* record = expected.data() + 8832 + 12 * i;
    record[8] = 240, record[9] = 0, record[10] = 240, record[11] = 0;
  }
  EXPECT_EQ(large, expected);
  // Only the large copy is checked for losing its write bits.
  EXPECT_TRUE(IsReadOnly(Copy(0)));
  EXPECT_EQ(ReadFileBytes(Copy(1)), ReadFileBytes(Source(1)));
  EXPECT_EQ(ReadFileBytes(Copy(2)), ReadFileBytes(Source(2)));
}

TEST_F(EditableArchivesTest, LaterRunsCopyOnlyWhatIsMissing) {
  EXPECT_FALSE(EditableArchivesPresent(user_));
  int steps = 0;
  ASSERT_EQ(Prepare(&steps), PrepareResult::kOk);
  EXPECT_TRUE(EditableArchivesPresent(user_));
  // The user's copies change from here on; a second run must keep them.
  fs::permissions(Copy(0), fs::perms::owner_write, fs::perm_options::add);
  // Puts 7 into byte 8 of the first record, a value preparing does not write, so any overwrite by
  // the second run would show.
  std::fstream(Copy(0), std::ios::binary | std::ios::in | std::ios::out).seekp(8832 + 8).put(7);
  const std::vector<uint8_t> large = ReadFileBytes(Copy(0));
  fs::remove(Copy(1));
  EXPECT_FALSE(EditableArchivesPresent(user_));
  // Growing the source by one byte makes the later equality prove the missing copy was taken from
  // the source as it is now.
  std::ofstream(Source(1), std::ios::binary | std::ios::app).put('M');

  steps = 0;
  ASSERT_EQ(Prepare(&steps), PrepareResult::kOk);
  // The step count stays three although only the medium archive is copied this time.
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(ReadFileBytes(Copy(0)), large);
  EXPECT_EQ(ReadFileBytes(Copy(1)), ReadFileBytes(Source(1)));
}

TEST_F(EditableArchivesTest, AMissingSourceStopsAfterTheCopiesBeforeIt) {
  // Without the medium source, the large copy is made before the failure and the small one is
  // never attempted.
  fs::remove(Source(1));
  int steps = 0;
  EXPECT_EQ(Prepare(&steps), PrepareResult::kCopyFailed);
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(fs::exists(Copy(0)));
  EXPECT_FALSE(fs::exists(Copy(1)));
  EXPECT_FALSE(fs::exists(Copy(2)));
}

TEST_F(EditableArchivesTest, ADamagedHeaderNeverMakesTheCopyGrow) {
  std::vector<uint8_t> bytes = ReadFileBytes(Source(0));
  StoreLE32(bytes.data() + 4, 0xFFFFFFFF);                // entry count
  StoreLE32(bytes.data() + 16, static_cast<uint32_t>(bytes.size() - 20));  // info table near the end
  std::ofstream(Source(0), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  int steps = 0;
  // With a count of 0xFFFFFFFF and the table 20 bytes before the end, only one 12-byte record fits
  // (size - 20 to size - 8); a second would end 4 bytes past the end, so preparing must stop at
  // the file's end.
  ASSERT_EQ(Prepare(&steps), PrepareResult::kOk);
  const std::vector<uint8_t> copy = ReadFileBytes(Copy(0));
  // Equal sizes show nothing was written past the source's end.
  ASSERT_EQ(copy.size(), bytes.size());
  // The one record that lies wholly inside the file was prepared.
  EXPECT_EQ(copy[bytes.size() - 20 + 8], 240);
}

}  // namespace
}  // namespace kaocg_func
