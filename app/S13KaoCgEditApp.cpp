/*
 * Builds the editor's application object, which runs the shared start-up sequence through a host
 * that supplies the window system's side. During that sequence the host's ProcessCommandLine makes
 * the face store, document, frame and view, wires their signals and starts listening for second
 * starts. The document then loads through the host, and the frame restores its list position only
 * if the whole sequence succeeds.
 */
#include "app/S13KaoCgEditApp.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

#include "app/FacePackCommands.h"
#include "app/MainFrame.h"
#include "app/S13KaoCgEditDoc.h"
#include "app/startup/Environment.h"
#include "app/startup/Startup.h"
#include "facedata/FaceStore.h"
#include "facedata/SharedFaceStore.h"
#include "res/strings.h"
#include "ui/DialogTemplate.h"
#include "ui/CGDialogBar.h"
#include "ui/S13KaoCgEditView.h"
#include "ui/ThumbnailList.h"

// Without a primary screen the metrics stay default-constructed.
platform::DisplayMetrics CQtDisplay::PrimaryScreen() {
  platform::DisplayMetrics m;
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    m.bitsPerPixel = s->depth();
    m.width = s->geometry().width();
    m.height = s->geometry().height();
  }
  return m;
}

// m_game is built from m_messages, which is declared before it and so constructed first;
// reordering those declarations would hand m_game an unbuilt object.
CS13KaoCgEditApp::CS13KaoCgEditApp() : m_game(m_messages), m_progress(*this) {}

CS13KaoCgEditApp::~CS13KaoCgEditApp() {
  // The windows go before the document, as the framework closes them.
  m_frame.reset();
  m_document.reset();
}

// The same window becomes the owner of every message box.
void CS13KaoCgEditApp::SetMainWindow(QWidget* w) {
  m_mainWindow = w;
  m_messages.SetOwner(w);
}

void CS13KaoCgEditApp::CreateDocumentFrameAndView(const kaocg::Installation& installation,
                                                  std::unique_ptr<kaocg_func::IFaceStore> faces) {
  kaocg_ui::CThumbnailList& thumbnails = kaocg_ui::GetThumbnailList();
  m_faces = faces ? std::move(faces) : std::make_unique<kaocg_func::CArchiveFaceStore>(installation);
  // The thumbnails are decoded on a worker thread; every window reaches the
  // faces through the same lock, so no write meets one of its reads.
  m_sharedFaces = std::make_unique<kaocg_func::CSharedFaceStore>(*m_faces);
  // The single-document order: the document, then the frame, then the view.
  m_document = std::make_unique<CS13KaoCgEditDoc>(
      installation, DocumentServices{&m_messages, &m_progress, m_sharedFaces.get(), &thumbnails});
  // The frame, the view and the pack commands all receive this same services value, so each
  // reaches the same document, shared faces, thumbnails, messages, game check and progress.
  const kaocg_ui::ViewServices services{m_document.get(), m_sharedFaces.get(), &thumbnails,
                                        &m_messages,      &m_game,              &m_progress};
  m_frame = std::make_unique<CMainFrame>(services);
  SetMainWindow(m_frame.get());
  // The view is parented to the frame and becomes its central widget, so the frame deletes it;
  // m_listView only watches it.
  auto* view = new CS13KaoCgEditView(services, m_frame.get());
  m_listView = view;
  m_frame->setCentralWidget(view);
  m_frame->SetActiveDocument(m_document.get());
  m_frame->SetCommandHandler([view](int id) { view->OnCommand(id); });
  connect(view, &CS13KaoCgEditView::previewRequested, m_frame->PreviewBar(), &CCGDialogBar::ShowOfficerFaces);
  connect(view, &CS13KaoCgEditView::titleAndMenuRefreshRequested, m_frame.get(), &CMainFrame::RefreshTitleAndMenu);
  // rosterLoaded fills the officer list once LoadDocument has built the roster and thumbnails.
  connect(m_document.get(), &CS13KaoCgEditDoc::rosterLoaded, view, &CS13KaoCgEditView::FillOfficerList);
  connect(m_document.get(), &CS13KaoCgEditDoc::facesChanged, view, &CS13KaoCgEditView::OnFacesChanged);
  connect(m_frame.get(), &CMainFrame::languageChanged, view, &CS13KaoCgEditView::OnLanguageChanged);
  m_packCommands = std::make_unique<CFacePackCommands>(*m_document, services, m_frame.get(),
                                                       [view] { view->FillOfficerList(); });
  m_packCommands->AddToMenu(*m_frame);
  // The view's initial update runs last, after every connection above is in place.
  view->OnInitialUpdate();
}

