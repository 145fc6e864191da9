// The read session of the thumbnail build: every read gives what a single
// read with the header gives, each archive is opened once for reading and
// closed when the session ends, and the editable archives stay read-only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "facedata/FaceMask.h"
#include "facedata/FaceReadSession.h"
#include "facedata/FaceTexture.h"
#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGImageArchive.h"
#include "facedata/LinkArchive.h"
#include "import/DIB.h"
#include "platform/File.h"
#include "platform/FileAttributes.h"
#include "platform/Services.h"
#include "support/SparseArchives.h"
#include "support/TempDir.h"

namespace kaocg_func {
namespace {

namespace fs = std::filesystem;

using kaocg_test::MakeArchive;

// Patches bytes into an existing archive by first adding owner write permission, so it also works
// on the read-only editable archives, and then restoring the exact earlier permissions, so later
// read-only checks still see the state the code under test left.
void WriteBytes(const fs::path& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
  const fs::perms before = fs::status(path).permissions();
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  {
    // Opening with both in and out keeps the existing contents and overwrites only the bytes
    // written; out alone would truncate the archive.
    std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(offset));
    io.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  fs::permissions(path, before);
}

// A failed status call counts as not read-only, so a missing archive never passes these checks.
bool IsReadOnly(const fs::path& path) {
  std::error_code error;
  const fs::perms perms = fs::status(path, error).permissions();
  return !error && (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
                       fs::perms::none;
}

// An entry of a face size whose every colour byte is value, masked.
std::vector<uint8_t> Entry(int faceSize, uint8_t value) {
  const FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(faceSize)];
  std::vector<uint8_t> rgba(static_cast<std::size_t>(g.textureSide) * g.textureSide * 4);
  // Channels of one pixel differ by 40 and the value rises by one every 256 bytes (64 pixels),
  // wrapping through the cast. For example, value 3 at i = 257 (green of pixel 64) gives 3 + 40 +
  // 1 = 44.
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(value + i % 4 * 40 + i / 256);
  // The mask is applied before encoding, so the stored entry holds the masked picture.
  ApplyFaceMask(faceSize, rgba.data());
  std::vector<uint8_t> entry(g.entrySize, 0);
  // EncodeFaceTexture returns 0 on failure; the check does not stop the test, so a failed encode
  // still returns the zero-filled entry of full size.
  EXPECT_NE(EncodeFaceTexture(rgba, g.textureSide, g.textureSide, entry.data(), g.entrySize), 0u);
  return entry;
}

// Passes every call to the services in force and records the opens and the
// attribute changes.
class RecordingFiles final : public platform::IFiles, public platform::IFileAttributes {
 public:
  // Captures the services in force at construction, so it must be built before it is installed as
  // the current services; otherwise its calls would reach itself.
  RecordingFiles() : inner_(platform::Current()) {}

  struct OpenCall {
    std::string path;
    unsigned flags;
  };
  std::vector<OpenCall> opens;
  std::vector<std::pair<std::string, uint32_t>> attributeChanges;

  // Every open is recorded before it is passed on, failed ones included, so the count reflects
  // attempts.
  std::unique_ptr<platform::File> Open(std::string_view path, unsigned flags) override {
    opens.push_back({std::string(path), flags});
    return inner_.files->Open(path, flags);
  }
  bool CreateDirectory(std::string_view path) override { return inner_.files->CreateDirectory(path); }
  bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) override {
    return inner_.files->CopyFile(from, to, failIfExists);
  }
  bool DeleteFile(std::string_view path) override { return inner_.files->DeleteFile(path); }
  std::unique_ptr<platform::File> CreateBeside(std::string_view path, std::string* created) override {
    return inner_.files->CreateBeside(path, created);
  }
  bool ReplaceFile(std::string_view from, std::string_view to) override {
    return inner_.files->ReplaceFile(from, to);
  }
  bool FlushFolder(std::string_view folder) override { return inner_.files->FlushFolder(folder); }
  uint32_t GetAttributes(std::string_view path) override { return inner_.attributes->GetAttributes(path); }
  bool SetAttributes(std::string_view path, uint32_t attributes) override {
    // Recorded before forwarding, whether or not the change succeeds.
    attributeChanges.emplace_back(std::string(path), attributes);
    return inner_.attributes->SetAttributes(path, attributes);
  }

