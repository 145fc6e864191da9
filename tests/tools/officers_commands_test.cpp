// The officers and hold-mutex subcommands of kaocgtool, run as a program
// over an environment made here (registry store, documents folder, runtime
// folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "facedata/OfficerTable.h"
#include "platform/Text.h"
#include "res/strings.h"
#include "support/FileBytes.h"
#include "support/KaocgTool.h"
#include "support/PictureOracles.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using kaocg_test::KaocgToolRun;
using kaocg_test::RunKaocgTool;
using kaocg_test::ScopedEnv;

// Splits tool output into rows at each newline and each row into fields at every tab, so "a\t\tb"
// gives {"a", "", "b"} and a line with no tab gives one field; getline drops the last newline, so
// a trailing newline adds no empty row.
std::vector<std::vector<std::string>> Rows(const std::string& out) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', start);
      // When no tab is left, tab is npos and tab - start wraps around, but substr clamps the count
      // to the end of the line, so the last field takes everything after the final tab.
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(fields);
  }
  return rows;
}

// The table of officers list: its header line, then one row per officer.
std::vector<std::vector<std::string>> OfficerRows(const std::string& out) {
  std::vector<std::vector<std::string>> rows = Rows(out);
  EXPECT_FALSE(rows.empty());
  // The early return keeps erase(begin()) off an empty vector, which would be undefined behaviour;
  // the EXPECT above already records the failure.
  if (rows.empty()) return rows;
  EXPECT_EQ(rows[0], (std::vector<std::string>{"position", "slot", "name", "default", "current", "saved"}));
  rows.erase(rows.begin());
  return rows;
}

// The exact stderr text expected for a refusal: the program prefix, the resource string, and a
// single newline.
std::string Message(int id) { return std::string("kaocgtool: ") + res::LoadString(id) + "\n"; }

class OfficersCommands : public ::testing::Test {
 protected:
  // dir_ is declared before the ScopedEnv members, so it is built first and its path is valid in
  // these initializers; HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR all point inside the temporary
  // folder, and WINEPREFIX is given nullptr.
  OfficersCommands()
      : home_("HOME", dir_.path().string()),
        config_("XDG_CONFIG_HOME", (dir_.path() / "cfg").string()),
        runtime_("XDG_RUNTIME_DIR", (dir_.path() / "run").string()),
        noPrefix_("WINEPREFIX", nullptr) {
    // cfg/ZEVA is where Install writes the registry store, and run must exist because
    // XDG_RUNTIME_DIR names it.
    fs::create_directories(dir_.path() / "cfg" / "ZEVA");
    fs::create_directories(dir_.path() / "run");
  }

  // Writes a registry export whose only key is the edition key's Install subkey, with InstallInfo
  // naming the game folder inside the temporary folder; the key passed chooses the edition, base
  // for "Velmora13" and expansion for "Velmora13VT" in these tests.
  void Install(const char* editionKey) {
    std::ofstream(dir_.path() / "cfg" / "ZEVA" / "registry.reg")
        << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\ZEVA\\" << editionKey
        << "\\Install]\n\"InstallInfo\"=\"" << dir_.folder() << "game/\"\n";
  }
  // The documents folder under the test HOME that the tool is expected to create and save its
  // archive into.
  fs::path UserFolder() const { return dir_.path() / "Documents" / "ZEVA" / "Velmora13"; }

  kaocg_test::TempDir dir_;
  ScopedEnv home_, config_, runtime_, noPrefix_;
};

TEST_F(OfficersCommands, WithoutAnInstallationTheStartUpMessageIsShown) {
  // With no registry store at all, both a read and a write command fail the same way: status 1,
  // the not-installed message, and nothing on stdout.
  for (const char* command : {"officers list", "officers set 0 1700"}) {
    const KaocgToolRun r = RunKaocgTool(command);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.err, Message(res::IDS_NOT_INSTALLED)) << command;
    EXPECT_TRUE(r.out.empty());
  }
  // An edition key without its installation value.
  std::ofstream(dir_.path() / "cfg" / "ZEVA" / "registry.reg")
      << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\ZEVA\\Velmora13]\n";
  // An edition key that lacks the Install subkey and its InstallInfo value counts as not installed
  // too.
  const KaocgToolRun r = RunKaocgTool("officers list");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, Message(res::IDS_NOT_INSTALLED));

  // A store that cannot be read is named, and left as it is.
  std::ofstream(dir_.path() / "cfg" / "ZEVA" / "registry.reg") << "garbage\n";
  const KaocgToolRun bad = RunKaocgTool("officers list");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("registry store: "), std::string::npos) << bad.err;
  // Exactly one newline means the error is a single line; the file read back below must still
  // begin with "garbage".
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1);
  std::ifstream in(dir_.path() / "cfg" / "ZEVA" / "registry.reg");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "garbage");
}

