/*
 * Holds the checks that the writing commands run on an installation before they write, each
 * returning kExitOk or, after printing a localized message through Fail, its failure status.
 * LockOutEditor takes the editor's named mutex, CheckGameNotRunningForTool reuses the editor's
 * game check, and PrepareUserArchives copies the editable archives and then settles any unfinished
 * registration.
 */
#include "tools/kaocgtool/FaceTool.h"

#include "app/startup/Environment.h"
#include "facedata/EditableArchives.h"
#include "facedata/RegistrationJournal.h"
#include "res/strings.h"

namespace kaocgtool {

int LockOutEditor(platform::MutexHandle* lock) {
  *lock = kaocg::CreateGlobalMutex(kaocg::kEditorMutexName);
  // A non-null handle means the mutex is now held here; otherwise the editor's own message is
  // printed.
  if (*lock) return kExitOk;
  return Fail(res::LoadString(res::IDS_EDITOR_RUNNING));
}

int CheckGameNotRunningForTool() {
  int shown = 0;
  // The callback records the id of the message the editor's check would show, so the tool prints
  // the same one; if it is never called, shown stays 0 and the generic game-running message is
  // used.
  if (kaocg::CheckGameNotRunning([&](int id) { shown = id; })) return kExitOk;
  return Fail(res::LoadString(shown ? shown : res::IDS_GAME_RUNNING));
}

int PrepareUserArchives(const ToolEnvironment& env) {
  const kaocg_func::PrepareResult r = kaocg_func::PrepareEditableArchives(
      env.userFolder, env.dataFolder, [](std::string_view path) { return kaocg::CreateDirectoryPath(path); });
  // Any result other than kOk becomes the single face-data-missing message.
  if (r != kaocg_func::PrepareResult::kOk) return Fail(res::LoadString(res::IDS_FACE_DATA_MISSING));
  // A registration that an earlier run left unfinished is settled before
  // any face is read or written.
  const kaocg_func::Recovery recovery = kaocg_func::RecoverRegistration(env.userFolder);
  if (!recovery.Ok()) return Fail(res::FormatString(res::IDS_TOOL_FILE_REASON, {recovery.file, recovery.reason}));
  return kExitOk;
}

}  // namespace kaocgtool