 private:
  platform::Services inner_;
};

class FaceReadSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = (dir_.path() / "user").string() + "/";
    data_ = (dir_.path() / "game" / "grp").string() + "/";
    fs::create_directories(data_);
  }
  // Built from the current edition_, so a test that changes edition_ gets the matching
  // installation on its next call.
  kaocg::Installation Installation() const { return {edition_, data_, user_}; }
  fs::path Editable(int archiveType) const { return kaocg_test::EditableArchivePath(user_, archiveType); }
  fs::path Shipped(int archiveType) const {
    // Indexed by archive type, so only the first three type values are valid here.
    static const char* const names[] = {"KAO_L.s13", "KAO_M.s13", "KAO_S.s13"};
    return fs::path(data_) / names[archiveType];
  }

  // A shipped small archive and the three editable ones, a few entries of
  // each written, one shipped index record pointing at another entry and
  // one at the end of the file.
  void MakeInstallation() {
    const bool expansion = kaocg::IsExpansion(edition_);
    // The constants table is indexed by edition row, with 1 for the expansion, and then by archive
    // type.
    const ArchiveConstants& c = kArchiveConstants[expansion ? 1 : 0][kArchiveShippedSmall];
    MakeArchive(Shipped(kArchiveShippedSmall), c);
    for (uint32_t slot : {0u, 1u, 7u, c.entryCount - 1})
      WriteBytes(Shipped(kArchiveShippedSmall), ComputedEntryOffset(c, slot), Entry(kFaceSmall, uint8_t(slot * 3)));
    // The index starts after a 32-byte header with 8-byte records, so record k sits at 32 + 8k.
    // Record 5 (offset 72) is pointed at slot 7's entry, and record 6 (offset 80) is pointed 100
    // bytes before the end of the file, so an entry there would run past the end.
    std::vector<uint8_t> record(4);
    StoreLE32(record.data(), static_cast<uint32_t>(ComputedEntryOffset(c, 7)));
    WriteBytes(Shipped(kArchiveShippedSmall), 32 + 8 * 5, record);
    StoreLE32(record.data(), static_cast<uint32_t>(ArchiveFileLength(c) - 100));
    WriteBytes(Shipped(kArchiveShippedSmall), 32 + 8 * 6, record);

    kaocg_test::MakeEditableArchives(user_);
    for (int size = kFaceSmall; size <= kFaceLarge; ++size) {
      const int type = EditableArchiveOf(size);
      // Editable archives always use the expansion row of the constants, whatever the edition.
      const ArchiveConstants& e = kArchiveConstants[1][static_cast<std::size_t>(type)];
      for (uint32_t slot : {0u, 2u, 1099u})
        WriteBytes(Editable(type), ComputedEntryOffset(e, slot), Entry(size, uint8_t(100 + slot)));
    }
  }

  // Any size other than small or medium maps to the large editable archive.
  static int EditableArchiveOf(int faceSize) {
    return faceSize == kFaceSmall ? kArchiveEditableSmall
           : faceSize == kFaceMedium ? kArchiveEditableMedium
                                     : kArchiveEditableLarge;
  }

  // The image numbers the tests read: every written entry and its
  // neighbours, both ends of every range, and numbers outside the ranges.
  std::vector<int> Numbers() const {
    const bool expansion = kaocg::IsExpansion(edition_);
    std::vector<int> n = {0, -5, 1101, 2202, 3303, 9999, 1, 2, 3, 1100, 1102, 1104, 2201, 2203, 2204, 2205, 3302};
    const ImageNumberRange& small = ShippedImages(kFaceSmall, expansion);
    // The offsets include 0, 1 and 7, the slots written in MakeInstallation, and 5 and 6, the
    // index records patched there, plus unwritten neighbours.
    for (int k : {0, 1, 2, 5, 6, 7, 8}) n.push_back(small.first + k);
    n.push_back(small.last);
    n.push_back(small.last + 1);
    // MakeInstallation never creates the large shipped archive, so this number exercises a missing
    // file.
    n.push_back(ShippedImages(kFaceLarge, expansion).first);  // its archive is missing
    return n;
  }

  // Reads every number alone and then through one session (which holds
  // the archives it opened against single reads); the results must agree,
  // and so must the pictures, byte for byte.
  void ExpectSessionReadsAsSingleReads(const std::string& label) {
    const std::vector<int> numbers = Numbers();
    // All single reads happen before the session exists. Because the session holds its archives
    // exclusively, a single read made while it lives would fail to open them.
    std::vector<CDIB> single(numbers.size());
    std::vector<bool> singleOk;
    for (std::size_t i = 0; i < numbers.size(); ++i)
      singleOk.push_back(TransferFaceImage(Installation(), numbers[i], &single[i], kModeRead, true));
    CFaceReadSession session(Installation());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const int n = numbers[i];
      const CDIB& alone = single[i];
      CDIB viaSession;
      const bool a = singleOk[i];
      const bool s = session.Read(n, &viaSession);
      // The first mismatch ends the comparison. The label names the edition or damage, so the
      // failure can be traced.
      ASSERT_EQ(s, a) << label << ": image number " << n;
      ASSERT_EQ(viaSession.IsEmpty(), alone.IsEmpty()) << label << ": " << n;
      // Empty pictures are compared only by emptiness. Their dimensions and bits are not checked.
      if (alone.IsEmpty()) continue;
      ASSERT_EQ(viaSession.GetWidth(), alone.GetWidth()) << n;
      ASSERT_EQ(viaSession.GetHeight(), alone.GetHeight()) << n;
      ASSERT_EQ(viaSession.GetBitCount(), alone.GetBitCount()) << n;
      ASSERT_EQ(viaSession.GetBitsSize(), alone.GetBitsSize()) << n;
      // The byte count is taken from the single read only after the sizes have been asserted
      // equal.
      EXPECT_EQ(std::memcmp(viaSession.GetBits(), alone.GetBits(), alone.GetBitsSize()), 0)
          << label << ": image number " << n;
    }
  }

  kaocg_test::TempDir dir_;
  std::string user_, data_;
  int edition_ = kaocg::kEditionExpansion;
};

