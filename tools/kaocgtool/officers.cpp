// kaocgtool officers list / officers set: the roster as the editor loads it,
// and changing faces with the editor's save.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/startup/Environment.h"
#include "facedata/Bushou.h"
#include "facedata/ImageArchiveFormat.h"
#include "res/strings.h"
#include "tools/kaocgtool/Command.h"
#include "tools/kaocgtool/FaceTool.h"
#include "tools/kaocgtool/ToolEnvironment.h"

namespace kaocgtool {
namespace {

// Accepts base-10 text that strtol consumes to the end, so "12x" fails and "-3" passes. Because
// strtol skips leading whitespace, " 5" passes too. Empty text, overflow of long (errno) and
// values outside the 32-bit int range are refused.
bool ParseInt(const std::string& text, int* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno || *end || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// The roster as the document's load builds it: defaults, then the ID archive
// (a failed read keeps the defaults, as in the editor).
void LoadRoster(bushou_manager& roster, const ToolEnvironment& env) {
  // Init must come first: LoadFaces then lays the saved assignments over the defaults for this
  // edition.
  roster.Init(env.edition);
  roster.LoadFaces(env.userFolder);
}

int List(const Args& argsIn) {
  Args args = argsIn;
  EnvironmentOptions options;
  // TakeEnvironmentOptions removes the environment options from args. A nonzero status (a usage
  // error) is returned unchanged.
  if (int status = TakeEnvironmentOptions(args, &options)) return status;
  bool json = false;
  for (const std::string& a : args) {
    // Only --json may remain; giving it twice is harmless.
    if (a != "--json") return UsageError("officers list: " + res::FormatString(res::IDS_TOOL_UNEXPECTED_ARGUMENT, {a}));
    json = true;
  }
  ToolEnvironment env;
  if (int status = LocateEnvironment(options, &env)) return status;
  bushou_manager roster;
  LoadRoster(roster, env);
  // The table's header line; JSON output has none.
  if (!json) std::printf("position\tslot\tname\tdefault\tcurrent\tsaved\n");
  if (json) std::printf("[\n");
  for (int i = 0; i < roster.GetCount(); ++i) {
    const bushou* b = roster.GetOfficer(i);
    if (json) {
      // One object a line, as the list has always been printed.
      nlohmann::ordered_json row;
      row["position"] = b->GetIndex();
      row["slot"] = b->GetSlot();
      row["name"] = b->GetNameUtf8();
      row["default"] = b->GetDefaultFace();
      row["current"] = b->GetFace();
      row["saved"] = b->GetSavedFace();
      row["changed"] = b->GetFace() != b->GetSavedFace();
      // No indentation, one object per line. The replace handler swaps invalid UTF-8 in a name for
      // a replacement character instead of throwing. Every object except the last gets a trailing
      // comma, so the output is a valid array.
      std::printf("%s%s\n", row.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str(),
                  i + 1 < roster.GetCount() ? "," : "");
    } else {
      std::printf("%d\t%d\t%s\t%d\t%d\t%d\n", b->GetIndex(), b->GetSlot(), b->GetNameUtf8().c_str(),
                  b->GetDefaultFace(), b->GetFace(), b->GetSavedFace());
    }
  }
  if (json) std::printf("]\n");
  // The exit status depends on the final flush, so a listing that could not be written to stdout
  // (for example a closed pipe) fails.
  return std::fflush(stdout) == 0 ? kExitOk : Fail("officers list: " + res::FormatString(res::IDS_TOOL_CANNOT_WRITE_LISTING));
}

int Set(const Args& argsIn) {
  Args args = argsIn;
  EnvironmentOptions options;
  if (int status = TakeEnvironmentOptions(args, &options)) return status;
  // After the environment options are removed, a non-empty, even number of arguments must remain:
  // SLOT FACE pairs.
  if (args.empty() || args.size() % 2) return UsageError("officers set: " + res::FormatString(res::IDS_TOOL_EXPECTED_PAIRS));
  std::map<int, int> changes;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    int slot, face;
    if (!ParseInt(args[i], &slot)) return UsageError("officers set: " + res::FormatString(res::IDS_TOOL_NOT_ID_SLOT, {args[i]}));
    if (!ParseInt(args[i + 1], &face)) return UsageError("officers set: " + res::FormatString(res::IDS_TOOL_NOT_FACE_NUMBER, {args[i + 1]}));
    // A slot given twice keeps its last face: "5 10 5 11" sets face 11. The map also makes the
    // checks below run in slot order.
    changes[slot] = face;
  }

  ToolEnvironment env;
  if (int status = LocateEnvironment(options, &env)) return status;
  bushou_manager roster;
  LoadRoster(roster, env);
  std::map<int, bushou*> bySlot;
  // If two officers share a slot, the later one in the roster is the one found.
  for (int i = 0; i < roster.GetCount(); ++i) bySlot[roster.GetOfficer(i)->GetSlot()] = roster.GetOfficer(i);
  // Every change is checked before anything is written. An unknown slot, a fixed-face slot, or a
  // face lacking a picture in any size refuses the whole command, so no face is changed.
  for (const auto& [slot, face] : changes) {
    if (!bySlot.count(slot)) return Fail(res::FormatString(res::IDS_TOOL_NO_OFFICER_IN_SLOT, {slot}));
    if (kaocg::HasFixedFace(slot))
      return Fail(res::FormatString(res::IDS_TOOL_FIXED_FACE, {slot, bySlot[slot]->GetDefaultFace()}));
    // Checks every size from kFaceSmall to kFaceLarge; a negative image number for this edition
    // means that picture does not exist.
    for (int size = kaocg_func::kFaceSmall; size <= kaocg_func::kFaceLarge; ++size)
      if (FaceToImageNumber(face, size, env.edition) < 0)
        return Fail(res::FormatString(res::IDS_TOOL_FACE_HAS_NO_PICTURE, {face}));
  }

  // As the save command: nothing is written while the game runs, nor while
  // the editor runs, whose next save would undo this one.
  platform::MutexHandle editorLock;
  // The editor is locked out before the game check, and editorLock keeps that lock until the
  // function returns, through the save.
  if (int status = LockOutEditor(&editorLock)) return status;
  if (int status = CheckGameNotRunningForTool()) return status;
  // Faces change in memory only after both checks pass; SaveFaces then writes them all together.
  for (const auto& [slot, face] : changes) bySlot[slot]->SetFace(face);
  if (!roster.SaveFaces(env.userFolder)) return Fail(res::LoadString(res::IDS_SAVE_FAILED));
  std::printf("%s\n", res::LoadString(res::IDS_SAVE_DONE));
  return kExitOk;
}

const std::string kListUsage = std::string(
    "usage: kaocgtool officers list [--json] [options]\n\n"
    "Prints the roster after loading the face assignments as the editor does.\n"
    "The table has a header line, then one tab-separated line per officer:\n"
    "position in the roster, ID slot, name, default face, current face, saved\n"
    "face. With --json it prints a JSON array instead, one object per officer\n"
    "with the members position, slot, name, default, current, saved and changed\n"
    "(whether the current face differs from the saved one).\n\noptions:\n") + kEnvironmentOptions;
const std::string kSetUsage = std::string(
    "usage: kaocgtool officers set [options] SLOT FACE [SLOT FACE ...]\n\n"
    "Gives the officers with these ID slots these faces and saves the face\n"
    "assignments as the editor's save does. Refused while the game or the editor\n"
    "runs.\n\noptions:\n") + kEnvironmentOptions;

}  // namespace

const Command kOfficersListCommand{"officers list", "list the roster with every officer's faces", kListUsage.c_str(),
                                   &List};
const Command kOfficersSetCommand{"officers set", "change officers' faces and save the assignments",
                                  kSetUsage.c_str(), &Set};

}  // namespace kaocgtool
