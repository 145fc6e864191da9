// What the commands that work on an installation share beyond the
// environment: the checks before a write and the first-run copies of the
// editable archives.
#pragma once

#include <iterator>

#include "facedata/ImageArchiveFormat.h"
#include "platform/Mutex.h"
#include "res/strings.h"
#include "tools/kaocgtool/ToolEnvironment.h"

namespace kaocgtool {

// The words for the face sizes in the tool's arguments and file names,
// indexed by face size (0 small, 1 medium, 2 large).
inline constexpr const char* kFaceSizeNames[] = {"small", "medium", "large"};
static_assert(std::size(kFaceSizeNames) == kaocg_func::kFaceSizeCount && kaocg_func::kFaceSmall == 0 &&
              kaocg_func::kFaceLarge == 2);

// The face size as the messages name it, in the current language.
inline const char* FaceSizeWord(int size) { return res::LoadString(res::IDS_FACE_SIZE_SMALL + size); }
static_assert(res::IDS_FACE_SIZE_MEDIUM == res::IDS_FACE_SIZE_SMALL + kaocg_func::kFaceMedium &&
              res::IDS_FACE_SIZE_LARGE == res::IDS_FACE_SIZE_SMALL + kaocg_func::kFaceLarge);

// The editor's own single-instance mutex, as a second editor's start finds
// it: taken into *lock, which the writing command keeps until it ends, so
// that an editor cannot start in the middle of the write and then save over
// it. kExitOk, or kExitFailure after message 430 while an editor runs for
// this user; nothing may be written then, since the running editor's next
// save would overwrite the assignments and its thumbnails would be stale.
int LockOutEditor(platform::MutexHandle* lock);

// The editor's game-running check; kExitOk, or kExitFailure after message 421.
int CheckGameNotRunningForTool();

// Copies the editable archives into the user folder when they are missing,
// as the editor's first run does, and settles a registration that an earlier
// run left unfinished. kExitOk, or kExitFailure after message 429 or a line
// naming the file that could not be settled.
int PrepareUserArchives(const ToolEnvironment& env);

}  // namespace kaocgtool