TEST_F(FaceReadSessionTest, ReadsWhatSingleReadsReadInBothEditions) {
  // The files are rebuilt for each edition. The data folder is recreated after removal because the
  // shipped archive is written into it.
  for (int edition : {kaocg::kEditionExpansion, kaocg::kEditionBase}) {
    edition_ = edition;
    kaocg_test::RemoveTree(dir_.path() / "user");
    kaocg_test::RemoveTree(data_);
    fs::create_directories(data_);
    MakeInstallation();
    ExpectSessionReadsAsSingleReads(edition == kaocg::kEditionBase ? "base game" : "expansion");
  }
}

TEST_F(FaceReadSessionTest, OpensEachArchiveOnceForReadingAndClosesItAtTheEnd) {
  MakeInstallation();
  RecordingFiles recorder;
  // The recorder fills both the file slot and the attribute slot, so opens and attribute changes
  // made by the session are both observed.
  const platform::ScopedServices scope(
      platform::Services{nullptr, nullptr, nullptr, &recorder, nullptr, &recorder, nullptr});
  const fs::path small = Editable(kArchiveEditableSmall);
  {
    CFaceReadSession session(Installation());
    // Nothing is opened when the session is constructed; archives are opened on first use.
    EXPECT_FALSE(session.IsOpen(kArchiveEditableSmall));
    CDIB dib;
    for (int n = 2203; n <= 3302; ++n) session.Read(n, &dib);
    for (int n = 6502; n <= 6520; ++n) session.Read(n, &dib);
    EXPECT_TRUE(session.IsOpen(kArchiveEditableSmall));
    EXPECT_TRUE(session.IsOpen(kArchiveShippedSmall));
    EXPECT_FALSE(session.IsOpen(kArchiveEditableLarge));

    // Over a thousand reads produce exactly two opens, which shows that each archive used is
    // opened once and then reused.
    ASSERT_EQ(recorder.opens.size(), 2u);
    for (const RecordingFiles::OpenCall& o : recorder.opens)
      EXPECT_EQ(o.flags, platform::kModeRead | platform::kShareExclusive) << o.path;
    // The editable archive was made writable only for the open and is
    // read-only on disk while the session reads on; the shipped one was
    // left alone.
    ASSERT_EQ(recorder.attributeChanges.size(), 2u);
    EXPECT_EQ(recorder.attributeChanges[0].second, platform::kAttrNormal);
    EXPECT_EQ(recorder.attributeChanges[1].second, platform::kAttrReadOnly);
    EXPECT_EQ(recorder.attributeChanges[0].first, recorder.opens[0].path);
    EXPECT_TRUE(IsReadOnly(small));
    // Held while the session lives, as during a single read.
    EXPECT_EQ(platform::Current().files->Open(small.string(), platform::kModeRead | platform::kShareExclusive),
              nullptr);
  }
  // After the session ends, the archive is still read-only and both archives can be opened
  // exclusively again. Each temporary File is released at the end of its statement.
  EXPECT_TRUE(IsReadOnly(small));
  for (const fs::path& p : {small, Shipped(kArchiveShippedSmall)})
    EXPECT_NE(platform::Current().files->Open(p.string(), platform::kModeRead | platform::kShareExclusive),
              nullptr)
        << p << " is still held";
}

