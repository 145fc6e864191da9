// The Windows backend against the real system (under Wine here): the
// registry, named mutexes seen across processes, files shared with nobody,
// the read-only attribute and the replacement of a file.
#include "platform/windows/Backend.h"

#include <gtest/gtest.h>
#include "platform/windows/Win32.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Services.h"
#include "platform/WinePrefix.h"
#include "platform/Text.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using kaocg_test::ReadFile;
using kaocg_test::TempDir;
using kaocg_test::WriteFile;

// Both helpers reach the real backend through SystemServices, so the file tests below exercise the
// Windows file API itself.
platform::IFiles& Files() { return *platform::SystemServices().files; }
platform::IFileAttributes& Attributes() { return *platform::SystemServices().attributes; }

// A key of the test's own, removed before and after.
class RegistryTest : public ::testing::Test {
 protected:
  // DeleteTree has to succeed when the key is absent too, because SetUp runs it before anything
  // has made the key.
  void SetUp() override { ASSERT_TRUE(platform::Win32Registry::DeleteTree(kRoot)); }
  void TearDown() override {
    EXPECT_TRUE(platform::Win32Registry::DeleteTree(kRoot));
    // Confirms the tree is really gone, so no key carries over into the next run.
    EXPECT_FALSE(registry.OpenKey(kRoot));
  }
  // Every key the tests make lies under this one, so a single DeleteTree clears them all.
  static constexpr char kRoot[] = "Software\\KaocgBackendTest";
  platform::Win32Registry registry;
};

TEST_F(RegistryTest, ValuesGoThroughTheRealRegistry) {
  // Three levels below kRoot, none of which exist yet, so CreateKey has to make the keys in
  // between.
  const std::string key = std::string(kRoot) + "\\ZEVA\\Velmora13VT\\Install";
  EXPECT_FALSE(registry.OpenKey(key));
  ASSERT_TRUE(registry.CreateKey(key));
  EXPECT_TRUE(registry.OpenKey(std::string(kRoot) + "/zeva"));  // either separator, any case

  const std::u16string folder = u"C:\\ゲーム\\";
  // A string's size is in bytes with its terminator. The folder is 7 UTF-16 units, so it takes (7
  // + 1) * 2 = 16 bytes.
  ASSERT_TRUE(registry.SetValue(key, "InstallInfo", platform::kRegSz, folder.c_str(),
                                static_cast<std::uint32_t>((folder.size() + 1) * 2)));
  std::string text;
  // QueryText turns the UTF-16 value into UTF-8, and it finds the value although the name is asked
  // for in another case.
  ASSERT_TRUE(platform::QueryText(registry, key, "installinfo", &text));
  EXPECT_EQ(text, "C:\\ゲーム\\");

  char small[4];
  std::uint32_t size = sizeof small;
  // A 4-byte buffer cannot hold 16 bytes. The query reports kMoreData and rewrites size to the 16
  // bytes needed, so a caller can retry with the right buffer.
  EXPECT_EQ(registry.QueryValue(key, "InstallInfo", nullptr, small, &size), platform::RegStatus::kMoreData);
  EXPECT_EQ(size, (folder.size() + 1) * 2);

  const std::uint32_t one = 1;
  ASSERT_TRUE(registry.SetValue(key, "GUIDE_MSG_0", platform::kRegDword, &one, 4));
  std::uint32_t read = 0, type = 0;
  // size is in and out: it must be reset to the buffer's size because the previous query left 16
  // in it.
  size = 4;
  ASSERT_EQ(registry.QueryValue(key, "GUIDE_MSG_0", &type, &read, &size), platform::RegStatus::kOk);
  EXPECT_EQ(type, platform::kRegDword);
  EXPECT_EQ(read, 1u);

  size = 4;
  // A missing value and a missing key both give kNotFound rather than a general failure.
  EXPECT_EQ(registry.QueryValue(key, "Missing", nullptr, &read, &size), platform::RegStatus::kNotFound);
  EXPECT_EQ(registry.QueryValue(key + "\\Missing", "A", nullptr, &read, &size), platform::RegStatus::kNotFound);
  // A value of a key that does not exist is not set, and no key is made.
  EXPECT_FALSE(registry.SetValue(key + "\\Missing", "A", platform::kRegDword, &one, 4));
  EXPECT_FALSE(registry.OpenKey(key + "\\Missing"));
}

// A death test runs its statement in a fresh copy of this program, which
// runs the test from its start: that copy must not take what the test's own
// process holds.
bool InDeathTestCopy() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

