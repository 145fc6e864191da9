// Face packs: the manifest, the hostile reader, and export and import over
// editable archives (sparse, made in the test): faces into free slots as one
// unit, registered faces reused, assignments mapped or listed, refusals that
// write nothing, and a pack's registration failed at every change.
#include <gtest/gtest.h>

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "facedata/Bushou.h"
#include "facedata/FacePack.h"
#include "facedata/FacePackTransfer.h"
#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGImageArchive.h"
#include "facedata/RegistrationJournal.h"
#include "import/DIB.h"
#include "import/PngFile.h"
#include "facedata/Faults.h"
#include "platform/FaultInjection.h"
#include "platform/Services.h"
#include "support/FileBytes.h"
#include "support/ScopedLanguage.h"
#include "support/SparseArchives.h"
#include "support/TempDir.h"

namespace kaocg_func {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Entries = std::vector<std::pair<std::string, Bytes>>;

// An RGB PNG of w x h, every pixel its own colour, told apart by seed.
Bytes Png(int w, int h, int seed) {
  // Sizes are multiplied as std::size_t so that w * h * 3 is never formed in int; each pixel takes
  // three bytes: red, green, blue.
  Bytes rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Pixels are stored row by row, so pixel (x, y) starts at byte (y * w + x) * 3.
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3];
      // Each channel is its own function of x, y and seed, cast to uint8_t so it wraps at 256; for
      // x = 2, y = 1, seed = 5 the pixel is (11, 40, 68).
      p[0] = static_cast<std::uint8_t>(x * 3 + seed);
      p[1] = static_cast<std::uint8_t>(y * 5 + seed * 7);
      p[2] = static_cast<std::uint8_t>((x ^ y) + seed * 13);
    }
  Bytes png;
  // EXPECT rather than ASSERT because the function returns a value; a failed encode marks the test
  // failed and returns an empty PNG.
  EXPECT_TRUE(pngfile::Encode(rgb.data(), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                              pngfile::Layout::kRgb, png));
  return png;
}

// A manifest of n faces named as a writer names them, and their PNGs.
PackManifest ManifestOf(int n, int edition, Entries* entries, int seed = 1) {
  // Face id k gets number kFirstUserFace + k and one picture per size, named by PackPictureName;
  // with entries null only the manifest is built.
  PackManifest m;
  m.edition = edition;
  for (int id = 0; id < n; ++id) {
    PackFace f;
    f.id = id;
    f.from = kFirstUserFace + id;
    for (int s = kFaceSmall; s <= kFaceLarge; ++s) {
      const FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(s)];
      f.entries[static_cast<std::size_t>(s)] = PackPictureName(id, s);
      // Each picture uses seed + id * 3 + s at its geometry's visible size, so with seed 1 face 1
      // uses 4 + s, the value the reader test recomputes.
      if (entries) entries->emplace_back(PackPictureName(id, s), Png(g.visibleWidth, g.visibleHeight, seed + id * 3 + s));
    }
    m.faces.push_back(f);
  }
  return m;
}

Bytes PackOf(const PackManifest& m, const Entries& entries) {
  Bytes out;
  std::string reason;
  // The writer's reason is printed when it refuses.
  EXPECT_TRUE(WriteFacePack(m, entries, &out, &reason)) << reason;
  return out;
}

// A zip of raw entries (name, bytes), deflated, without a face pack's rules.
Bytes RawZip(const std::vector<std::pair<std::string, std::string>>& files) {
  zip_error_t error;
  zip_error_init(&error);
  // The archive is written into an empty, growable memory source instead of a file.
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* zip = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
  // zip_close releases the zip and its reference to the source; this extra reference keeps the
  // memory source, which then holds the finished archive, alive to be read back.
  zip_source_keep(memory);
  for (const auto& [name, bytes] : files)
    zip_file_add(zip, name.c_str(), zip_source_buffer(zip, bytes.data(), bytes.size(), 0), 0);
  EXPECT_EQ(zip_close(zip), 0);
  zip_stat_t st;
  // The stat after closing gives the finished archive's size; the source is then opened, read
  // whole and closed before its last reference is freed.
  zip_source_stat(memory, &st);
  Bytes out(static_cast<std::size_t>(st.size));
  zip_source_open(memory);
  zip_source_read(memory, out.data(), st.size);
  zip_source_close(memory);
  zip_source_free(memory);
  return out;
}