TEST_F(FaceReadSessionTest, DamagedHeadersAndIndexesFailAsSingleReadsDo) {
  // All damage is applied to the base-edition shipped small archive.
  edition_ = kaocg::kEditionBase;
  const fs::path path = Shipped(kArchiveShippedSmall);
  struct Damage {
    const char* what;
    std::function<void()> apply;
  };
  // Header fields sit at offsets 0, 4, 8 and 16. The cuts leave 20 bytes (inside the 32-byte
  // header), 58 bytes (two bytes into record 3) and 104 bytes (records 0 to 8 whole).
  const std::vector<Damage> damages = {
      {"none", [] {}},
      {"wrong magic", [&] { WriteBytes(path, 0, {'L', 'I', 'N', 'C'}); }},
      {"count of the other edition", [&] { WriteBytes(path, 4, {0x3E, 0x06, 0, 0}); }},
      {"constant not 32", [&] { WriteBytes(path, 8, {33, 0, 0, 0}); }},
      {"info table moved", [&] { WriteBytes(path, 16, {0, 0, 0, 0}); }},
      {"header cut short", [&] { fs::resize_file(path, 20); }},
      {"index cut inside record 3", [&] { fs::resize_file(path, 32 + 8 * 3 + 2); }},
      {"index cut after record 8", [&] { fs::resize_file(path, 32 + 8 * 9); }},
      {"empty file", [&] { fs::resize_file(path, 0); }},
      {"index points past the end", [&] { WriteBytes(path, 32, {0xF0, 0xFF, 0xFF, 0xFF}); }},
  };
  for (const Damage& d : damages) {
    // Each damage starts from a freshly made installation, so earlier damage does not carry over.
    kaocg_test::RemoveTree(dir_.path() / "user");
    MakeInstallation();
    d.apply();
    ExpectSessionReadsAsSingleReads(d.what);
  }
}

TEST_F(FaceReadSessionTest, AnArchiveThatCannotBeOpenedIsTriedAgainAtTheNextRead) {
  MakeInstallation();
  const fs::path small = Editable(kArchiveEditableSmall);
  const fs::path aside = small.string() + ".aside";
  // Renaming the archive away makes its open fail without touching its contents. The file is
  // restored under the same name afterwards.
  fs::rename(small, aside);
  CFaceReadSession session(Installation());
  CDIB dib;
  EXPECT_FALSE(session.Read(2203, &dib));
  EXPECT_FALSE(session.IsOpen(kArchiveEditableSmall));
  // A failed read must not leave an empty archive behind.
  EXPECT_FALSE(fs::exists(small)) << "a failed read created the archive";
  fs::rename(aside, small);
  // The earlier failure is not remembered: the next read tries the open again and succeeds.
  EXPECT_TRUE(session.Read(2203, &dib));
  EXPECT_TRUE(IsReadOnly(small));

  // Held by another program at its first read: that read fails and the
  // archive is read-only again, as after a single read.
  const fs::path medium = Editable(kArchiveEditableMedium);
  {
    // This outside exclusive holder makes the session's first open of the medium archive fail.
    std::unique_ptr<platform::File> holder =
        platform::Current().files->Open(medium.string(), platform::kModeRead | platform::kShareExclusive);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(session.Read(1102, &dib));
    EXPECT_TRUE(IsReadOnly(medium));
  }
  // Once the holder is released, the same session opens the archive and reads.
  EXPECT_TRUE(session.Read(1102, &dib));
}

}  // namespace
}  // namespace kaocg_func
