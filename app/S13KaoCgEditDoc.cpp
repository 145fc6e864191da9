#include "app/S13KaoCgEditDoc.h"

#include <clocale>
#include <iterator>
#include <new>

#include "app/startup/Environment.h"
#include "app/startup/GameLocation.h"
#include "facedata/Bushou.h"
#include "facedata/EditableArchives.h"
#include "facedata/RegistrationJournal.h"
#include "res/strings.h"
#include "ui/DialogTemplate.h"
#include "ui/ThumbnailList.h"

namespace {

// The settings store's value of each guide.
constexpr const char* kGuideSettings[] = {kaocg::kGuideMessage0, kaocg::kGuideMessage1};

}  // namespace

CS13KaoCgEditDoc::CS13KaoCgEditDoc(kaocg::Installation installation, const DocumentServices& services)
    : m_installation(std::move(installation)),
      m_services(services),
      m_listFont(kaocg_ui::MakeListFont()),
      m_nameFont(kaocg_ui::MakeNameFont()) {
  // The Japanese locale of a Windows build; here the user's UTF-8 one, since
  // every text of the editor is UTF-8 or UTF-16 already.
  std::setlocale(LC_ALL, "");
}

CS13KaoCgEditDoc::~CS13KaoCgEditDoc() {
  // The thumbnail worker reads through the document's faces: it ends first.
  if (m_services.thumbnails) m_services.thumbnails->StopDecoding();
}

void CS13KaoCgEditDoc::AdoptRoster(std::unique_ptr<bushou_manager> roster) {
  m_roster = std::move(roster);
}

bool CS13KaoCgEditDoc::IsModified() const { return m_roster && m_roster->IsModified(); }
bool CS13KaoCgEditDoc::DiffersFromDefault() const {
  return m_roster && m_roster->DiffersFromDefault();
}

bool CS13KaoCgEditDoc::LoadDocument() {
  kaocg_ui::IProgress* progress = m_services.progress;
  kaocg_ui::IMessageBoxes* messages = m_services.messages;
  if (!progress || !messages || !m_services.faces || !m_services.thumbnails) return false;
  auto step = [progress] { progress->Step(); };
  progress->Open(kaocg_ui::LoadQString(res::IDS_LOADING), 43);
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
  if (!m_roster || !m_roster->IsModified()) return true;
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

// Replaced by the undo step on merge: a plain assignment, which the roster
// reports as modified until the next save.
void CS13KaoCgEditDoc::ApplyFaceAssignments(const std::vector<std::pair<int, int>>& officerAndFace,
                                            const QString& stepText) {
  (void)stepText;
  if (!m_roster) return;
  for (const auto& [officer, face] : officerAndFace)
    if (officer >= 0 && officer < m_roster->GetCount()) m_roster->GetOfficer(officer)->SetFace(face);
}