TEST(FacePackManifest, RoundTripsThroughJson) {
  PackManifest m = ManifestOf(2, 1, nullptr);
  // The fields are {position, name, packFace, face}: the first assignment names a pack face and no
  // face (-1), the second a face number and no pack face, so both forms must survive the round
  // trip.
  m.assignments.push_back({3, "テスト", 1, -1});
  m.assignments.push_back({7, "ナマエ", -1, 4012});
  PackManifest back;
  std::string reason;
  ASSERT_TRUE(ManifestFromJson(ManifestToJson(m), &back, &reason)) << reason;
  // version was left at its default and must read back as kFacePackVersion.
  EXPECT_EQ(back.version, kFacePackVersion);
  EXPECT_EQ(back.edition, 1);
  ASSERT_EQ(back.faces.size(), 2u);
  EXPECT_EQ(back.faces[1].id, 1);
  EXPECT_EQ(back.faces[1].from, kFirstUserFace + 1);
  EXPECT_EQ(back.faces[1].entries, m.faces[1].entries);
  ASSERT_EQ(back.assignments.size(), 2u);
  EXPECT_EQ(back.assignments[0].name, "テスト");
  EXPECT_EQ(back.assignments[0].packFace, 1);
  EXPECT_EQ(back.assignments[1].face, 4012);
  EXPECT_EQ(back.assignments[1].packFace, -1);
}

TEST(FacePackManifest, RefusesWhatIsNoManifestOfOurs) {
  const std::string face = R"({"id": 0, "large": "l.png", "medium": "m.png", "small": "s.png"})";
  // Builds a valid envelope around the given faces and extra members, so each case differs from an
  // accepted manifest in one point.
  auto manifest = [&](const std::string& faces, const std::string& rest = "") {
    return R"({"format": "kaopack", "version": 1, "edition": "base", "faces": [)" + faces + "]" + rest + "}";
  };
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"not JSON", "{\"format\": "},
      {"not an object", "[1, 2]"},
      {"another format", R"({"format": "zip", "version": 1, "edition": "base", "faces": []})"},
      {"a newer version", R"({"format": "kaopack", "version": 2, "edition": "base", "faces": []})"},
      {"no edition", R"({"format": "kaopack", "version": 1, "faces": []})"},
      {"an unknown edition", R"({"format": "kaopack", "version": 1, "edition": "demo", "faces": []})"},
      {"no faces", R"({"format": "kaopack", "version": 1, "edition": "base"})"},
      {"a repeated id", manifest(face + "," + face)},
      {"an id too large", manifest(R"({"id": 4294967296, "large": "l", "medium": "m", "small": "s"})")},
      {"a negative id", manifest(R"({"id": -1, "large": "l", "medium": "m", "small": "s"})")},
      {"a size missing", manifest(R"({"id": 0, "large": "l", "medium": "m"})")},
      {"an empty entry name", manifest(R"({"id": 0, "large": "", "medium": "m", "small": "s"})")},
      {"an entry name that is no text", manifest(R"({"id": 0, "large": 5, "medium": "m", "small": "s"})")},
      {"an assignment to a face the pack lacks",
       manifest(face, R"(, "assignments": [{"position": 0, "name": "x", "packFace": 9}])")},
      {"an assignment with two faces",
       manifest(face, R"(, "assignments": [{"position": 0, "name": "x", "packFace": 0, "face": 4000}])")},
      {"an assignment without a name", manifest(face, R"(, "assignments": [{"position": 0, "face": 4000}])")},
      {"nested too deep", manifest(face, R"(, "x": [[[[[[[[[[1]]]]]]]]]])")},
      {"larger than 4 MiB", manifest(face, ", \"x\": \"" + std::string(kMaxManifestBytes, 'a') + "\"")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PackManifest m;
    // Edition 7 is a marker: a refused manifest must leave the output untouched and still give a
    // reason.
    m.edition = 7;
    std::string reason;
    EXPECT_FALSE(ManifestFromJson(c.text, &m, &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(m.edition, 7);
  }
  PackManifest m;
  std::string reason;
  // The same envelope with a valid assignment is accepted, so each refusal above comes from the
  // point its case changes.
  EXPECT_TRUE(ManifestFromJson(manifest(face, R"(, "assignments": [{"position": 0, "name": "x", "packFace": 0}])"), &m, &reason))
      << reason;
}

TEST(FacePackReader, ReadsEachFaceItsManifestNames) {
  Entries entries;
  const PackManifest m = ManifestOf(2, 0, &entries);
  const Bytes pack = PackOf(m, entries);
  FacePackReader reader;
  std::string reason;
  ASSERT_TRUE(reader.Open(pack.data(), pack.size(), &reason)) << reason;
  ASSERT_EQ(reader.Manifest().faces.size(), 2u);
  for (int s = kFaceSmall; s <= kFaceLarge; ++s) {
    CDIB picture;
    ASSERT_TRUE(reader.ReadFace(1, s, &picture, &reason)) << reason;
    const FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(s)];
    EXPECT_EQ(picture.GetWidth(), g.visibleWidth);
    EXPECT_EQ(picture.GetHeight(), g.visibleHeight);
    // Pixel (2, 1) of face id 1, as Png made it (seed 1 + 3 + s).
    const int seed = 4 + s;
    const std::uint8_t* p = picture.GetPixelAddress(2, 1);
    // DIB pixels are stored blue, green, red, so p[2] is Png's red channel, 2 * 3 + seed; p[0] is
    // (2 ^ 1) + seed * 13.
    EXPECT_EQ(p[2], static_cast<std::uint8_t>(6 + seed));
    EXPECT_EQ(p[1], static_cast<std::uint8_t>(5 + seed * 7));
    EXPECT_EQ(p[0], static_cast<std::uint8_t>(3 + seed * 13));
  }
}