TEST_F(OfficersCommands, ListShowsEveryOfficerOfTheInstalledEdition) {
  // The expansion key makes the tool use OfficerTableOf(1); with no archive saved yet, default,
  // current and saved all equal each officer's default face.
  Install("Velmora13VT");
  const KaocgToolRun r = RunKaocgTool("officers list");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = OfficerRows(r.out);
  const kaocg::OfficerTableView t = kaocg::OfficerTableOf(1);
  ASSERT_EQ(rows.size(), t.count);
  for (std::size_t i = 0; i < t.count; ++i) {
    const std::string face = std::to_string(t.rows[i].defaultFace);
    ASSERT_EQ(rows[i], (std::vector<std::string>{std::to_string(i), std::to_string(t.rows[i].slot),
                                                 platform::Utf16ToUtf8(t.rows[i].name), face, face, face}));
  }
  EXPECT_TRUE(fs::is_directory(UserFolder()));  // made as start-up makes it
}

// set takes slot and face pairs, not positions, so the first two officers are addressed by their
// slots; the third officer, left out, must keep its default face.
TEST_F(OfficersCommands, SetSavesAsTheEditorDoes) {
  Install("Velmora13");
  const kaocg::OfficerTableView t = kaocg::OfficerTableOf(0);
  const std::string a = std::to_string(t.rows[0].slot), b = std::to_string(t.rows[1].slot);
  const KaocgToolRun set = RunKaocgTool("officers set " + a + " 1700 " + b + " 4000");
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, std::string(res::LoadString(res::IDS_SAVE_DONE)) + "\n");
  // The base edition's archive has a fixed length, 18976 bytes here, against 20816 for the
  // expansion archive in SetIsRefusedWhileTheGameRuns.
  EXPECT_EQ(fs::file_size(UserFolder() / "kaoedit.s13"), 18976u);
  const auto rows = OfficerRows(RunKaocgTool("officers list").out);
  ASSERT_EQ(rows.size(), t.count);
  // Column 4 is current and column 5 is saved; both change, because the tool both assigns and
  // saves.
  EXPECT_EQ(rows[0][4], "1700");
  EXPECT_EQ(rows[0][5], "1700");
  EXPECT_EQ(rows[1][4], "4000");
  EXPECT_EQ(rows[2][4], std::to_string(t.rows[2].defaultFace));
}

