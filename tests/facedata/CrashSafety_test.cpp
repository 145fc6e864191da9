// The registration of an imported face and the save of the assignments,
// failed at every call that changes the disk in turn (with an error, or as
// if the process ended there), then settled as the next program settles
// them: the three sizes are all the old face or all the new one, the ID
// archive the old file or the new one, and every failure is reported.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGArchive.h"
#include "facedata/KaoCGImageArchive.h"
#include "facedata/RegistrationJournal.h"
#include "import/DIB.h"
#include "facedata/Faults.h"
#include "platform/FaultInjection.h"
#include "platform/File.h"
#include "platform/Services.h"
#include "support/FileBytes.h"
#include "support/SparseArchives.h"
#include "support/TempDir.h"

namespace kaocg_func {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kFace = 1703;
constexpr int kSlot = kFace - kFirstUserFace;

// The three canvases of a face, each pixel its own colour, told apart by seed.
struct Face {
  CDIB sizes[kFaceSizeCount];
  explicit Face(std::uint8_t seed) {
    for (int s = kFaceSmall; s <= kFaceLarge; ++s) {
      const int side = kFaceGeometry[static_cast<std::size_t>(s)].textureSide;
      EXPECT_TRUE(sizes[s].Create(side, side, nullptr, 24));
      for (int y = 0; y < side; ++y) {
        std::uint8_t* row = sizes[s].GetPixelAddress(0, y);
        for (int x = 0; x < side; ++x) {
          row[3 * x] = static_cast<std::uint8_t>(x + seed);
          row[3 * x + 1] = static_cast<std::uint8_t>(y * seed);
          row[3 * x + 2] = static_cast<std::uint8_t>(x ^ y ^ seed);
        }
      }
    }
  }
};

struct FaultPlan {
  platform::FaultAction action;
  int error;
  const char* name;
};
constexpr FaultPlan kPlans[] = {
    {platform::FaultAction::kFail, ENOSPC, "disk full"},
    {platform::FaultAction::kFail, EROFS, "read-only folder"},
    {platform::FaultAction::kCrash, 0, "process ended"},
};

using kaocg_test::Faults;

class CrashSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = dir_.folder() + "user/";
    kaocg_test::MakeEditableArchives(user_);
  }
  kaocg::Installation Installation() const { return {kaocg::kEditionExpansion, dir_.folder() + "game/grp/", user_}; }
  RegistrationResult Register(Face& f) {
    return RegisterImportedFace(Installation(), kFace, &f.sizes[kFaceLarge], &f.sizes[kFaceMedium],
                                &f.sizes[kFaceSmall]);
  }
  // Per archive, large first: the header and index, the slot's entry and
  // the used-slot bitmap, as they are on disk.
  std::vector<Bytes> Snapshot() const {
    std::vector<Bytes> out;
    for (int t = kArchiveEditableLarge; t <= kArchiveEditableSmall; ++t) {
      const ArchiveConstants& c = kArchiveConstants[1][static_cast<std::size_t>(t)];
      const fs::path path = kaocg_test::EditableArchivePath(user_, t);
      Bytes b = kaocg_test::ReadBytes(path, 0, c.infoTableOffset);
      const Bytes entry = kaocg_test::ReadBytes(path, ComputedEntryOffset(c, kSlot), c.entrySize);
      const Bytes bitmap = kaocg_test::ReadBytes(path, UsedSlotBitmapOffset(c), kUsedSlotBitmapBytes);
      b.insert(b.end(), entry.begin(), entry.end());
      b.insert(b.end(), bitmap.begin(), bitmap.end());
      EXPECT_EQ(fs::file_size(path), ArchiveFileLength(c));
      out.push_back(std::move(b));
    }
    return out;
  }
  fs::path Journal() const { return fs::path(user_) / "GRP" / kJournalFileName; }

  kaocg_test::TempDir dir_;
  std::string user_;
};

TEST_F(CrashSafety, ARegistrationFailedAtAnyChangeLeavesTheOldFaceOrTheNewOneWhole) {
  Face oldFace(1), newFace(2);
  ASSERT_TRUE(Register(oldFace).All());
  const std::vector<Bytes> before = Snapshot();
  long changes = 0;
  {
    Faults counting(0, platform::FaultAction::kFail, 0);
    ASSERT_TRUE(Register(newFace).All());
    changes = counting.Changes();
  }
  const std::vector<Bytes> after = Snapshot();
  ASSERT_NE(before, after);
  // Three attributes cleared, the journal created, written and flushed with
  // its folder, the changed ranges written, three flushes, three attributes
  // set, the journal deleted and its folder flushed.
  EXPECT_GE(changes, 16);

  for (const FaultPlan& plan : kPlans) {
    for (long n = 1; n <= changes; ++n) {
      SCOPED_TRACE(std::string(plan.name) + " at change " + std::to_string(n));
      ASSERT_TRUE(Register(oldFace).All());
      ASSERT_EQ(Snapshot(), before);
      RegistrationResult r;
      {
        Faults faults(n, plan.action, plan.error);
        r = Register(newFace);
      }
      // The next program.
      const Recovery recovery = RecoverRegistration(user_);
      EXPECT_TRUE(recovery.Ok()) << recovery.file << ": " << recovery.reason;
      EXPECT_FALSE(fs::exists(Journal()));
      const std::vector<Bytes> state = Snapshot();
      if (plan.action == platform::FaultAction::kFail) {
        // A refused registration says where and why, and leaves the old face.
        EXPECT_FALSE(r.All());
        EXPECT_FALSE(r.large || r.medium || r.small);
        EXPECT_FALSE(r.file.empty());
        EXPECT_FALSE(r.reason.empty());
        EXPECT_EQ(state, before);
      } else if (r.All()) {
        EXPECT_EQ(state, after);
      } else {
        EXPECT_TRUE(state == before || state == after);
      }
    }
  }
}

