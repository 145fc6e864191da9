// kaocgtool pack export / import / info: face packs, the zip files that
// carry registered user faces as PNG pictures with a manifest, from one
// installation to another.
#include <cstdio>
#include <string>
#include <vector>

#include "facedata/Bushou.h"
#include "facedata/FacePack.h"
#include "facedata/FacePackTransfer.h"
#include "facedata/ImageArchiveFormat.h"
#include "import/DIB.h"
#include "res/strings.h"
#include "tools/kaocgtool/Command.h"
#include "tools/kaocgtool/FaceTool.h"
#include "tools/kaocgtool/ToolEnvironment.h"
#include "tools/kaocgtool/g1t_common.h"

namespace kaocgtool {
namespace {

using namespace kaocg_func;

// Edition 1 is named "expansion"; every other value prints as "base".
const char* EditionName(int edition) { return edition == 1 ? "expansion" : "base"; }

// Reads and opens a pack; kExitOk, or kExitFailure after the line naming the
// file and the reason.
int OpenPack(const std::string& command, const std::string& path, std::vector<std::uint8_t>* bytes,
             FacePackReader* reader) {
  std::string reason;
  // A failure to read the file and a failure to open the pack give the same message, with the
  // reason filled in by whichever step failed.
  if (!ReadFacePackFile(path, bytes, &reason) || !reader->Open(bytes->data(), bytes->size(), &reason))
    return Fail(command + ": " + res::FormatString(res::IDS_TOOL_PACK_REFUSED, {path, reason}));
  return kExitOk;
}

int Export(const Args& input) {
  Args args = input;
  EnvironmentOptions options;
  if (int status = TakeEnvironmentOptions(args, &options)) return status;
  std::string file;
  PackExportRequest request;
  // After --faces, each plain argument is a face number until --changed-officers ends the list, so
  // the file must come before --faces. With "--faces 5 out.kaopack", the file name is parsed as a
  // face and refused.
  bool inFaces = false;
  for (const std::string& a : args) {
    if (a == "--faces") {
      inFaces = true;
    } else if (a == "--changed-officers") {
      request.changedOfficers = true;
      inFaces = false;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError("pack export: " + res::FormatString(res::IDS_TOOL_UNKNOWN_OPTION, {a}));
    } else if (inFaces) {
      int face = 0;
      // Face numbers must lie from kFirstUserFace to kLastRegistrableFace.
      if (!ParseInt(a, kFirstUserFace, kLastRegistrableFace, face))
        return UsageError("pack export: " + res::FormatString(res::IDS_TOOL_BAD_PACK_FACE, {a}));
      request.faces.push_back(face);
    } else if (file.empty() && !a.empty()) {
      file = a;
    } else {
      return UsageError("pack export: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"FILE"}));
    }
  }
  if (file.empty()) return UsageError("pack export: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"FILE"}));
  // --faces with no numbers is an error. Leaving --faces out instead puts every registered user
  // face in the pack.
  if (inFaces && request.faces.empty()) return UsageError("pack export: " + res::FormatString(res::IDS_TOOL_FACES_NEEDS_ONE));

  ToolEnvironment env;
  if (int status = LocateEnvironment(options, &env)) return status;
  // User archives are prepared after the environment is found and before the roster reads faces
  // from the user folder.
  if (int status = PrepareUserArchives(env)) return status;
  bushou_manager roster;
  roster.Init(env.edition);
  roster.LoadFaces(env.userFolder);
  PackExportResult result;
  std::string reason;
  // The whole pack is built in result.bytes first, so a refused export writes no file.
  if (!ExportFacePack(env, roster, request, &result, &reason)) return Fail("pack export: " + reason);
  if (!WriteWholeFile(file, result.bytes)) return Fail("pack export: " + res::FormatString(res::IDS_TOOL_CANNOT_WRITE, {file}));
  std::printf("%s\n", res::FormatString(res::IDS_TOOL_PACK_WRITTEN, {result.faces, result.assignments, file}).c_str());
  return kExitOk;
}

int Info(const Args& input) {
  // Takes no environment options: exactly one non-empty argument that does not start with '-'.
  if (input.size() != 1 || input[0].empty() || input[0][0] == '-') return UsageError("pack info: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"FILE"}));
  const std::string& path = input[0];
  std::vector<std::uint8_t> bytes;
  FacePackReader reader;
  if (int status = OpenPack("pack info", path, &bytes, &reader)) return status;
  const PackManifest& m = reader.Manifest();
  std::printf("format version %d, edition %s, %zu faces, %zu assignments\n", m.version, EditionName(m.edition),
              m.faces.size(), m.assignments.size());
  int bad = 0;
  for (std::size_t i = 0; i < m.faces.size(); ++i) {
    const PackFace& f = m.faces[i];
    // Entries are printed large, medium, small, the same order in which the loop below reads them.
    std::printf("face %d (from %d): %s %s %s\n", f.id, f.from, f.entries[kFaceLarge].c_str(),
                f.entries[kFaceMedium].c_str(), f.entries[kFaceSmall].c_str());
    // Every size of every face is read. A failure is reported and counted, but the loop keeps
    // going, so one run lists every bad picture. The status returned by Fail is dropped here.
    for (int s = kFaceLarge; s >= kFaceSmall; --s) {
      CDIB picture;
      std::string reason;
      if (!reader.ReadFace(i, s, &picture, &reason)) {
        Fail("pack info: " + res::FormatString(res::IDS_TOOL_FILE_REASON, {path, reason}));
        ++bad;
      }
    }
  }
  for (const PackAssignment& a : m.assignments) {
    // A non-negative packFace refers to a face inside the pack; otherwise the assignment names an
    // existing face number.
    if (a.packFace >= 0)
      std::printf("position %d %s: pack face %d\n", a.position, a.name.c_str(), a.packFace);
    else
      std::printf("position %d %s: face %d\n", a.position, a.name.c_str(), a.face);
  }
  if (std::fflush(stdout) != 0) return Fail("pack info: " + res::FormatString(res::IDS_TOOL_CANNOT_WRITE_LISTING));
  // Any bad picture gives status kExitFailure, but only after the whole manifest has been printed.
  return bad ? kExitFailure : kExitOk;
}

int Import(const Args& input) {
  Args args = input;
  EnvironmentOptions options;
  if (int status = TakeEnvironmentOptions(args, &options)) return status;
  std::string file;
  bool dryRun = false;
  for (const std::string& a : args) {
    if (a == "--dry-run") dryRun = true;
    else if (a.size() > 1 && a[0] == '-') return UsageError("pack import: " + res::FormatString(res::IDS_TOOL_UNKNOWN_OPTION, {a}));
    else if (file.empty() && !a.empty()) file = a;
    else return UsageError("pack import: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"FILE"}));
  }
  if (file.empty()) return UsageError("pack import: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"FILE"}));

  std::vector<std::uint8_t> bytes;
  FacePackReader reader;
  // The pack is opened and checked before the environment is located or any lock is taken.
  if (int status = OpenPack("pack import", file, &bytes, &reader)) return status;
  ToolEnvironment env;
  if (int status = LocateEnvironment(options, &env)) return status;
  // As face import and officers set: nothing is written while the game or
  // the editor runs.
  platform::MutexHandle editorLock;
  // A dry run writes nothing, so it takes neither lock and may run while the game or the editor
  // runs.
  if (!dryRun) {
    if (int status = LockOutEditor(&editorLock)) return status;
    if (int status = CheckGameNotRunningForTool()) return status;
  }
  // User archives are prepared in a dry run too; in a real run this happens only after both locks
  // are held.
  if (int status = PrepareUserArchives(env)) return status;
  bushou_manager roster;
  roster.Init(env.edition);
  roster.LoadFaces(env.userFolder);

  PackImportPlan plan;
  std::string reason;
  // Planning chooses a target slot for each face, marks reuse and maps the assignments, all before
  // anything is registered.
  if (!PlanFacePackImport(env, roster, reader, &plan, &reason))
    return Fail("pack import: " + res::FormatString(res::IDS_TOOL_PACK_REFUSED, {file, reason}));
  const PackManifest& m = reader.Manifest();
  // plan.target and plan.reused run parallel to the manifest's faces, using the same index i.
  for (std::size_t i = 0; i < m.faces.size(); ++i)
    std::printf("pack face %d -> face %d%s\n", m.faces[i].id, plan.target[i],
                plan.reused[i] ? res::LoadString(res::IDS_TOOL_ALREADY_REGISTERED) : "");
  for (const auto& [position, face] : plan.assignments)
    std::printf("position %d %s -> face %d\n", position, roster.GetOfficer(position)->GetNameUtf8().c_str(), face);
  for (const std::string& line : plan.notApplied)
    std::printf("%s\n", res::FormatString(res::IDS_TOOL_NOT_APPLIED, {line}).c_str());
  // The summary counts new faces, free slots, applied assignments and assignments not applied; a
  // dry run uses its own wording.
  std::printf("%s\n", res::FormatString(dryRun ? res::IDS_TOOL_PACK_PLAN_DRY_RUN : res::IDS_TOOL_PACK_PLAN,
                                         {plan.newFaces.size(), plan.freeSlots, plan.assignments.size(),
                                          plan.notApplied.size()})
                         .c_str());
  if (dryRun) return std::fflush(stdout) == 0 ? kExitOk : Fail("pack import: " + res::FormatString(res::IDS_TOOL_CANNOT_WRITE_LISTING));

  // Faces are registered before any assignment is saved. If not every face registers, the roster
  // is left unsaved.
  const RegistrationResult r = RegisterPackFaces(env, reader, plan);
  if (!r.All()) return Fail("pack import: " + res::FormatString(res::IDS_TOOL_PACK_NOT_REGISTERED, {r.file, r.reason}));
  // The roster is saved only when some assignment applies. A save failure gets its own message,
  // because the faces are already registered by then.
  if (!plan.assignments.empty()) {
    for (const auto& [position, face] : plan.assignments) roster.GetOfficer(position)->SetFace(face);
    if (!roster.SaveFaces(env.userFolder))
      return Fail("pack import: " + res::FormatString(res::IDS_TOOL_PACK_REGISTERED_NOT_SAVED, {res::LoadString(res::IDS_SAVE_FAILED)}));
  }
  // Status depends on the listing reaching stdout, even after a successful import.
  return std::fflush(stdout) == 0 ? kExitOk : Fail("pack import: " + res::FormatString(res::IDS_TOOL_CANNOT_WRITE_LISTING));
}

const std::string kExportUsage = std::string(
    "usage: kaocgtool pack export FILE [--faces FACE...] [--changed-officers] [options]\n"
    "\n"
    "Writes a face pack: a zip file (.kaopack) holding the chosen registered user\n"
    "faces as PNG pictures of the face sizes (240 x 240, 96 x 120, 60 x 60) and a\n"
    "manifest.json naming them, with the edition they come from. Without --faces,\n"
    "every registered user face goes in. With --changed-officers the pack also\n"
    "carries the current face of every officer whose face is not its default\n"
    "(by roster position and name), and the user faces they show.\n"
    "\noptions:\n") + kEnvironmentOptions;
const std::string kImportUsage = std::string(
    "usage: kaocgtool pack import FILE [--dry-run] [options]\n"
    "\n"
    "Registers every face of a pack in a free user slot, all of them or none; a\n"
    "face already registered pixel for pixel is reused. The pack's assignments\n"
    "go, mapped to the slots used, to the officers whose roster position and\n"
    "name match, and are saved; the others, and all of them when the pack comes\n"
    "from the other edition, are listed as not applied. A pack needing more\n"
    "free slots than there are, or with a picture that cannot be read, is\n"
    "refused and nothing is written. --dry-run shows what would be done and\n"
    "writes nothing. Refused while the game or the editor runs.\n"
    "\noptions:\n") + kEnvironmentOptions;
const std::string kInfoUsage =
    "usage: kaocgtool pack info FILE\n"
    "\n"
    "Shows a face pack's manifest (format version, edition, faces with their\n"
    "entries, assignments) and checks that every picture reads and has its\n"
    "face's size; a bad one is reported and the exit status is 1.\n";

}  // namespace

const Command kPackExportCommand{"pack export", "write registered user faces into a face pack", kExportUsage.c_str(),
                                 &Export};
const Command kPackImportCommand{"pack import", "register a face pack's faces and apply its assignments",
                                 kImportUsage.c_str(), &Import};
const Command kPackInfoCommand{"pack info", "show a face pack's manifest and check its pictures", kInfoUsage.c_str(),
                               &Info};

}  // namespace kaocgtool