// The JSON form read by Python's own parser: the same officers and faces
// as the table, and "changed" true exactly where the current face differs
// from the saved one.
TEST_F(OfficersCommands, ListAsJsonForScripts) {
  if (!kaocg_test::HavePython()) GTEST_SKIP() << "python3 is not installed";
  Install("Velmora13VT");
  const kaocg::OfficerTableView t = kaocg::OfficerTableOf(1);
  // The first officer is assigned and saved by the tool, so it must come out with changed false.
  ASSERT_EQ(RunKaocgTool("officers set " + std::to_string(t.rows[0].slot) + " 1700").status, 0);
  // An assignment the editor did not save itself (the default marker set):
  // shown as a change until saved.
  const fs::path archive = UserFolder() / "kaoeditvt.s13";
  std::string bytes = kaocg_test::ReadFile(archive);
  // Picks a face that is not officer 1's default: 4000, or 4001 when 4000 is that default, so the
  // change is always visible.
  const int other = t.rows[1].defaultFace == 4000 ? 4001 : 4000;
  bool marked = false;
  // Reads the archive as 8-byte records from byte 16: a little-endian slot, then a 4-byte value;
  // every record with officer 1's slot is rewritten, and the loop bound keeps each record whole.
  for (std::size_t at = 16; at + 8 <= bytes.size(); at += 8) {
    const auto le32 = [&](std::size_t i) {
      return std::uint32_t(std::uint8_t(bytes[i])) | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 |
             std::uint32_t(std::uint8_t(bytes[i + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[i + 3])) << 24;
    };
    if (le32(at) != static_cast<std::uint32_t>(t.rows[1].slot)) continue;
    // The face with the high bit set is written little-endian one byte at a time, so 4000
    // (0x00000FA0) becomes the bytes A0 0F 00 80.
    const std::uint32_t value = static_cast<std::uint32_t>(other) | 0x80000000u;
    for (int k = 0; k < 4; ++k) bytes[at + 4 + static_cast<std::size_t>(k)] = static_cast<char>(value >> (8 * k));
    marked = true;
  }
  ASSERT_TRUE(marked);
  // Owner write is added before overwriting, in case the archive was left without it.
  fs::permissions(archive, fs::perms::owner_write, fs::perm_options::add);
  kaocg_test::WriteFile(archive, bytes);

  const KaocgToolRun json = RunKaocgTool("officers list --json");
  ASSERT_EQ(json.status, 0) << json.err;
  const fs::path file = dir_.path() / "list.json", tab = dir_.path() / "list.tab";
  kaocg_test::WriteFile(file, json.out);
  // Asserts that every JSON object has exactly the seven keys, then writes one tab-separated row
  // per object; Python prints True/False, which is lowercased so the rows match "true" and
  // "false".
  const std::string script =
      "import json, sys\n"
      "rows = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "keys = ['position', 'slot', 'name', 'default', 'current', 'saved', 'changed']\n"
      "assert all(sorted(r) == sorted(keys) for r in rows)\n"
      "out = open(sys.argv[2], 'w', encoding='utf-8')\n"
      "for r in rows: out.write('\\t'.join(str(r[k]).lower() if k == 'changed' else str(r[k]) for k in keys) + '\\n')\n";
  kaocg_test::WriteFile(dir_.path() / "read.py", script);
  // std::system returns 0 only if the script finishes, so a failed Python assert fails this check,
  // and the start of the JSON is printed to help.
  ASSERT_EQ(std::system(("python3 " + kaocg_test::ShellQuote((dir_.path() / "read.py").string()) + " " +
                         kaocg_test::ShellQuote(file.string()) + " " + kaocg_test::ShellQuote(tab.string()))
                            .c_str()),
            0)
      << json.out.substr(0, 300);
  const auto fromJson = Rows(kaocg_test::ReadFile(tab));
  const auto table = OfficerRows(RunKaocgTool("officers list").out);
  ASSERT_EQ(fromJson.size(), t.count);
  ASSERT_EQ(table.size(), t.count);
  for (std::size_t i = 0; i < t.count; ++i) {
    std::vector<std::string> expected = table[i];
    // The expected changed flag is derived from the table itself: true exactly where current
    // (column 4) differs from saved (column 5).
    expected.push_back(table[i][4] != table[i][5] ? "true" : "false");
    ASSERT_EQ(fromJson[i], expected) << i;
  }
  EXPECT_EQ(fromJson[0][4], "1700");
  EXPECT_EQ(fromJson[0][6], "false");
  // Officer 1 shows the marked face as current while saved keeps its default, hence changed true.
  EXPECT_EQ(fromJson[1][4], std::to_string(other));
  EXPECT_EQ(fromJson[1][5], std::to_string(t.rows[1].defaultFace));
  EXPECT_EQ(fromJson[1][6], "true");
}

TEST_F(OfficersCommands, SetRefusesUnknownSlotsAndFacesWithoutPictures) {
  Install("Velmora13");
  const std::string slot = std::to_string(kaocg::OfficerTableOf(0).rows[0].slot);
  // Each pair is well formed yet refused, whether for the slot or for the face, with status 1 and
  // a one-line error.
  for (const std::string& args : {std::string("1500 6090"), std::string("9999 1700"),
                                 slot + " 1192", slot + " 2800", slot + " -1",
                                 std::string("338 1700")}) {
    const KaocgToolRun r = RunKaocgTool("officers set " + args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // Lines that are not pairs of numbers are usage errors: the usage follows.
  for (const std::string& args : {slot + " x", slot, std::string("")}) {
    const KaocgToolRun r = RunKaocgTool("officers set " + args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("\nusage: kaocgtool officers set"), std::string::npos) << r.err;
  }
  // No refused command may have created the base archive.
  EXPECT_FALSE(fs::exists(UserFolder() / "kaoedit.s13"));
}

TEST_F(OfficersCommands, OptionsStandInForTheRegistry) {
  const std::string user = dir_.folder() + "elsewhere/";
  // With no registry store written, --edition, --data-folder and --user-folder supply the
  // installation, and the user folder is created as start-up would create it.
  const KaocgToolRun r = RunKaocgTool("officers list --edition base --data-folder " + dir_.folder() + " --user-folder " + user);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(OfficerRows(r.out).size(), kaocg::kBaseOfficerCount);
  EXPECT_TRUE(fs::is_directory(user));
  // Bad option values are usage errors.
  EXPECT_EQ(RunKaocgTool("officers list --edition other --data-folder /x/").status, 2);
  // An unknown edition and an option with no value are usage errors, status 2.
  EXPECT_EQ(RunKaocgTool("officers list --user-folder").status, 2);
}

TEST_F(OfficersCommands, SetIsRefusedWhileTheGameRuns) {
  Install("Velmora13VT");
  const std::string slot = std::to_string(kaocg::OfficerTableOf(1).rows[0].slot);
  // Holding the game's named mutex makes the tool see the game as running.
  kaocg_test::HeldMutex game("ZEVA_VELMORA_13_MUTEX");
  ASSERT_TRUE(game.Holding());
  const KaocgToolRun refused = RunKaocgTool("officers set " + slot + " 1700");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, Message(res::IDS_GAME_RUNNING));
  EXPECT_FALSE(fs::exists(UserFolder() / "kaoeditvt.s13"));
  // hold-mutex on a name already held exits 1.
  EXPECT_EQ(RunKaocgTool("hold-mutex ZEVA_VELMORA_13_MUTEX").status, 1);

  // Once the mutex is released, the same set succeeds and writes the expansion archive.
  EXPECT_EQ(game.Release(), 0);
  const KaocgToolRun saved = RunKaocgTool("officers set " + slot + " 1700");
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(fs::file_size(UserFolder() / "kaoeditvt.s13"), 20816u);
}

}  // namespace