// A journal whose writer still holds its lock belongs to a registration
// that is running: nothing is played back and no other registration starts.
// Once the lock is free, the old bytes go back; a journal that is not whole
// is only deleted.
TEST_F(CrashSafety, AJournalIsPlayedBackOnlyOnceItsWriterIsGoneAndOnlyWhenWhole) {
  Face oldFace(1), newFace(2);
  ASSERT_TRUE(Register(oldFace).All());
  const std::vector<Bytes> before = Snapshot();
  const ArchiveConstants& small = kArchiveConstants[1][kArchiveEditableSmall];
  const std::uint64_t at = ComputedEntryOffset(small, kSlot) + 100;
  const Bytes journal = EncodeJournal({{kArchiveEditableSmall, at, Bytes(16, 0xAB)}});
  kaocg_test::WriteFile(Journal(), journal);
  {
    std::unique_ptr<platform::File> writer =
        platform::Current().files->Open(Journal().string(), platform::kModeRead | platform::kShareExclusive);
    ASSERT_TRUE(writer);
    EXPECT_EQ(RecoverRegistration(user_).result, RecoveryResult::kBusy);
    const RegistrationResult refused = Register(newFace);
    EXPECT_FALSE(refused.All());
    EXPECT_EQ(fs::path(refused.file), Journal());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(fs::exists(Journal()));
  }
  EXPECT_EQ(RecoverRegistration(user_).result, RecoveryResult::kRolledBack);
  EXPECT_FALSE(fs::exists(Journal()));
  EXPECT_EQ(kaocg_test::ReadBytes(kaocg_test::EditableArchivePath(user_, kArchiveEditableSmall), at, 16), Bytes(16, 0xAB));

  ASSERT_TRUE(Register(oldFace).All());
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}, journal.size() - 1}) {
    SCOPED_TRACE(cut);
    kaocg_test::WriteFile(Journal(), Bytes(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_EQ(RecoverRegistration(user_).result, RecoveryResult::kDiscarded);
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_EQ(Snapshot(), before);
  }
  EXPECT_EQ(RecoverRegistration(user_).result, RecoveryResult::kNothing);
}

// A registration whose archives cannot all be opened writes none of them.
TEST_F(CrashSafety, AMissingArchiveLeavesTheOthersUntouched) {
  Face oldFace(1), newFace(2);
  ASSERT_TRUE(Register(oldFace).All());
  const fs::path small = kaocg_test::EditableArchivePath(user_, kArchiveEditableSmall);
  const Bytes smallBefore = kaocg_test::ReadBytes(small, ComputedEntryOffset(kArchiveConstants[1][kArchiveEditableSmall], kSlot), 64);
  const std::vector<Bytes> before = Snapshot();
  fs::rename(small, small.string() + ".away");
  const RegistrationResult r = Register(newFace);
  EXPECT_FALSE(r.All());
  EXPECT_EQ(fs::path(r.file), small);
  fs::rename(small.string() + ".away", small);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(fs::exists(Journal()));
}

// The save of the assignments, failed at every change in turn: the file is
// the old one or the new one and reads back; the file an interrupted save
// left beside it is gone after the next save; and it is written in one go.
TEST_F(CrashSafety, ASaveFailedAtAnyChangeLeavesTheOldArchiveOrTheNewOne) {
  std::vector<std::int32_t> oldTable(kIdTableSize), newTable(kIdTableSize);
  for (int i = 0; i < kIdTableSize; ++i) {
    oldTable[static_cast<std::size_t>(i)] = 3304 + i;
    newTable[static_cast<std::size_t>(i)] = 1700 + i % 1000;
  }
  const std::string folder = dir_.folder() + "user/";
  auto save = [&](std::vector<std::int32_t> table) {
    return TransferIdArchive(kaocg::kEditionExpansion, folder, table.data(), kModeWrite);
  };
  auto stored = [&] {
    std::vector<std::int32_t> table(kIdTableSize, -5);
    EXPECT_TRUE(TransferIdArchive(kaocg::kEditionExpansion, folder, table.data(), kModeRead));
    return table;
  };
  ASSERT_TRUE(save(oldTable));
  long changes = 0;
  {
    Faults counting(0, platform::FaultAction::kFail, 0);
    ASSERT_TRUE(save(newTable));
    changes = counting.Changes();
  }
  // The new file created, written once, flushed and renamed into place.
  EXPECT_LE(changes, 5);
  ASSERT_EQ(stored(), newTable);

  for (const FaultPlan& plan : kPlans) {
    for (long n = 1; n <= changes; ++n) {
      SCOPED_TRACE(std::string(plan.name) + " at change " + std::to_string(n));
      ASSERT_TRUE(save(oldTable));
      bool saved = false;
      {
        Faults faults(n, plan.action, plan.error);
        saved = save(newTable);
      }
      const std::vector<std::int32_t> now = stored();
      if (plan.action == platform::FaultAction::kFail) {
        EXPECT_FALSE(saved);
        EXPECT_EQ(now, oldTable);
      } else {
        EXPECT_TRUE(now == oldTable || now == newTable);
        if (saved) EXPECT_EQ(now, newTable);
      }
    }
  }
  ASSERT_TRUE(save(newTable));
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace kaocg_func