// Create returns a handle only when it makes the mutex. While this process holds it, a second
// Create fails here and in a child process. Once the handle ends with the block, a child can make
// it, and then this process can too.
TEST(Win32MutexDeathTest, AMutexHeldHereExistsForAnotherProcessAndGoesWithItsHandle) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::Win32Mutexes mutexes;
  const std::string name = "Global\\KAOCG_BACKEND_TEST_MUTEX";
  {
    platform::MutexHandle held = mutexes.Create(name);
    // In the child copy the parent already holds the mutex, so held is empty there and must not
    // fail the child.
    if (!InDeathTestCopy()) ASSERT_TRUE(held);
    EXPECT_FALSE(mutexes.Create(name));  // a second creation reports the first
    // The child exits 0 when its own Create fails, that is, when it sees the parent's mutex; exit
    // 1 would mean the name was free.
    EXPECT_EXIT(std::exit(platform::Win32Mutexes().Create(name) ? 1 : 0), ::testing::ExitedWithCode(0), "");
  }
  // The handle ended with the block, so the child must now create the mutex; the exit codes are
  // reversed from the line above.
  EXPECT_EXIT(std::exit(platform::Win32Mutexes().Create(name) ? 0 : 1), ::testing::ExitedWithCode(0), "");
  // The child's handle ended with the child, so the name is free again here.
  EXPECT_TRUE(mutexes.Create(name));
}

// An open with kShareExclusive refuses every other open, in this process and in a child, until its
// handle ends.
TEST(Win32FilesDeathTest, AFileSharedWithNobodyIsRefusedToEveryOtherOpener) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // One name for both processes.
  const std::string path = (fs::temp_directory_path() / "kaocg-backend-test-EDIT_KAO_L.s13").string();
  // The child copy only tries to open: it must not rewrite the file or take the exclusive handle
  // that the parent holds. It exits 0 when it is refused.
  if (InDeathTestCopy()) {
    EXPECT_EXIT(std::exit(Files().Open(path, platform::kModeRead) ? 1 : 0), ::testing::ExitedWithCode(0), "");
    return;
  }
  WriteFile(path, "held");
  {
    auto held = Files().Open(path, platform::kModeRead | platform::kShareExclusive);
    ASSERT_TRUE(held);
    // Refused in the same process too, whether or not the second opener asks for exclusive
    // sharing.
    EXPECT_FALSE(Files().Open(path, platform::kModeRead));
    EXPECT_FALSE(Files().Open(path, platform::kModeRead | platform::kShareExclusive));
    EXPECT_EXIT(std::exit(Files().Open(path, platform::kModeRead) ? 1 : 0), ::testing::ExitedWithCode(0), "");
  }
  // After release an exclusive open works again; the file is removed by hand because it lies in no
  // TempDir.
  EXPECT_TRUE(Files().Open(path, platform::kModeRead | platform::kShareExclusive));
  fs::remove(path);
}

// The read-only attribute refuses opening for writing, even with kModeCreate, but allows reading,
// and ReplaceFile still puts a new file in its place.
TEST(Win32Files, TheReadOnlyAttributeRefusesWritingButNotReplacement) {
  TempDir dir;
  const std::string path = (dir.path() / "kaoedit.s13").string();
  WriteFile(path, "old");
  EXPECT_EQ(Attributes().GetAttributes(path), platform::kAttrNormal);
  ASSERT_TRUE(Attributes().SetAttributes(path, platform::kAttrReadOnly));
  EXPECT_EQ(Attributes().GetAttributes(path), platform::kAttrReadOnly);
  EXPECT_FALSE(Files().Open(path, platform::kModeWrite));
  EXPECT_FALSE(Files().Open(path, platform::kModeWrite | platform::kModeCreate));
  EXPECT_TRUE(Files().Open(path, platform::kModeRead));
  // GetAttributes returns a bit set, so the directory flag is tested by mask; a missing path gives
  // kInvalidAttributes.
  EXPECT_EQ(Attributes().GetAttributes(dir.path().string()) & platform::kAttrDirectory, platform::kAttrDirectory);
  EXPECT_EQ(Attributes().GetAttributes((dir.path() / "missing").string()), platform::kInvalidAttributes);

  std::string temp;
  // CreateBeside makes a new file and reports its name in temp. The stream is written, flushed and
  // closed before ReplaceFile moves temp onto path.
  auto out = Files().CreateBeside(path, &temp);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->Write("new", 3));
  ASSERT_TRUE(out->Flush());
  out.reset();
  ASSERT_TRUE(Files().ReplaceFile(temp, path));
  EXPECT_EQ(ReadFile(path), "new");
  // The temporary file is consumed by the replacement rather than left beside the target.
  EXPECT_FALSE(fs::exists(temp));
  ASSERT_TRUE(Attributes().SetAttributes(path, platform::kAttrNormal));
  EXPECT_TRUE(Files().Open(path, platform::kModeWrite));
}

