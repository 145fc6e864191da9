#include "app/S13KaoCgEditDoc.h"

#include <QUndoCommand>

#include <clocale>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "app/startup/Environment.h"
#include "app/startup/GameLocation.h"
#include "facedata/Bushou.h"
#include "facedata/EditableArchives.h"
#include "facedata/RegistrationJournal.h"
#include "res/strings.h"
#include "ui/DialogTemplate.h"
#include "ui/ThumbnailList.h"

namespace {

// How long the load runs before its progress window shows.
constexpr int kLoadProgressDelayMs = 300;

// The settings store's value of each guide.
constexpr const char* kGuideSettings[] = {kaocg::kGuideMessage0, kaocg::kGuideMessage1};

}  // namespace

// The steps hold roster positions and face numbers only, never pictures: a
// registration between two steps changes what a face shows, not which face
// an officer has, so every step stays valid across it.
class CS13KaoCgEditDoc::FaceStep final : public QUndoCommand {
 public:
  FaceStep(CS13KaoCgEditDoc& doc, std::vector<FaceChange> changes, const QString& text)
      : QUndoCommand(text), m_doc(doc), m_changes(std::move(changes)) {}
  void redo() override { m_doc.PutFaces(m_changes, true); }
  void undo() override { m_doc.PutFaces(m_changes, false); }

 private:
  CS13KaoCgEditDoc& m_doc;
  std::vector<FaceChange> m_changes;
};

CS13KaoCgEditDoc::CS13KaoCgEditDoc(kaocg::Installation installation, const DocumentServices& services)
    : m_installation(std::move(installation)),
      m_services(services),
      m_listFont(kaocg_ui::MakeListFont()),
      m_nameFont(kaocg_ui::MakeNameFont()) {
  // The Japanese locale of a Windows build; here the user's UTF-8 one, since
  // every text of the editor is UTF-8 or UTF-16 already.
  std::setlocale(LC_ALL, "");
  connect(&m_steps, &QUndoStack::indexChanged, this, &CS13KaoCgEditDoc::OnStepsMoved);
}

CS13KaoCgEditDoc::~CS13KaoCgEditDoc() {
  // The thumbnail worker reads through the document's faces: it ends first.
  if (m_services.thumbnails) m_services.thumbnails->StopDecoding();
}

void CS13KaoCgEditDoc::AdoptRoster(std::unique_ptr<bushou_manager> roster) {
  // The steps name officers of the roster they were taken on.
  m_steps.clear();
  m_roster = std::move(roster);
}

bool CS13KaoCgEditDoc::IsModified() const {
  return m_roster && (m_roster->IsModified() || !m_steps.isClean());
}

void CS13KaoCgEditDoc::ApplyFaceAssignments(const std::vector<std::pair<int, int>>& officerAndFace,
                                            const QString& stepText) {
  if (!m_roster) return;
  std::vector<FaceChange> changes;
  // Where each officer's change is in changes: one change per officer, in
  // the order the officers were first named.
  std::vector<int> changeOf(static_cast<std::size_t>(m_roster->GetCount()), -1);
  for (const auto& [officer, face] : officerAndFace) {
    const bushou* b = m_roster->GetOfficer(officer);
    if (!b || kaocg::HasFixedFace(b->GetSlot())) continue;
    int& at = changeOf[static_cast<std::size_t>(officer)];
    if (at < 0) {
      at = static_cast<int>(changes.size());
      changes.push_back({officer, b->GetFace(), face});
    } else {
      changes[static_cast<std::size_t>(at)].after = face;
    }
  }
  std::erase_if(changes, [](const FaceChange& c) { return c.before == c.after; });
  if (changes.empty()) return;
  m_steps.push(new FaceStep(*this, std::move(changes), stepText));
}

void CS13KaoCgEditDoc::PutFaces(const std::vector<FaceChange>& changes, bool after) {
  if (!m_roster) return;
  for (const FaceChange& c : changes) {
    if (bushou* b = m_roster->GetOfficer(c.officer)) b->SetFace(after ? c.after : c.before);
    m_changedOfficers.push_back(c.officer);
  }
}

void CS13KaoCgEditDoc::OnStepsMoved() {
  if (m_changedOfficers.isEmpty()) return;
  const QList<int> changed = std::exchange(m_changedOfficers, {});
  emit facesChanged(changed);
}

