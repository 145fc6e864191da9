/*
 * Adds the face pack export and import commands to the main menu and runs them. Each command picks
 * a file, does its transfer work under a wait cursor with the face archives held through the faces
 * service's RunExclusively, and reports the outcome in message boxes. Export asks whether to
 * include assignments, builds the pack and writes it to disk. Import reads, opens and plans the
 * pack against the roster, then registers its new faces. After that it reloads their thumbnails,
 * applies the assignments to the document as one step and refreshes the list. A missing service
 * makes a command return early or skip the step that needs it.
 */
#include "app/FacePackCommands.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/S13KaoCgEditDoc.h"
#include "facedata/Bushou.h"
#include "facedata/FacePack.h"
#include "facedata/FacePackTransfer.h"
#include "facedata/FaceStore.h"
#include "res/strings.h"
#include "res/templates.h"
#include "ui/DialogTemplate.h"
#include "ui/ThumbnailList.h"
#include "ui/WaitCursor.h"

namespace {

// Builds the string from the byte count rather than a terminator. It is used for the transfer
// layer's reasons, file names and unapplied lines.
QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The answer of the confirmation dialog's いいえ.
constexpr int kAnswerNo = 2;

}  // namespace

CFacePackCommands::CFacePackCommands(CS13KaoCgEditDoc& document, const kaocg_ui::ViewServices& services,
                                     QWidget* parent, std::function<void()> listChanged)
    : m_document(document), m_services(services), m_parent(parent), m_listChanged(std::move(listChanged)) {}

void CFacePackCommands::AddToMenu(CMainFrame& frame) {
  // Into the 編集 drop-down, below the steps: a pack's assignments arrive
  // as a step of their own. Without that drop-down, before 終了 on the bar.
  QMenuBar* bar = frame.menuBar();
  // owner becomes the drop-down that holds the undo step if any menu has one. before tracks the
  // exit action on the bar.
  QWidget* owner = bar;
  QAction* before = nullptr;
  for (QAction* a : bar->actions()) {
    if (a->data().toInt() == res::ID_APP_EXIT) before = a;
    if (QMenu* menu = a->menu()) {
      for (QAction* item : menu->actions())
        if (item->data().toInt() == res::ID_UNDO_STEP) owner = menu;
    }
  }
  // In a drop-down the items are appended after a separator, because insertAction with a null
  // before appends. On the bar they go before 終了, or at the end when no exit action exists.
  if (owner != bar) {
    before = nullptr;
    static_cast<QMenu*>(owner)->addSeparator();
  }
  // Each entry pairs a command id and its menu-text and prompt string ids with the member function
  // it runs.
  const struct {
    int command, text, prompt;
    void (CFacePackCommands::*run)();
  } items[] = {{res::ID_PACK_EXPORT, res::IDS_PACK_EXPORT_MENU, res::IDS_PROMPT_PACK_EXPORT, &CFacePackCommands::Export},
               {res::ID_PACK_IMPORT, res::IDS_PACK_IMPORT_MENU, res::IDS_PROMPT_PACK_IMPORT, &CFacePackCommands::Import}};
  for (const auto& item : items) {
    auto* a = new QAction(kaocg_ui::LoadQString(item.text), owner);
    a->setData(item.command);
    a->setStatusTip(kaocg_ui::LoadQString(item.prompt));
    // The string ids stored on the action let CMainFrame::RetranslateUi reload its text and prompt
    // when the language changes.
    a->setProperty(kaocg_ui::kTextIdProperty, item.text);
    a->setProperty(kaocg_ui::kPromptIdProperty, item.prompt);
    const auto run = item.run;
    // The connection's context object is owner, so the connection ends when that menu or the bar
    // is destroyed.
    QObject::connect(a, &QAction::triggered, owner, [this, run] { (this->*run)(); });
    owner->insertAction(before, a);
  }
}

QString CFacePackCommands::Choose(bool save) {
  const QString filter = kaocg_ui::LoadQString(res::IDS_PACK_FILE_FILTER);
  // When chooseFile is set, it replaces the toolkit dialogs. An empty result means the user chose
  // nothing.
  if (chooseFile) return chooseFile(save, filter);
  return save ? QFileDialog::getSaveFileName(m_parent, QString(), QString(), filter)
              : QFileDialog::getOpenFileName(m_parent, QString(), QString(), filter);
}

