// Face packs to and from an installation: the export of registered user
// faces (and, on request, the assignments of the changed officers) into a
// pack, and the import of a pack: its faces into free user slots as one
// registration (a face already registered pixel for pixel is reused), its
// assignments mapped to the slots used for the officers whose position and
// name match. The editor and kaocgtool share this; neither writes anything
// on a refusal.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "facedata/FacePack.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGImageArchive.h"

class bushou_manager;

namespace kaocg_func {

// The registrable user slots (face number - kFirstUserFace) marked used in
// any of the three editable archives. False, naming the file, when one
// cannot be read.
bool ReadUsedUserSlots(const std::string& userFolder, std::vector<bool>* used, std::string* failedFile);

struct PackExportRequest {
  std::vector<int> faces;         // user face numbers; empty: every registered user face
  bool changedOfficers = false;   // also every officer whose face is not its default
};

struct PackExportResult {
  std::vector<std::uint8_t> bytes;  // the pack file
  std::size_t faces = 0;
  std::size_t assignments = 0;
};

// Builds a pack of the installation's faces. With changedOfficers, a user
// face given to a changed officer goes into the pack as well, so that the
// assignment can name it. False with the reason.
bool ExportFacePack(const kaocg::Installation& installation, const bushou_manager& roster,
                    const PackExportRequest& request, PackExportResult* result, std::string* reason);

// What importing a pack will do; made without writing anything.
struct PackImportPlan {
  std::vector<int> target;             // per pack face: the face number it ends up as
  std::vector<bool> reused;            // per pack face: already registered pixel for pixel
  std::vector<std::size_t> toRegister; // pack faces that go into free slots, in slot order
  std::vector<int> newFaces;            // their face numbers
  std::size_t freeSlots = 0;           // free registrable slots before the import
  std::vector<std::pair<int, int>> assignments;  // roster index and face number
  std::vector<std::string> notApplied;           // one line per assignment left out, with the reason
};

// Reads every picture of the pack (each must read and have its face's size),
// finds the registered faces it already holds and the free slots for the
// others, and maps the assignments. False with the reason when the pack is
// refused: a bad picture, or more new faces than free slots (the reason names
// how many are free).
bool PlanFacePackImport(const kaocg::Installation& installation, const bushou_manager& roster, FacePackReader& pack,
                        PackImportPlan* plan, std::string* reason);

// Registers the plan's new faces as one unit (all or none).
RegistrationResult RegisterPackFaces(const kaocg::Installation& installation, FacePackReader& pack,
                                     const PackImportPlan& plan);

}  // namespace kaocg_func