// Patches the uncompressed size of an entry in its local header and in the
// central directory, so that the directory claims less than the data holds.
void ShrinkDeclaredSize(Bytes& zip, const std::string& name, std::uint32_t size) {
  // Every occurrence of the name is examined; only those preceded at the right distance by a
  // header signature are patched.
  for (std::size_t at = 0; at + name.size() <= zip.size(); ++at) {
    if (std::memcmp(zip.data() + at, name.data(), name.size()) != 0) continue;
    // A local file header is 30 bytes before its name and holds the uncompressed size at offset
    // 22; a central directory header is 46 bytes and holds it at offset 24.
    if (at >= 30 && LoadLE32(zip.data() + at - 30) == 0x04034B50u) StoreLE32(zip.data() + at - 30 + 22, size);
    if (at >= 46 && LoadLE32(zip.data() + at - 46) == 0x02014B50u) StoreLE32(zip.data() + at - 46 + 24, size);
  }
}

TEST(FacePackReader, RefusesHostilePacks) {
  Entries good;
  const PackManifest m = ManifestOf(1, 0, &good);
  const std::string json = ManifestToJson(m);
  // Builds a zip with the real manifest and every picture, only the named entry's bytes replaced.
  auto with = [&](const std::string& name, const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> files = {{kFacePackManifestName, json}};
    for (const auto& [n, b] : good) files.emplace_back(n, n == name ? bytes : std::string(b.begin(), b.end()));
    return RawZip(files);
  };
  const FaceGeometry& large = kFaceGeometry[kFaceLarge];
  // One row short of the large face's visible height.
  const Bytes wrongSize = Png(large.visibleWidth, large.visibleHeight - 1, 1);
  Bytes lyingManifest = RawZip({{kFacePackManifestName, json}});
  // The entry now declares half the manifest's real size while its compressed data still inflates
  // to all of it.
  ShrinkDeclaredSize(lyingManifest, kFacePackManifestName, static_cast<std::uint32_t>(json.size() / 2));
  const struct {
    const char* name;
    Bytes pack;
    bool opens;  // the refusal comes with the picture's read
  } cases[] = {
      {"not a zip", Bytes(100, 'x'), false},
      {"no manifest", RawZip({{"readme.txt", "hello"}}), false},
      {"a manifest that is no JSON", RawZip({{kFacePackManifestName, "<xml/>"}}), false},
      {"a manifest of 5 MiB (a bomb)", RawZip({{kFacePackManifestName, std::string(5u << 20, ' ')}}), false},
      {"a manifest larger than its directory says", lyingManifest, false},
      {"a picture the manifest names is missing", RawZip({{kFacePackManifestName, json}}), false},
      {"a picture of 5 MiB (a bomb)", with(PackPictureName(0, kFaceLarge), std::string(5u << 20, '\0')), false},
      {"a picture of the wrong size", with(PackPictureName(0, kFaceLarge), std::string(wrongSize.begin(), wrongSize.end())), true},
      {"a picture that is no picture", with(PackPictureName(0, kFaceLarge), "not a picture at all"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FacePackReader reader;
    std::string reason;
    // Cases marked opens pass Open and must then fail in ReadFace with the entry's name in the
    // reason; every case must end with a reason.
    const bool opened = reader.Open(c.pack.data(), c.pack.size(), &reason);
    EXPECT_EQ(opened, c.opens) << reason;
    if (opened) {
      CDIB picture;
      EXPECT_FALSE(reader.ReadFace(0, kFaceLarge, &picture, &reason));
      EXPECT_NE(reason.find(PackPictureName(0, kFaceLarge)), std::string::npos) << reason;
    }
    EXPECT_FALSE(reason.empty());
  }
}

// An installation of the expansion with empty sparse editable archives.
class FacePackTransfer : public ::testing::Test {
 protected:
  // Each named user folder gets its own sparse editable archives while all share one game folder
  // path; the edition defaults to the expansion.
  kaocg::Installation Make(const std::string& name, int edition = kaocg::kEditionExpansion) {
    const std::string user = dir_.folder() + name + "/";
    kaocg_test::MakeEditableArchives(user);
    return {edition, dir_.folder() + "game/grp/", user};
  }
  // Registers faces made from seeds at these face numbers.
  void Register(const kaocg::Installation& inst, const std::vector<int>& faces, int seed) {
    Entries entries;
    const PackManifest m = ManifestOf(static_cast<int>(faces.size()), 1, &entries, seed);
    const Bytes bytes = PackOf(m, entries);
    FacePackReader reader;
    // Open accepts a null reason here; the ASSERT ends the helper if the pack does not open.
    ASSERT_TRUE(reader.Open(bytes.data(), bytes.size(), nullptr));
    // The callback fills the pictures of pack face i, the index into faces; returning false for
    // any size fails the registration with the text left in why.
    const RegistrationResult r = RegisterUserFaces(inst, faces, [&](std::size_t i, CDIB (&pictures)[kFaceSizeCount], std::string* why) {
      for (int s = kFaceSmall; s <= kFaceLarge; ++s) {
        CDIB face;
        // MakeFaceCanvas turns the visible picture into the canvas stored for size s.
        if (!reader.ReadFace(i, s, &face, why) || !MakeFaceCanvas(face, s, &pictures[s])) return false;
      }
      return true;
    });
    ASSERT_TRUE(r.All()) << r.file << " " << r.reason;
  }
  // Every editable archive's bytes of these user faces and the bitmaps.
  std::vector<Bytes> Snapshot(const kaocg::Installation& inst, const std::vector<int>& faces) {
    // Order per archive kind: one entry per face at slot face - kFirstUserFace, then the used-slot
    // bitmap; with two faces, indices 2, 5 and 8 are the bitmaps.
    std::vector<Bytes> out;
    for (int t = kArchiveEditableLarge; t <= kArchiveEditableSmall; ++t) {
      const ArchiveConstants& c = kArchiveConstants[1][static_cast<std::size_t>(t)];
      const fs::path path = kaocg_test::EditableArchivePath(inst.userFolder, t);
      for (int f : faces)
        out.push_back(kaocg_test::ReadBytes(path, ComputedEntryOffset(c, static_cast<std::uint32_t>(f - kFirstUserFace)), c.entrySize));
      out.push_back(kaocg_test::ReadBytes(path, UsedSlotBitmapOffset(c), kUsedSlotBitmapBytes));
    }
    return out;
  }
  bool Plan(const kaocg::Installation& inst, const bushou_manager& roster, const Bytes& pack, FacePackReader& reader,
            PackImportPlan* plan, std::string* reason) {
    // Planning runs only after the pack opened; a refusal from either step leaves its text in
    // reason.
    return reader.Open(pack.data(), pack.size(), reason) && PlanFacePackImport(inst, roster, reader, plan, reason);
  }

  kaocg_test::TempDir dir_;
};

TEST_F(FacePackTransfer, AnExportedPackImportsElsewhereAsTheSameFacesAndItsAssignments) {
  const kaocg::Installation from = Make("from"), to = Make("to");
  Register(from, {1705, 1900}, 10);
  Register(to, {1700}, 50);  // taken: the pack's faces go to the next free slots
  bushou_manager roster;
  ASSERT_TRUE(roster.Init(from.edition));
  // Officer 4 uses a user face the pack carries and officer 6 takes officer 7's shipped face;
  // these two become the exported assignments.
  roster.GetOfficer(4)->SetFace(1900);
  const int shipped = roster.GetOfficer(7)->GetDefaultFace();
  ASSERT_NE(shipped, roster.GetOfficer(6)->GetDefaultFace());
  roster.GetOfficer(6)->SetFace(shipped);
  PackExportResult exported;
  std::string reason;
  ASSERT_TRUE(ExportFacePack(from, roster, {{}, true}, &exported, &reason)) << reason;
  // Only the registered faces 1705 and 1900 are exported.
  EXPECT_EQ(exported.faces, 2u);
  EXPECT_EQ(exported.assignments, 2u);

  bushou_manager target;
  ASSERT_TRUE(target.Init(to.edition));
  FacePackReader reader;
  PackImportPlan plan;
  ASSERT_TRUE(Plan(to, target, exported.bytes, reader, &plan, &reason)) << reason;
  // With 1700 taken, 999 of the 1000 user slots are free.
  EXPECT_EQ(plan.freeSlots, 999u);
  // Pack faces take the lowest free slots in order: 1705 goes to 1701 and 1900 to 1702.
  EXPECT_EQ(plan.newFaces, (std::vector<int>{1701, 1702}));
  EXPECT_EQ(plan.target, (std::vector<int>{1701, 1702}));
  // Officer 4's 1900 is mapped to its new number 1702, while the shipped face keeps its number.
  EXPECT_EQ(plan.assignments, (std::vector<std::pair<int, int>>{{4, 1702}, {6, shipped}}));
  EXPECT_TRUE(plan.notApplied.empty());
  ASSERT_TRUE(RegisterPackFaces(to, reader, plan).All());
  // The same three entries, pixel for pixel, in the new slots.
  const std::vector<Bytes> a = Snapshot(from, {1705, 1900}), b = Snapshot(to, {1701, 1702});
  // Indices 2, 5 and 8 are the bitmaps, which differ between the folders because different slots
  // are used.
  for (std::size_t k : {0u, 1u, 3u, 4u, 6u, 7u}) EXPECT_EQ(a[k], b[k]) << k;

  // Imported again, every face is found registered and reused.
  FacePackReader again;
  PackImportPlan second;
  ASSERT_TRUE(Plan(to, target, exported.bytes, again, &second, &reason)) << reason;
  EXPECT_TRUE(second.newFaces.empty());
  EXPECT_EQ(second.target, (std::vector<int>{1701, 1702}));
  EXPECT_EQ(second.reused, (std::vector<bool>{true, true}));
}

TEST_F(FacePackTransfer, AssignmentsThatDoNotMatchOrComeFromTheOtherEditionAreListedNotApplied) {
  const kaocg::Installation inst = Make("user");
  bushou_manager roster;
  ASSERT_TRUE(roster.Init(inst.edition));
  Entries entries;
  PackManifest m = ManifestOf(1, 1, &entries);
  const std::string name4 = roster.GetOfficer(4)->GetNameUtf8();
  const int shipped = roster.GetOfficer(8)->GetDefaultFace();
  m.assignments = {{4, name4, 0, -1},
                   {5, name4, -1, shipped},        // another officer's name
                   {99999, "x", -1, shipped},      // no such position
                   {4, name4, -1, 1800},        // a user face the pack does not carry
                   {4, name4, -1, 3000}};       // no picture
  std::string reason;
  FacePackReader reader;
  PackImportPlan plan;
  ASSERT_TRUE(Plan(inst, roster, PackOf(m, entries), reader, &plan, &reason)) << reason;
  // Only the first assignment applies: pack face 0 lands in the first free slot, 1700.
  EXPECT_EQ(plan.assignments, (std::vector<std::pair<int, int>>{{4, 1700}}));
  EXPECT_EQ(plan.notApplied.size(), 4u);

  // A pack marked with the other edition applies no assignment at all and lists all five.
  m.edition = 0;
  FacePackReader other;
  ASSERT_TRUE(Plan(inst, roster, PackOf(m, entries), other, &plan, &reason)) << reason;
  EXPECT_TRUE(plan.assignments.empty());
  EXPECT_EQ(plan.notApplied.size(), 5u);
  EXPECT_EQ(plan.newFaces, (std::vector<int>{1700}));  // faces still come
}

TEST_F(FacePackTransfer, APackNeedingMoreFreeSlotsThanThereAreIsRefusedNamingHowManyAreFree) {
  const kaocg::Installation inst = Make("user");
  // 998 slots marked used, 2 free.
  for (int t = kArchiveEditableLarge; t <= kArchiveEditableSmall; ++t) {
    const fs::path path = kaocg_test::EditableArchivePath(inst.userFolder, t);
    // The archives are kept without write permission, so it is added before the bitmap is patched.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(UsedSlotBitmapOffset(kArchiveConstants[1][static_cast<std::size_t>(t)])));
    Bytes bits(kUsedSlotBitmapBytes, 0);
    // Bits fill from the lowest bit of each byte, so slot 9 is bit 1 of byte 1; slots 998 and 999,
    // faces 2698 and 2699, stay free.
    for (int slot = 0; slot < 998; ++slot) bits[static_cast<std::size_t>(slot / 8)] |= static_cast<std::uint8_t>(1u << (slot % 8));
    file.write(reinterpret_cast<const char*>(bits.data()), static_cast<std::streamsize>(bits.size()));
  }
  Entries entries;
  // Three faces against two free slots.
  const PackManifest m = ManifestOf(3, 1, &entries, 200);
  bushou_manager roster;
  ASSERT_TRUE(roster.Init(inst.edition));
  const std::vector<Bytes> before = Snapshot(inst, {2698, 2699});
  // The reason in the language the user reads.
  for (const auto& [language, free] : {std::pair{res::Language::English, "2 are free"},
                                       std::pair{res::Language::Japanese, "空きは 2個"}}) {
    // ScopedLanguage sets the reason's language for this iteration only.
    const kaocg_test::ScopedLanguage speaking(language);
    FacePackReader reader;
    PackImportPlan plan;
    std::string reason;
    EXPECT_FALSE(Plan(inst, roster, PackOf(m, entries), reader, &plan, &reason));
    EXPECT_NE(reason.find(free), std::string::npos) << reason;
  }
  // The refused plan wrote nothing and left no journal.
  EXPECT_EQ(Snapshot(inst, {2698, 2699}), before);
  EXPECT_FALSE(fs::exists(fs::path(inst.userFolder) / "GRP" / kJournalFileName));
}

using kaocg_test::Faults;

TEST_F(FacePackTransfer, APacksRegistrationFailedAtAnyChangeLeavesEveryFaceOldOrEveryFaceNew) {
  const kaocg::Installation inst = Make("user");
  Register(inst, {1701}, 90);  // one slot in the way: the pack goes to 1700, 1702 and 1703
  const std::vector<int> watched = {1700, 1701, 1702, 1703};
  Entries entries;
  const Bytes pack = PackOf(ManifestOf(3, 1, &entries, 30), entries);
  bushou_manager roster;
  ASSERT_TRUE(roster.Init(inst.edition));
  const std::vector<Bytes> before = Snapshot(inst, watched);
  FacePackReader reader;
  PackImportPlan plan;
  std::string reason;
  ASSERT_TRUE(Plan(inst, roster, pack, reader, &plan, &reason)) << reason;
  // Free slots are filled lowest first, skipping 1701.
  ASSERT_EQ(plan.newFaces, (std::vector<int>{1700, 1702, 1703}));

  // The old state, put back between runs: the watched entries and bitmaps.
  const fs::path grp = fs::path(inst.userFolder) / "GRP";
  // Writes the saved entries and bitmaps back in Snapshot's order, five per archive kind, then
  // removes owner write again so each run starts as the first did.
  auto restore = [&] {
    std::size_t k = 0;
    for (int t = kArchiveEditableLarge; t <= kArchiveEditableSmall; ++t) {
      const ArchiveConstants& c = kArchiveConstants[1][static_cast<std::size_t>(t)];
      const fs::path path = kaocg_test::EditableArchivePath(inst.userFolder, t);
      fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
      std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
      // i runs one past the watched faces; that last step writes the bitmap.
      for (std::size_t i = 0; i <= watched.size(); ++i, ++k) {
        const std::uint64_t at = i < watched.size()
                                     ? ComputedEntryOffset(c, static_cast<std::uint32_t>(watched[i] - kFirstUserFace))
                                     : UsedSlotBitmapOffset(c);
        file.seekp(static_cast<std::streamoff>(at));
        file.write(reinterpret_cast<const char*>(before[k].data()), static_cast<std::streamsize>(before[k].size()));
      }
      file.close();
      fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
    }
    ASSERT_EQ(Snapshot(inst, watched), before);
  };
  long changes = 0;
  {
    // This Faults is used only to count the changes a clean registration makes; the run must
    // succeed.
    Faults counting(0, platform::FaultAction::kFail, 0);
    ASSERT_TRUE(RegisterPackFaces(inst, reader, plan).All());
    changes = counting.Changes();
  }
  const std::vector<Bytes> after = Snapshot(inst, watched);
  // The clean run must alter the watched bytes, or the fault runs could not tell old state from
  // new.
  ASSERT_NE(before, after);
  EXPECT_GE(changes, 3 * 3 + 8);

  const struct {
    platform::FaultAction action;
    int error;
    const char* name;
  } plans[] = {{platform::FaultAction::kFail, ENOSPC, "disk full"}, {platform::FaultAction::kCrash, 0, "process ended"}};
  for (const auto& p : plans) {
    // One run per change, failing or ending the process at change n, each from the restored old
    // state.
    for (long n = 1; n <= changes; ++n) {
      SCOPED_TRACE(std::string(p.name) + " at change " + std::to_string(n));
      restore();
      RegistrationResult r;
      {
        Faults faults(n, p.action, p.error);
        r = RegisterPackFaces(inst, reader, plan);
      }
      // Recovery must succeed after every run and leave no journal behind.
      const Recovery recovery = RecoverRegistration(inst.userFolder);
      EXPECT_TRUE(recovery.Ok()) << recovery.file << ": " << recovery.reason;
      EXPECT_FALSE(fs::exists(grp / kJournalFileName));
      const std::vector<Bytes> state = Snapshot(inst, watched);
      // A reported failure must name a file and leave every watched byte as it was.
      if (p.action == platform::FaultAction::kFail) {
        EXPECT_FALSE(r.All());
        EXPECT_FALSE(r.file.empty());
        EXPECT_EQ(state, before);
      } else {
        // After an ended process the state is wholly old or wholly new; if the call still reported
        // success, only new.
        EXPECT_TRUE(r.All() ? state == after : (state == before || state == after));
      }
    }
  }
}

}  // namespace
}  // namespace kaocg_func
