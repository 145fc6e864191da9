/*
 * Tests the face picture archives through TransferFaceImage, RegisterImportedFace and
 * CKaoCGImageArchive. Writes place a G1T entry for a 24-bit face into one of the three editable
 * archives in the user folder, set the slot's bit in the used-slot bitmap at the end of the file,
 * and leave the archive read-only. Reads decode an entry into a 32-bit top-down picture with the
 * face mask applied. Shipped archives are reached through their index records and are refused if
 * they belong to the other edition. Damaged archives and entries must fail and leave the picture
 * empty, and DecodeEntry must give exactly what the general decoding route gives.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "facedata/FaceMask.h"
#include "facedata/FaceTexture.h"
#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGImageArchive.h"
#include "facedata/LinkArchive.h"
#include "import/DIB.h"
#include "platform/File.h"
#include "platform/Services.h"
#include "support/FileBytes.h"
#include "support/SparseArchives.h"
#include "support/TempDir.h"
#include "zfx/BinaryStream.h"
#include "zfx/G1TFile.h"

namespace kaocg_func {
namespace {

namespace fs = std::filesystem;

using kaocg_test::MakeArchive;
using kaocg_test::ReadBytes;

// Editable archives are left read-only, so owner write is added first. The stream opens for both
// input and output, which overwrites bytes at the offset without truncating the rest of the file.
void WriteBytes(const fs::path& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(static_cast<std::streamoff>(offset));
  io.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// False when the status cannot be read (e.g. a missing file) or when no permission bit is set;
// otherwise true only when no write bit is set for owner, group or others.
bool IsReadOnly(const fs::path& path) {
  std::error_code ec;
  const fs::perms p = fs::status(path, ec).permissions();
  return !ec && (p & fs::perms::all) != fs::perms::none && (p & (fs::perms::owner_write | fs::perms::group_write |
                                                                  fs::perms::others_write)) == fs::perms::none;
}

// A 24-bit canvas of a face size, top row first, with a pattern that gives
// every pixel its own colour.
std::unique_ptr<CDIB> Canvas(int side, uint8_t seed = 0) {
  // A side of up to 256 keeps the colours distinct, since blue less the seed gives x and green
  // gives y.
  auto dib = std::make_unique<CDIB>();
  EXPECT_TRUE(dib->Create(side, side, nullptr, 24));
  for (int y = 0; y < side; ++y) {
    uint8_t* row = dib->GetPixelAddress(0, y);
    for (int x = 0; x < side; ++x) {
      row[3 * x] = static_cast<uint8_t>(x + seed);          // blue
      row[3 * x + 1] = static_cast<uint8_t>(y);             // green
      row[3 * x + 2] = static_cast<uint8_t>(x ^ y ^ seed);  // red
    }
  }
  return dib;
}

// An entry as the game ships it: one G1T with the extended header.
std::vector<uint8_t> ShippedEntry(int faceSize, uint8_t value) {
  // Fills the face's texture with one grey value, applies the size's mask, and encodes it into an
  // entry of the archive's entry size. The encoder must fill the entry exactly, and the name
  // passed is the texture name written into the entry.
  const FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(faceSize)];
  std::vector<uint8_t> rgba(static_cast<std::size_t>(g.textureSide) * g.textureSide * 4, value);
  ApplyFaceMask(faceSize, rgba.data());
  std::vector<uint8_t> entry(g.entrySize, 0);
  EXPECT_EQ(EncodeFaceTexture(rgba, g.textureSide, g.textureSide, entry.data(), g.entrySize, L"DxTexture_Face"),
            g.entrySize);
  return entry;
}

class ImageArchiveTest : public ::testing::Test {
 protected:
  // The user folder and the game's grp data folder are separate, and every test starts on the
  // expansion edition unless it switches.
  void SetUp() override {
    user_ = (dir_.path() / "user").string() + "/";
    data_ = (dir_.path() / "game" / "grp").string() + "/";
    fs::create_directories(data_);
    UseEdition(kaocg::kEditionExpansion);
  }
  void UseEdition(int edition) { edition_ = edition; }
  kaocg::Installation Installation() const { return {edition_, data_, user_}; }

  fs::path Editable(int archiveType) const { return kaocg_test::EditableArchivePath(user_, archiveType); }
  // Shipped archive types 0 to 2 index the large, medium and small file names in the data folder.
  fs::path Shipped(int archiveType) const {
    static const char* const names[] = {"KAO_L.s13", "KAO_M.s13", "KAO_S.s13"};
    return fs::path(data_) / names[archiveType];
  }
  // All three editable archives, read-only as the transfers leave them.
  void MakeEditableArchives() { kaocg_test::MakeEditableArchives(user_); }

  // Writes always go through with the header; only reads test both header settings.
  bool Write(int imageNumber, CDIB* dib) { return TransferFaceImage(Installation(), imageNumber, dib, kModeWrite, true); }
  bool Read(int imageNumber, CDIB* dib, bool withHeader = true) {
    return TransferFaceImage(Installation(), imageNumber, dib, kModeRead, withHeader);
  }

  kaocg_test::TempDir dir_;
  std::string user_, data_;
  int edition_ = kaocg::kEditionNone;
};

// Image number 1 is slot 0 of the large editable archive. Entries start at 22048 with a stride of
// 262200 + 8, so slot 1099 ends at 22048 + 1099 × 262208 + 262200 = 288450840, where the 138-byte
// bitmap (1104 bits) starts and runs to the end of the file.
TEST_F(ImageArchiveTest, WritingSlotZeroOfTheLargeArchiveTouchesExactlyItsEntryAndBit) {
  MakeEditableArchives();
  const fs::path large = Editable(kArchiveEditableLarge);
  auto canvas = Canvas(256);
  ASSERT_TRUE(Write(1, canvas.get()));

  EXPECT_EQ(fs::file_size(large), 288450978u);
  const std::vector<uint8_t> entry = ReadBytes(large, 22048, 262200);
  ASSERT_EQ(entry.size(), 262200u);
  EXPECT_EQ(std::memcmp(entry.data(), "GT1G0600", 8), 0);
  // The editor's face is 44 + 256 x 256 x 4 bytes; the file size field says so.
  EXPECT_EQ(LoadLE32(entry.data() + 8), 262188u);
  // Nothing before the entry but the header and index, which it rewrites
  // with the same values.
  EXPECT_EQ(ReadBytes(large, 22040, 8), std::vector<uint8_t>(8, 0));
  // The 8 bytes after the entry still hold zeros, so the write stayed within its 262200 bytes.
  EXPECT_EQ(ReadBytes(large, 22048 + 262200, 8), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(ReadBytes(large, 0, 22048), BuildLinkPrefix(kArchiveConstants[1][kArchiveEditableLarge]));
  // Only bit 0 of the bitmap, the bit for slot 0, may be set.
  const std::vector<uint8_t> bitmap = ReadBytes(large, 288450840, 138);
  ASSERT_EQ(bitmap.size(), 138u);
  EXPECT_EQ(bitmap[0], 0x01);
  for (std::size_t i = 1; i < bitmap.size(); ++i) EXPECT_EQ(bitmap[i], 0) << i;
  EXPECT_TRUE(IsReadOnly(large));
}

// 1100, 2201 and 3302 are slot 1099, the last slot, of the large, medium and small editable
// archives.
TEST_F(ImageArchiveTest, LastSlotsOfEveryEditableArchive) {
  MakeEditableArchives();
  struct Case {
    int imageNumber, archiveType, side;
  };
  for (const Case& c : {Case{1100, kArchiveEditableLarge, 256}, Case{2201, kArchiveEditableMedium, 128},
                        Case{3302, kArchiveEditableSmall, 64}}) {
    const ArchiveConstants& k = kArchiveConstants[1][c.archiveType];
    auto canvas = Canvas(c.side);
    ASSERT_TRUE(Write(c.imageNumber, canvas.get())) << c.imageNumber;
    const fs::path path = Editable(c.archiveType);
    // Slot 1099's entry offset, using the same stride of entry size plus 8 as slot 0's neighbours.
    const uint64_t at = 22048 + 1099ull * (k.entrySize + 8);
    EXPECT_EQ(std::memcmp(ReadBytes(path, at, 4).data(), "GT1G", 4), 0) << c.imageNumber;
    // Bit 1099: byte 137, bit 3.
    EXPECT_EQ(ReadBytes(path, UsedSlotBitmapOffset(k) + 137, 1), std::vector<uint8_t>{0x08});
    // Writing the last slot must not grow the file past its fixed length.
    EXPECT_EQ(fs::file_size(path), ArchiveFileLength(k));
    EXPECT_TRUE(IsReadOnly(path));
  }
}

// Image numbers 8, 1109 and 2210 are slot 7 of each editable archive. Each face is read back with
// and without the header and must come back as a 32-bit top-down picture of the same side.
TEST_F(ImageArchiveTest, WrittenFacesReadBackWithTheirColoursAndMask) {
  MakeEditableArchives();
  struct Case {
    int imageNumber, faceSize;
  };
  for (const Case& c : {Case{1 + 7, kFaceLarge}, Case{1102 + 7, kFaceMedium}, Case{2203 + 7, kFaceSmall}}) {
    const int side = kFaceGeometry[static_cast<std::size_t>(c.faceSize)].textureSide;
    auto canvas = Canvas(side, 3);
    ASSERT_TRUE(Write(c.imageNumber, canvas.get()));
    for (bool withHeader : {true, false}) {
      CDIB back;
      ASSERT_TRUE(Read(c.imageNumber, &back, withHeader)) << c.imageNumber;
      ASSERT_EQ(back.GetBitCount(), 32);
      ASSERT_EQ(back.GetWidth(), side);
      ASSERT_EQ(back.GetHeight(), side);
      EXPECT_TRUE(back.IsTopDown());
      for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
          const uint8_t* in = canvas->GetPixelAddress(x, y);
          const uint8_t* out = back.GetPixelAddress(x, y);
          const MaskedPixel m = FaceMaskAt(c.faceSize, x, y);
          ASSERT_EQ(out[3], m.alpha) << c.faceSize << " " << x << "," << y;
          for (int k = 0; k < 3; ++k) {
            // Where the mask clears the colour every channel is 0; elsewhere the written channel
            // OR the mask's colour bits.
            const uint8_t expected = m.clearColour ? 0 : static_cast<uint8_t>(in[k] | m.colourOr);
            ASSERT_EQ(out[k], expected) << c.faceSize << " " << x << "," << y << " channel " << k;
          }
        }
      }
    }
  }
}

// A white face shows the small mask alone: alpha is 0 in the corner, partial near it, full in the
// middle, and column 60 and row 63 come back with all four channels zero.
TEST_F(ImageArchiveTest, WhiteSmallFaceHasTheRoundedCorners) {
  MakeEditableArchives();
  CDIB white;
  ASSERT_TRUE(white.Create(64, 64, nullptr, 24));
  white.Fill(0x00FFFFFF);
  ASSERT_TRUE(Write(2203, &white));
  CDIB back;
  ASSERT_TRUE(Read(2203, &back));
  auto alpha = [&](int x, int y) { return back.GetPixelAddress(x, y)[3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(5, 0), 71);
  EXPECT_EQ(alpha(0, 5), 71);
  EXPECT_EQ(alpha(30, 30), 255);
  EXPECT_EQ(alpha(59, 59), 0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(back.GetPixelAddress(60, 10)[k], 0);
    EXPECT_EQ(back.GetPixelAddress(10, 63)[k], 0);
  }
}

// A 240-pixel canvas and a 32-bit canvas are both refused before anything is written: slot 0's
// entry, its bitmap byte and the read-only state stay as they were.
TEST_F(ImageArchiveTest, RefusedBitmapsWriteNothing) {
  MakeEditableArchives();
  const fs::path large = Editable(kArchiveEditableLarge);
  CDIB wrongSize, wrongDepth;
  ASSERT_TRUE(wrongSize.Create(240, 240, nullptr, 24));
  ASSERT_TRUE(wrongDepth.Create(256, 256, nullptr, 32));
  for (CDIB* dib : {&wrongSize, &wrongDepth}) {
    EXPECT_FALSE(Write(1, dib));
    EXPECT_EQ(ReadBytes(large, 22048, 8), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(ReadBytes(large, 288450840, 1), std::vector<uint8_t>{0});
    EXPECT_TRUE(IsReadOnly(large));
  }
  // A picture that was never created is refused too.
  CDIB empty;
  EXPECT_FALSE(Write(1, &empty));
}

TEST_F(ImageArchiveTest, ImageNumbersOutsideTheRangesOpenNothing) {
  MakeEditableArchives();
  CDIB dib;
  // Each number lies outside every user and shipped range, so no archive is opened and the picture
  // stays empty.
  for (int n : {0, 1101, 2202, 3303, 8100, -5}) {
    EXPECT_FALSE(Read(n, &dib)) << n;
    EXPECT_TRUE(dib.IsEmpty());
  }
  UseEdition(kaocg::kEditionBase);
  // 4760 names a large shipped face only in the expansion.
  MakeArchive(Shipped(kArchiveShippedLarge), kArchiveConstants[0][kArchiveShippedLarge]);
  EXPECT_FALSE(Read(4760, &dib));
}

// The expansion's shipped small archive has 1598 slots: image 6502 is slot 0 and 8099 is slot
// 1597. Records start at byte 32, 8 bytes each, and their first word is the entry offset, so
// repointing slot 1597 makes it read slot 0's entry.
TEST_F(ImageArchiveTest, ShippedFacesAreReadThroughTheIndex) {
  const ArchiveConstants& c = kArchiveConstants[1][kArchiveShippedSmall];
  const fs::path path = Shipped(kArchiveShippedSmall);
  MakeArchive(path, c);
  WriteBytes(path, ComputedEntryOffset(c, 0), ShippedEntry(kFaceSmall, 200));
  // Slot 1597's index record points at slot 0's entry.
  std::vector<uint8_t> record(4);
  StoreLE32(record.data(), static_cast<uint32_t>(ComputedEntryOffset(c, 0)));
  WriteBytes(path, 32 + 8 * 1597, record);

  CDIB first, last;
  ASSERT_TRUE(Read(6502, &first));
  ASSERT_TRUE(Read(8099, &last));
  EXPECT_EQ(first.GetWidth(), 64);
  EXPECT_EQ(first.GetPixelAddress(30, 30)[0], 200);
  // Both reads decode the same entry, so their pixels must match byte for byte.
  EXPECT_EQ(std::memcmp(first.GetBits(), last.GetBits(), first.GetBitsSize()), 0);
  // Slot 1 holds zeros, which are no G1T.
  CDIB none;
  EXPECT_FALSE(Read(6503, &none));
  EXPECT_TRUE(none.IsEmpty());
  // Shipped archives are left as they are.
  EXPECT_FALSE(IsReadOnly(path));
}

// The archive is built with the base game's constants, so the expansion edition refuses it while
// the base edition reads slot 0 (image 3304 in both editions).
TEST_F(ImageArchiveTest, TheOtherEditionsShippedArchiveIsRefused) {
  MakeArchive(Shipped(kArchiveShippedLarge), kArchiveConstants[0][kArchiveShippedLarge]);
  WriteBytes(Shipped(kArchiveShippedLarge), ComputedEntryOffset(kArchiveConstants[0][0], 0),
             ShippedEntry(kFaceLarge, 9));
  CDIB dib;
  UseEdition(kaocg::kEditionExpansion);
  EXPECT_FALSE(Read(3304, &dib));
  UseEdition(kaocg::kEditionBase);
  EXPECT_TRUE(Read(3304, &dib));
}

// Each damage is applied to a freshly built archive whose read is first shown to succeed, so the
// failure after it comes from that one change. The damages hit the archive header fields at bytes
// 0 to 16, the file length, the index, and the entry's G1T header.
TEST_F(ImageArchiveTest, CorruptArchivesAndEntriesFailCleanly) {
  UseEdition(kaocg::kEditionBase);
  const ArchiveConstants& c = kArchiveConstants[0][kArchiveShippedMedium];
  const fs::path path = Shipped(kArchiveShippedMedium);
  const std::vector<uint8_t> good = ShippedEntry(kFaceMedium, 77);

  struct Damage {
    const char* what;
    std::function<void()> apply;
  };
  // Slot 0's entry offset, image 4761 being slot 0 of the base game's medium shipped archive.
  const uint64_t at = ComputedEntryOffset(c, 0);
  const std::vector<Damage> damages = {
      {"wrong magic", [&] { WriteBytes(path, 0, {'L', 'I', 'N', 'C'}); }},
      {"constant not 32", [&] { WriteBytes(path, 8, {33, 0, 0, 0}); }},
      {"second count differs", [&] { WriteBytes(path, 12, {1, 0, 0, 0}); }},
      {"info table moved", [&] { WriteBytes(path, 16, {0, 0, 0, 0}); }},
      {"header cut short", [&] { fs::resize_file(path, 20); }},
      {"index cut short", [&] { fs::resize_file(path, 100); }},
      {"entry cut short", [&] { fs::resize_file(path, at + good.size() - 1); }},
      {"index points past the end", [&] { WriteBytes(path, 32, {0xF0, 0xFF, 0xFF, 0xFF}); }},
      {"entry is no G1T", [&] { WriteBytes(path, at, {'X', 'X', 'X', 'X'}); }},
      {"texture count 2", [&] { WriteBytes(path, at + 16, {2, 0, 0, 0}); }},
      {"texture count 0", [&] { WriteBytes(path, at + 16, {0, 0, 0, 0}); }},
      {"texture count huge", [&] { WriteBytes(path, at + 16, {0xFF, 0xFF, 0xFF, 0xFF}); }},
      {"size nibbles 15", [&] { WriteBytes(path, at + 28 + 4 + 4 + 2, {0xFF}); }},
  };
  for (const Damage& d : damages) {
    MakeArchive(path, c);
    WriteBytes(path, at, good);
    CDIB dib;
    ASSERT_TRUE(Read(4761, &dib)) << "before: " << d.what;
    d.apply();
    CDIB after;
    EXPECT_FALSE(Read(4761, &after)) << d.what;
    EXPECT_TRUE(after.IsEmpty()) << d.what;
  }
}

// A well-formed G1T of two 2 x 2 RGBA8 textures for platform 0.
std::vector<uint8_t> TwoTextureG1T() {
  std::vector<uint8_t> g;
  auto u32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) g.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  // Each texture is an 8-byte header and 2 × 2 × 4 pixel bytes, 24 in all, so the file size is 36
  // + 8 + 2 × 24 = 92.
  const uint32_t textureBytes = 8 + 2 * 2 * 4;
  g.insert(g.end(), {'G', 'T', '1', 'G', '0', '6', '0', '0'});
  u32(36 + 8 + 2 * textureBytes);  // file size
  u32(36);                         // header size: 28 and two attribute words
  u32(2);                          // textures
  u32(0);                          // platform
  u32(0);                          // extra data
  u32(0);
  u32(0);
  u32(8);                          // offsets from the offset table
  u32(8 + textureBytes);
  for (int t = 0; t < 2; ++t) {
    g.insert(g.end(), {0x10, 0, 0x11, 0, 0, 0x10, 0x21, 0});
    // The pixels start at 40 × t, so the two textures hold different bytes.
    for (int i = 0; i < 16; ++i) g.push_back(static_cast<uint8_t>(40 * t + i));
  }
  return g;
}

// The G1T is first shown to parse with two textures, so the refusal in the archive comes from the
// texture count and not from a malformed file.
TEST_F(ImageArchiveTest, AnEntryWithTwoTexturesIsRefused) {
  const std::vector<uint8_t> two = TwoTextureG1T();
  zfx::CG1TFileImpl g1t;
  zfx::CBinaryReaderFromMemory reader(two.data(), static_cast<uint32_t>(two.size()));
  ASSERT_EQ(g1t.Read(reader), two.size());
  ASSERT_EQ(g1t.GetTextureCount(), 2u);

  UseEdition(kaocg::kEditionBase);
  const ArchiveConstants& c = kArchiveConstants[0][kArchiveShippedSmall];
  MakeArchive(Shipped(kArchiveShippedSmall), c);
  WriteBytes(Shipped(kArchiveShippedSmall), ComputedEntryOffset(c, 0), two);
  CDIB dib;
  EXPECT_FALSE(Read(6218, &dib));
  EXPECT_TRUE(dib.IsEmpty());
}

// Every transfer, successful or not, leaves the editable archive read-only, including a read of a
// slot never written, which fails because its entry is zeros.
TEST_F(ImageArchiveTest, EditableArchivesAreReadOnlyAfterEveryTransfer) {
  MakeEditableArchives();
  const fs::path small = Editable(kArchiveEditableSmall);
  auto canvas = Canvas(64);
  CDIB dib;
  EXPECT_TRUE(Write(2203, canvas.get()));
  EXPECT_TRUE(IsReadOnly(small));
  EXPECT_TRUE(Read(2203, &dib));
  EXPECT_TRUE(IsReadOnly(small));
  EXPECT_FALSE(Read(2204, &dib));  // a slot never written: zeros
  EXPECT_TRUE(IsReadOnly(small));

  // Held by another program: the open fails, and the archive is still made
  // read-only again.
  {
    std::unique_ptr<platform::File> holder = platform::Current().files->Open(
        small.string(), platform::kModeRead | platform::kShareExclusive);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(Write(2203, canvas.get()));
    EXPECT_TRUE(IsReadOnly(small));
  }
  // A missing archive fails and is not created.
  // Writable first: Windows deletes no read-only file.
  fs::permissions(Editable(kArchiveEditableMedium), fs::perms::owner_write, fs::perm_options::add);
  fs::remove(Editable(kArchiveEditableMedium));
  EXPECT_FALSE(Write(1102, Canvas(128).get()));
  EXPECT_FALSE(fs::exists(Editable(kArchiveEditableMedium)));
}

// Image 6502 is a shipped face: the write fails and the shipped entry keeps its zeros.
TEST_F(ImageArchiveTest, WritesOnlyGoToEditableArchives) {
  const ArchiveConstants& c = kArchiveConstants[1][kArchiveShippedSmall];
  MakeArchive(Shipped(kArchiveShippedSmall), c);
  auto canvas = Canvas(64);
  EXPECT_FALSE(Write(6502, canvas.get()));
  EXPECT_EQ(ReadBytes(Shipped(kArchiveShippedSmall), ComputedEntryOffset(c, 0), 4), std::vector<uint8_t>(4, 0));
}

// Face 2699 is user face 2699 - 1700 = 999, so all three editable archives get slot 999 and bit
// 999.
TEST_F(ImageArchiveTest, RegistrationWritesSlotFaceMinus1700OfAllThree) {
  MakeEditableArchives();
  auto large = Canvas(256, 1), medium = Canvas(128, 2), small = Canvas(64, 3);
  EXPECT_TRUE(RegisterImportedFace(Installation(), 2699, large.get(), medium.get(), small.get()).All());
  for (int t = kArchiveEditableLarge; t <= kArchiveEditableSmall; ++t) {
    const ArchiveConstants& k = kArchiveConstants[1][t];
    EXPECT_EQ(std::memcmp(ReadBytes(Editable(t), ComputedEntryOffset(k, 999), 4).data(), "GT1G", 4), 0);
    // Bit 999: byte 124, bit 7.
    EXPECT_EQ(ReadBytes(Editable(t), UsedSlotBitmapOffset(k) + 124, 1), std::vector<uint8_t>{0x80});
  }
  CDIB back;
  // 2699 - 598 = 2101 is slot 999 of the medium range, which starts at 1102, so the picture read
  // back is the 128-pixel face.
  ASSERT_TRUE(Read(2699 - 598, &back));
  EXPECT_EQ(back.GetWidth(), 128);

  // 1699 and 2700 lie just outside the user face range, so nothing is registered, not even the
  // large face.
  for (int f : {1699, 2700}) EXPECT_FALSE(RegisterImportedFace(Installation(), f, large.get(), medium.get(), small.get()).large);
}

// What DecodeEntry gave before it decoded straight into the picture: the
// general route's bytes, red and blue exchanged, copied into a new top-down
// 32-bit picture.
bool GeneralDecode(const std::vector<uint8_t>& entry, CDIB* out) {
  // Decodes to RGBA bytes, then exchanges bytes 0 and 2 of each pixel for the bitmap's channel
  // order; the negative height makes the picture top-down.
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
  if (!DecodeFaceTexture(entry.data(), static_cast<uint32_t>(entry.size()), &pixels, &width, &height)) return false;
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  BITMAPINFOHEADER info{};
  info.biSize = 40;
  info.biWidth = width;
  info.biHeight = -height;
  info.biPlanes = 1;
  info.biBitCount = 32;
  return out->CreateFromInfo(&info, pixels.data(), true);
}

// A one-texture G1T of a pattern stored in format on platform 0, at the
// start of an entry of the size's length; empty when it does not fit.
std::vector<uint8_t> FormatEntry(int faceSize, std::int32_t format) {
  // The pattern mixes i × 29 with i >> 9, so neighbouring bytes and 512-byte blocks differ, giving
  // each format pixels it must actually encode.
  const FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(faceSize)];
  const auto side = static_cast<uint32_t>(g.textureSide);
  zfx::CImage image;
  std::vector<uint8_t> rgba(std::size_t{side} * side * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 29 + (i >> 9) * 5);
  EXPECT_TRUE(image.Create(side, side, zfx::kImageDirect) && image.ImportBytes(rgba, zfx::kChannelAll));
  zfx::CG1TFileImpl g1t;
  EXPECT_TRUE(g1t.SetPlatform(0) && g1t.SetPixelFormat(format) && g1t.AddTexture() &&
              g1t.SetImage(g1t.GetTexture(0), image) && g1t.GetTexture(0).SetFormats(format, zfx::TQR_PIXEL_FORMAT_NONE));
  std::vector<uint8_t> entry(g.entrySize, 0);
  zfx::CBinaryWriterToMemory writer(entry.data(), static_cast<uint32_t>(entry.size()));
  // A G1T that does not fit the entry writes 0 bytes, which gives the empty vector the caller
  // checks for.
  if (g1t.Write(writer) == 0) return {};
  return entry;
}

// Every entry, whole, cut short (the rest of the entry zero, as behind a
// short G1T) or with any byte of its headers changed, gives exactly the
// picture and the answer of the general route; a refused entry leaves the
// bitmap as it was.
TEST(ImageArchiveDecode, EntriesGiveThePictureOfTheGeneralRoute) {
  // compared counts every entry checked and decoded the ones accepted; both routes must accept
  // more than 100 and refuse some.
  int compared = 0, decoded = 0;
  for (int faceSize = kFaceSmall; faceSize <= kFaceLarge; ++faceSize) {
    // Pairs each face size with the editable archive of the same size, counting down from the
    // large one.
    const int archiveType = kArchiveEditableLarge + (kFaceLarge - faceSize);
    const int side = kFaceGeometry[static_cast<std::size_t>(faceSize)].textureSide;
    // The entries are the shipped-style one, one made by the archive's own encoder, and five in
    // other pixel formats.
    std::vector<std::vector<uint8_t>> entries = {ShippedEntry(faceSize, 77)};
    {
      std::unique_ptr<CDIB> canvas = Canvas(side, 9);
      CKaoCGImageArchive encoder(canvas.get(), 1, archiveType, true);
      entries.emplace_back(encoder.GetEntrySize());
      ASSERT_TRUE(encoder.EncodeEntry(entries.back().data()));
    }
    for (const std::int32_t format : {zfx::TQR_PIXEL_FORMAT_BGRA8, zfx::TQR_PIXEL_FORMAT_DXT1,
                                      zfx::TQR_PIXEL_FORMAT_DXT3, zfx::TQR_PIXEL_FORMAT_DXT5,
                                      zfx::TQR_PIXEL_FORMAT_B5G6R5}) {
      entries.push_back(FormatEntry(faceSize, format));
      ASSERT_FALSE(entries.back().empty()) << format;
    }
    for (const std::vector<uint8_t>& good : entries) {
      auto check = [&](const std::vector<uint8_t>& entry, const char* what, std::size_t at) {
        SCOPED_TRACE(testing::Message() << "size " << faceSize << " " << what << " at " << at);
        CDIB direct, general;
        // Both pictures start as 3 × 3 24-bit pictures, so a refused decode can be seen to leave
        // its picture unchanged.
        ASSERT_TRUE(direct.Create(3, 3, nullptr, 24));
        ASSERT_TRUE(general.Create(3, 3, nullptr, 24));
        CKaoCGImageArchive archive(&direct, 1, archiveType, true);
        ASSERT_EQ(archive.GetEntrySize(), entry.size());
        const bool ok = archive.DecodeEntry(entry.data());
        // Both routes must accept or refuse the same entry.
        ASSERT_EQ(ok, GeneralDecode(entry, &general));
        ++compared;
        if (!ok) {
          EXPECT_EQ(direct.GetWidth(), 3);
          EXPECT_EQ(direct.GetBitCount(), 24);
          return;
        }
        ++decoded;
        // Comparing the whole info header checks size, depth and orientation at once, before the
        // pixels.
        ASSERT_EQ(std::memcmp(direct.GetInfo(), general.GetInfo(), sizeof(BITMAPINFOHEADER)), 0);
        EXPECT_EQ(direct.IsTopDown(), general.IsTopDown());
        ASSERT_EQ(direct.GetBitsSize(), general.GetBitsSize());
        EXPECT_EQ(std::memcmp(direct.GetBits(), general.GetBits(), direct.GetBitsSize()), 0);
      };
      check(good, "whole", 0);
      std::vector<uint8_t> entry = good;
      // The headers are read alike at every size: the small face's entries
      // go through every damage, the larger ones through a few cuts.
      const bool sweep = faceSize == kFaceSmall;
      // Cut inside the headers at every byte, inside the pixels here and there.
      for (std::size_t cut = 0; cut < good.size();
           cut += sweep && cut < 96 ? 1 : cut < 96 ? 24 : good.size() / 7) {
        // Zeros the entry from the cut onwards, as behind a short G1T, and the copy after the
        // check restores it for the next cut.
        std::fill(entry.begin() + static_cast<std::ptrdiff_t>(cut), entry.end(), uint8_t{0});
        check(entry, "cut", cut);
        std::copy(good.begin() + static_cast<std::ptrdiff_t>(cut), good.end(), entry.begin() + static_cast<std::ptrdiff_t>(cut));
      }
      // Each of the first 72 bytes of the small entries is set to 0, to 0xFF and to its own value
      // with 0x11 flipped, then restored before the next byte.
      for (std::size_t at = 0; sweep && at < 72; ++at) {
        for (const uint8_t value : {uint8_t{0}, uint8_t{0xFF}, static_cast<uint8_t>(good[at] ^ 0x11)}) {
          entry[at] = value;
          check(entry, "changed", at);
          entry[at] = good[at];
        }
      }
    }
  }
  EXPECT_GT(decoded, 100);
  EXPECT_GT(compared, decoded);
}

// The constants follow the type: the expansion's small shipped archive has 1598 entries of 16440
// bytes with its info table at 12832. The slot is the image number less the range start, e.g. 4764
// - 4761 = 3. An editable medium entry is spaced 65600 bytes from the next. Type 6 has no
// constants, so the slot, count and size are 0 and neither part serializes.
TEST(ImageArchiveObject, ConstructorTakesTheConstantsOfItsType) {
  CKaoCGImageArchive expansionSmall(nullptr, 6502 + 10, kArchiveShippedSmall, true);
  EXPECT_EQ(expansionSmall.GetSlot(), 10);
  EXPECT_EQ(expansionSmall.GetEntryCount(), 1598u);
  EXPECT_EQ(expansionSmall.GetInfoTableOffset(), 12832u);
  EXPECT_EQ(expansionSmall.GetEntrySize(), 16440u);
  CKaoCGImageArchive baseMedium(nullptr, 4761 + 3, kArchiveShippedMedium, false);
  EXPECT_EQ(baseMedium.GetSlot(), 3);
  CKaoCGImageArchive editable(nullptr, 1102 + 5, kArchiveEditableMedium, false);
  EXPECT_EQ(editable.GetSlot(), 5);
  EXPECT_EQ(editable.GetEntryOffset(1), 22048u + 65600u);
  CKaoCGImageArchive none(nullptr, 5, 6, true);
  EXPECT_EQ(none.GetSlot(), 0);
  EXPECT_EQ(none.GetEntryCount(), 0u);
  EXPECT_EQ(none.GetEntrySize(), 0u);
  EXPECT_FALSE(none.SerializeHeader());
  EXPECT_FALSE(none.SerializeBody());
}

}  // namespace
}  // namespace kaocg_func