TEST(Win32Files, ReplacementIsWholeOrNothingAndMayReplaceAFileItsHolderGuards) {
  TempDir dir;
  const std::string path = (dir.path() / "kaoeditvt.s13").string();
  WriteFile(path, "old");
  // A failed replacement leaves the target as it was.
  EXPECT_FALSE(Files().ReplaceFile((dir.path() / "missing.new").string(), path));
  // The failed call left the target's contents untouched.
  EXPECT_EQ(ReadFile(path), "old");
  // The saver holds the old file shared with nobody until the new one is
  // in its place.
  auto guard = Files().Open(path, platform::kModeWrite | platform::kShareExclusive);
  ASSERT_TRUE(guard);
  std::string temp;
  auto out = Files().CreateBeside(path, &temp);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->Write("new!", 4));
  out.reset();
  // The replacement succeeds while guard still holds the old file for writing and shared with
  // nobody.
  ASSERT_TRUE(Files().ReplaceFile(temp, path));
  guard.reset();
  EXPECT_EQ(ReadFile(path), "new!");
  // One entry remains in the folder: neither the temporary file nor any other leftover is kept.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  // A target that did not exist yet is made.
  out = Files().CreateBeside((dir.path() / "fresh.s13").string(), &temp);
  ASSERT_TRUE(out);
  out.reset();
  EXPECT_TRUE(Files().ReplaceFile(temp, (dir.path() / "fresh.s13").string()));
  EXPECT_TRUE(fs::exists(dir.path() / "fresh.s13"));
}

// The path differs from the files on disk in the case of its folder, name and extension, and it
// mixes both separators, yet it opens.
TEST(Win32Files, NamesMatchWithoutRegardToCaseAndEitherSeparator) {
  TempDir dir;
  fs::create_directories(dir.path() / "GRP");
  WriteFile(dir.path() / "GRP" / "EDIT_KAO_S.s13", "small");
  auto in = Files().Open(dir.path().string() + "/grp\\edit_kao_s.S13", platform::kModeRead);
  ASSERT_TRUE(in);
  char buf[8] = {};
  // Read returns the bytes it got, 5 for "small", even though the buffer holds 8.
  EXPECT_EQ(in->Read(buf, sizeof buf), 5u);
  EXPECT_EQ(std::string(buf, 5), "small");
}

// GetPersonalFolder gives a non-empty folder that ends with a backslash and exists as a directory.
TEST(KnownFolderPersonalFolder, IsTheUsersDocumentsFolder) {
  const std::string folder = platform::KnownFolderPersonalFolder().GetPersonalFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  EXPECT_EQ(Attributes().GetAttributes(folder) & platform::kAttrDirectory, platform::kAttrDirectory);
}

}  // namespace

namespace {

// A top-level window of this process stands for the running editor's.
TEST(Win32WindowFinder, FindsATopLevelWindowByItsExactTitleOnly) {
  // Activation finds a window only by its exact title, restores it when minimized, and finds
  // nothing once the window is destroyed.
  const wchar_t* title = L"『セルヴァリン』 顔変更エディタ";
  HWND window = ::CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
  // CreateWindowExW returns null when no window can be made, and the test is skipped rather than
  // failed.
  if (!window) GTEST_SKIP() << "no window can be made here (no display for Wine)";
  ::ShowWindow(window, SW_MINIMIZE);
  platform::Win32WindowFinder finder;
  // The same title with more characters after it is not found, so matching is exact and not by
  // prefix.
  EXPECT_FALSE(finder.ActivateWindowByTitle("『セルヴァリン』 顔変更エディタ *"));
  EXPECT_TRUE(finder.ActivateWindowByTitle("『セルヴァリン』 顔変更エディタ"));
  EXPECT_FALSE(::IsIconic(window));  // restored
  ::DestroyWindow(window);
  // The destroyed window is no longer found.
  EXPECT_FALSE(finder.ActivateWindowByTitle("『セルヴァリン』 顔変更エディタ"));
}

}  // namespace