// The version dialog's lines on the installation in use, when start-up
// found more than one to choose from.
static QStringList InstallationNote(const kaocg::StartupState& state) {
  // With zero or one installation found, the note is empty.
  if (state.installationsFound < 2) return {};
  const kaocg::GameLocation& g = state.location;
  QStringList lines;
  lines << kaocg_ui::LoadQString(res::IDS_INSTALLATIONS_FOUND)
               .arg(static_cast<qulonglong>(state.installationsFound))
               .arg(QString::fromStdString(g.installFolder));
  // The second line tells how the folder was found: through a prefix folder and its rule, or
  // otherwise the registry line.
  lines << (g.fromPrefix ? kaocg_ui::LoadQString(res::IDS_INSTALLATION_PREFIX)
                               .arg(QString::fromStdString(g.prefixFolder), QString::fromStdString(g.rule))
                         : kaocg_ui::LoadQString(res::IDS_INSTALLATION_REGISTRY));
  return lines;
}

// The window system's side of the start-up sequence.
class CStartupHost : public kaocg::IStartupHost {
 public:
  explicit CStartupHost(CS13KaoCgEditApp& app) : m_app(app) {}

  void ShowMessage(std::string_view text) override {
    m_app.Messages().ShowPlain(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  }
  void InitCommonControls(unsigned) override {}
  // The framework counts as started only when a QApplication exists.
  bool InitFramework() override { return QApplication::instance() != nullptr; }
  bool InitComponents() override { return true; }
  void EnableControlContainer() override {}
  bool CreateDocumentTemplate() override { return true; }
  bool ProcessCommandLine(const kaocg::Installation& installation) override {
    m_app.CreateDocumentFrameAndView(installation);
    m_app.ListenForSecondStarts();
    if (const kaocg::StartupState* state = m_app.State(); state && m_app.Frame())
      m_app.Frame()->SetInstallationNote(InstallationNote(*state));
    return true;
  }
  void ShowMainWindow(std::string_view title) override {
    CMainFrame* f = m_app.Frame();
    if (!f) return;
    f->setWindowTitle(QString::fromUtf8(title.data(), static_cast<int>(title.size())));
    // Painted once, filled, when the event loop runs after the load; a load
    // that takes long paints it first with its progress window.
    f->ShowRestored();
  }
  bool HasCurrentDocument() override { return m_app.CurrentDocument() != nullptr; }
  bool LoadDocument() override {
    // False when there is no document as well as when its load fails.
    return m_app.CurrentDocument() && m_app.CurrentDocument()->LoadDocument();
  }

 private:
  CS13KaoCgEditApp& m_app;
};

bool CS13KaoCgEditApp::InitInstance() {
  CQtDisplay display;
  CEditorWindowFinder windows;
  // Uses Qt's primary screen and a finder with its default 3000 ms wait.
  return InitInstance(display, windows);
}

bool CS13KaoCgEditApp::InitInstance(platform::IDisplay& display, platform::IWindowFinder& windows) {
  // Each call starts with a fresh state that replaces an earlier call's; the host lives only for
  // this call.
  m_state = std::make_unique<kaocg::StartupState>();
  CStartupHost host(*this);
  if (!kaocg::InitInstance(host, display, windows, *m_state)) return false;
  if (m_frame) m_frame->RestoreListPosition();
  return true;
}
