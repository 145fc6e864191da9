// CS13KaoCgEditApp: the editor's one application object. It runs the
// start-up sequence with the window system's side of it, makes the document,
// the frame and the view on the installation that start-up located, and
// hands each of them what it uses; it holds the open progress window. No
// window asks it for anything.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string_view>

#include "app/EditorServices.h"
#include "facedata/FaceStore.h"
#include "facedata/Installation.h"
#include "platform/Display.h"
#include "platform/WindowFinder.h"
#include "ui/S13KaoCgEditView.h"

class QObject;
class CS13KaoCgEditDoc;
class CMainFrame;

namespace kaocg {
class IStartupHost;
struct StartupState;
}  // namespace kaocg

// The primary screen as Qt reports it.
class CQtDisplay : public platform::IDisplay {
 public:
  platform::DisplayMetrics PrimaryScreen() override;
};

// Finds the running editor's main window by its exact title and brings it
// forward: on Windows through the system's window search; elsewhere by
// asking the running editor over the local socket beside its mutex, which
// then brings itself forward (app/<backend>/SecondStart.cpp).
class CEditorWindowFinder : public platform::IWindowFinder {
 public:
  // timeoutMs: how long to wait for the running editor's answer.
  explicit CEditorWindowFinder(int timeoutMs = 3000) : m_timeoutMs(timeoutMs) {}
  bool ActivateWindowByTitle(std::string_view title) override;

 private:
  int m_timeoutMs;
};

// Where the running editor listens, where it does: beside the editor's
// mutex.
QString EditorSocketName();

class CFacePackCommands;
class CS13KaoCgEditApp : public QObject {
  Q_OBJECT

 public:
  CS13KaoCgEditApp();
  ~CS13KaoCgEditApp() override;

  // The start-up sequence with the given display and window finder (the Qt
  // ones by default). True: enter the event loop.
  bool InitInstance();
  bool InitInstance(platform::IDisplay& display, platform::IWindowFinder& windows);

  CS13KaoCgEditDoc* CurrentDocument() const { return m_document.get(); }
  CS13KaoCgEditView* ListView() const { return m_listView; }

  QWidget* ProgressWindow() const { return m_progressWindow; }
  void SetProgressWindow(QWidget* w) { m_progressWindow = w; }

  QWidget* MainWindow() const { return m_mainWindow; }
  // The window a second start brings forward and the messages' owner; the
  // frame made by CreateDocumentFrameAndView, or another one (the tests).
  void SetMainWindow(QWidget* w);
  CMainFrame* Frame() const { return m_frame.get(); }
  // What start-up found; null before InitInstance.
  const kaocg::StartupState* State() const { return m_state.get(); }

  // The message boxes every part of the editor shows, owned by the main
  // window once it exists.
  CMessageBoxes& Messages() { return m_messages; }

  // Answers a second start's question over the local socket (made once the
  // editor mutex is held).
  bool ListenForSecondStarts();

  // The single-document order of start-up: the document, the frame, the
  // view, all working on the installation and tied together here, the one
  // place that knows them all.
  // faces: the stored pictures to show; the installation's face archives
  // when none is given.
  void CreateDocumentFrameAndView(const kaocg::Installation& installation,
                                  std::unique_ptr<kaocg_func::IFaceStore> faces = nullptr);

 private:
  CMessageBoxes m_messages;
  CGameCheck m_game;
  CAppProgress m_progress;
  QPointer<QWidget> m_progressWindow;
  QPointer<QWidget> m_mainWindow;
  QPointer<CS13KaoCgEditView> m_listView;

  std::unique_ptr<kaocg::StartupState> m_state;
  std::unique_ptr<kaocg_func::IFaceStore> m_faces;
  // m_faces as the window thread and the thumbnail worker share it.
  std::unique_ptr<kaocg_func::IFaceStore> m_sharedFaces;
  std::unique_ptr<CS13KaoCgEditDoc> m_document;
  std::unique_ptr<CMainFrame> m_frame;
  // The face pack commands of the frame's menu.
  std::unique_ptr<CFacePackCommands> m_packCommands;
  // Off Windows: what answers a second start (see SecondStart.cpp).
  QObject* m_server = nullptr;
};