bool CS13KaoCgEditDoc::DiffersFromDefault() const {
  return m_roster && m_roster->DiffersFromDefault();
}

bool CS13KaoCgEditDoc::LoadDocument() {
  kaocg_ui::IProgress* progress = m_services.progress;
  kaocg_ui::IMessageBoxes* messages = m_services.messages;
  if (!progress || !messages || !m_services.faces || !m_services.thumbnails) return false;
  auto step = [progress] { progress->Step(); };
  // A second start is over in a fraction of a second: its window shows only
  // when the load takes longer (a slow disk). The first run's copies take
  // seconds, with the window from the start.
  const bool copies = !kaocg_func::EditableArchivesPresent(m_installation.userFolder);
  progress->OpenUnlessQuick(kaocg_ui::LoadQString(res::IDS_LOADING), 43, copies ? 0 : kLoadProgressDelayMs);
  step();

  const kaocg_func::PrepareResult prepared = kaocg_func::PrepareEditableArchives(
      m_installation.userFolder, m_installation.dataFolder,
      [](std::string_view path) { return kaocg::CreateDirectoryPath(path); }, step);
  if (prepared != kaocg_func::PrepareResult::kOk) {
    // The progress window stays until the program ends.
    messages->ShowPlain(kaocg_ui::LoadQString(res::IDS_FACE_DATA_MISSING));
    return false;
  }
  // A registration that a crash or a full disk interrupted is settled before
  // any face is read, so the list never shows half of one. One that cannot
  // be settled now is told once and tried again at the next start.
  if (!kaocg_func::RecoverRegistration(m_installation.userFolder).Ok())
    messages->ShowPlain(kaocg_ui::LoadQString(res::IDS_READ_FAILED));

  m_steps.clear();
  m_roster.reset(new (std::nothrow) bushou_manager());
  if (!m_roster) {
    messages->ShowPlain(QString::fromUtf8(kRosterCreateError));
    return false;
  }
  m_roster->Init(m_installation.edition);
  // A missing or unreadable ID archive leaves the default faces, unreported.
  m_roster->LoadFaces(m_installation.userFolder);
  step();

  // The thumbnails' steps come all at once (their pictures are decoded after
  // the list is shown): the bar is painted once for them, not 38 times.
  int thumbnailSteps = 0;
  BuildThumbnails(*m_services.thumbnails, *m_services.faces, *messages, kaocg::IsExpansion(m_installation.edition),
                  [&thumbnailSteps] { ++thumbnailSteps; });
  progress->StepBy(thumbnailSteps);
  emit rosterLoaded();
  progress->Close();
  return true;
}

bool CS13KaoCgEditDoc::SaveDocument() {
  const bool saved = m_roster && m_roster->SaveFaces(m_installation.userFolder);
  // Walking back to this step clears the marks again, walking past it sets
  // them.
  if (saved) m_steps.setClean();
  if (m_services.messages)
    m_services.messages->Ask(0, kaocg_ui::LoadQString(saved ? res::IDS_SAVE_DONE : res::IDS_SAVE_FAILED));
  return saved;
}

std::uint32_t CS13KaoCgEditDoc::ReadGuideSetting(int guide) {
  if (guide < 0 || guide >= static_cast<int>(std::size(kGuideSettings))) return 0;
  return kaocg::ReadSetting(kGuideSettings[guide]);
}

void CS13KaoCgEditDoc::WriteGuideSetting(int guide, std::uint32_t value) {
  if (guide < 0 || guide >= static_cast<int>(std::size(kGuideSettings))) return;
  kaocg::WriteSetting(kGuideSettings[guide], value);
}

bool CS13KaoCgEditDoc::CanCloseFrame() {
  if (!IsModified()) return true;
  int text = res::IDS_CLOSE_GAME_RUNNING;
  if (!kaocg::GameRunning()) text = res::IDS_CLOSE_UNSAVED;  // asked afresh: the game may start later
  // Unsaved assignments are never dropped without asking.
  if (!m_services.messages) return false;
  return m_services.messages->Ask(1, kaocg_ui::LoadQString(text)) != 2;
}

void CS13KaoCgEditDoc::OnCloseDocument() {
  if (m_services.thumbnails) m_services.thumbnails->Destroy();
  m_fontsReleased = true;
}