void CFacePackCommands::Export() {
  bushou_manager* roster = m_services.document ? m_services.document->Roster() : nullptr;
  if (!roster || !m_services.faces) return;
  QString path = Choose(true);
  if (path.isEmpty()) return;
  // A path that already ends in the extension, in any letter case, is kept as it is. Otherwise the
  // extension is added.
  if (!path.endsWith(QString::fromUtf8(kaocg_func::kFacePackExtension), Qt::CaseInsensitive))
    path += QString::fromUtf8(kaocg_func::kFacePackExtension);
  kaocg_func::PackExportRequest request;
  // Assignments are included unless the answer is No (2). Without message boxes nothing is asked,
  // and they are left out.
  request.changedOfficers =
      m_services.messages &&
      m_services.messages->Ask(1, kaocg_ui::LoadQString(res::IDS_PACK_ASK_ASSIGNMENTS)) != kAnswerNo;

  kaocg_func::PackExportResult result;
  std::string reason;
  bool ok = false;
  {
    kaocg_ui::WaitCursor wait;
    // RunExclusively passes back the export's result. The file is written afterwards, still under
    // the wait cursor, and only if the export succeeded.
    ok = m_services.faces->RunExclusively([&] {
      return kaocg_func::ExportFacePack(m_document.Installation(), *roster, request, &result, &reason);
    });
    if (ok) ok = kaocg_func::WriteFacePackFile(path.toStdString(), result.bytes, &reason);
  }
  // Without message boxes the outcome is not reported.
  if (!m_services.messages) return;
  if (ok)
    m_services.messages->Ask(0, kaocg_ui::LoadQString(res::IDS_PACK_EXPORTED)
                                    .arg(path)
                                    .arg(static_cast<qulonglong>(result.faces))
                                    .arg(static_cast<qulonglong>(result.assignments)));
  else
    m_services.messages->Ask(0, kaocg_ui::LoadQString(res::IDS_PACK_EXPORT_FAILED).arg(path, Text(reason)));
}

void CFacePackCommands::Import() {
  bushou_manager* roster = m_services.document ? m_services.document->Roster() : nullptr;
  if (!roster || !m_services.faces) return;
  // Registering writes the archives, which the running game reads.
  if (m_services.game && !m_services.game->CheckGameNotRunning()) return;
  const QString path = Choose(false);
  if (path.isEmpty()) return;

  // Declared outside the wait-cursor block so that the plan, the registration result and the
  // reason are still available for the reports below.
  std::vector<std::uint8_t> bytes;
  kaocg_func::FacePackReader reader;
  kaocg_func::PackImportPlan plan;
  kaocg_func::RegistrationResult registered;
  std::string reason;
  bool planned = false;
  {
    kaocg_ui::WaitCursor wait;
    // If reading or opening fails, planned stays false, and the failure is reported below as a
    // refusal with the reason given.
    if (kaocg_func::ReadFacePackFile(path.toStdString(), &bytes, &reason) &&
        reader.Open(bytes.data(), bytes.size(), &reason)) {
      // The plan reads the archives and the registration writes them: both
      // with the archives to themselves.
      m_services.faces->RunExclusively([&] {
        planned = kaocg_func::PlanFacePackImport(m_document.Installation(), *roster, reader, &plan, &reason);
        if (planned) registered = kaocg_func::RegisterPackFaces(m_document.Installation(), reader, plan);
        // Registration runs only after a successful plan, inside the same exclusive section. The
        // returned value is not used, because planned and registered are checked afterwards.
        return planned && registered.All();
      });
    }
  }
  if (!planned) {
    if (m_services.messages)
      m_services.messages->Ask(0, kaocg_ui::LoadQString(res::IDS_PACK_REFUSED).arg(path, Text(reason)));
    return;
  }
  // On a failed registration the message names the file and its reason, and no thumbnails or
  // assignments are applied.
  if (!registered.All()) {
    if (m_services.messages)
      m_services.messages->Ask(0, kaocg_ui::LoadQString(res::IDS_PACK_REGISTER_FAILED)
                                      .arg(Text(registered.file), Text(registered.reason)));
    return;
  }
  // Thumbnail indexes count from the first user face. For example, face kFirstUserFace + 3 reloads
  // thumbnail 3.
  if (m_services.thumbnails && m_services.messages)
    for (const int face : plan.newFaces)
      ReplaceThumbnail(*m_services.thumbnails, *m_services.faces, *m_services.messages,
                                 face - kaocg_func::kFirstUserFace);
  // All assignments become one undo step named by the import step text. With no assignments, no
  // step is made.
  if (!plan.assignments.empty())
    m_document.ApplyFaceAssignments(plan.assignments, kaocg_ui::LoadQString(res::IDS_PACK_IMPORT_STEP));
  if (m_listChanged) m_listChanged();
  if (!m_services.messages) return;
  m_services.messages->Ask(0, kaocg_ui::LoadQString(res::IDS_PACK_IMPORTED)
                                  .arg(static_cast<qulonglong>(plan.newFaces.size()))
                                  .arg(static_cast<qulonglong>(plan.target.size() - plan.newFaces.size()))
                                  .arg(static_cast<qulonglong>(plan.assignments.size())));
  // Assignments the plan could not apply are listed one per line in a second message.
  if (!plan.notApplied.empty()) {
    QStringList lines;
    for (const std::string& line : plan.notApplied) lines << Text(line);
    m_services.messages->Ask(0, kaocg_ui::LoadQString(res::IDS_PACK_NOT_APPLIED).arg(lines.join(QLatin1Char('\n'))));
  }
}
