// CMainFrame: the editor's only top-level window, with the menu bar of
// commands, the status bar, the preview bar docked on the left and the
// officer list as its central widget. It keeps the title and the state of
// save and reset in step with the roster.
#pragma once

#include <QDialog>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>

#include "app/startup/Environment.h"
#include "ui/ViewServices.h"

class QAction;
class QLabel;
class QUndoStack;
class QDockWidget;
class CCGDialogBar;

// What the frame asks of the active document.
class IMainFrameDocument {
 public:
  virtual ~IMainFrameDocument() = default;
  virtual bool HasRoster() const = 0;
  virtual bool IsModified() const = 0;
  virtual bool DiffersFromDefault() const = 0;
  // Whether the main window may close now (asks the user when needed).
  virtual bool CanCloseFrame() = 0;
  // The close itself: releases what the document shares with the windows.
  virtual void OnCloseDocument() = 0;
  // The steps 元に戻す and やり直し walk; none: there is nothing to walk.
  virtual QUndoStack* UndoStack() { return nullptr; }
};

// The title for a roster that is, or is not, modified, in the current
// language: the editor's name, with its mark while face assignments are
// unsaved.
QString ComposeMainTitle(bool modified);

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // preview: what the preview bar reads the faces with.
  explicit CMainFrame(const kaocg_ui::ViewServices& preview = {}, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // The document whose state the title and menu show; the 編集 items
  // follow its steps from now on.
  void SetActiveDocument(IMainFrameDocument* doc);
  IMainFrameDocument* ActiveDocument() const { return m_document; }

  // Enables save and reset from the roster and sets the title; does nothing
  // without a menu, a document or a roster. 元に戻す and やり直し name the
  // step they walk, and are grey when there is none.
  void RefreshTitleAndMenu();

  CCGDialogBar* PreviewBar() const { return m_previewBar; }
  QDockWidget* PreviewDock() const { return m_previewDock; }

  // The menu command of that id, or null.
  QAction* CommandAction(int id) const { return m_actions.value(id, nullptr); }
  // Text of the status bar's message pane.
  QString MessagePaneText() const;
  QLabel* IndicatorPane(int stringId) const { return m_indicators.value(stringId, nullptr); }

  // Where the commands the view handles go (set by the view); the version
  // dialog and exit are the frame's own.
  void SetCommandHandler(std::function<void(int)> handler) { m_commandHandler = std::move(handler); }

  // Shows every text of the window in the current language: the title, the
  // menus, the status bar and the preview bar. The 言語 / Language items
  // call it after storing the choice; windows opened later take the
  // language as they are made.
  void RetranslateUi();

  // Whether a lock key is on; the window system offers no portable query,
  // so the panes ask this (a platform may install its own).
  static void SetLockKeyQuery(std::function<bool(int stringId)> query);
  void UpdateIndicators();

  // Shows the window where the settings store says it was at the last close
  // (kept inside the screens there are now), maximised when it was; where
  // it starts by default when nothing is stored.
  void ShowRestored();
  // Selects the officer and scrolls the list as they were at the last close;
  // for after the list is filled.
  void RestoreListPosition();
  // Writes the window's place and the list's position to the settings
  // store; the close does it once the document lets the window close.
  void SaveWindowPlacement();

  // A note for the version dialog (which installation is used, when there
  // was a choice); empty for none.
  void SetInstallationNote(QStringList lines) { m_installationNote = std::move(lines); }
  const QStringList& InstallationNote() const { return m_installationNote; }

 signals:
  void commandTriggered(int id);
  // After the language changed and the frame showed it.
  void languageChanged();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void OnCommand(int id);
  void ShowPrompt(QAction* action);
  void ShowIdle();
  QAction* AddCommand(QAction* action, int id, const char* text);
  void RefreshStepItems();
  void ChooseLanguage(int command);
  void CheckCurrentLanguage();

  IMainFrameDocument* m_document = nullptr;
  CCGDialogBar* m_previewBar = nullptr;
  QDockWidget* m_previewDock = nullptr;
  QLabel* m_messagePane = nullptr;
  QHash<int, QLabel*> m_indicators;
  QHash<int, QAction*> m_actions;
  // The template text of each command.
  QHash<int, QString> m_texts;
  QList<QMetaObject::Connection> m_stepConnections;
  std::function<void(int)> m_commandHandler;
  QStringList m_installationNote;
};

// The version dialog.
class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  // note: lines shown under the template's texts, each cut in the middle to
  // the dialog's width (whole in its tooltip).
  explicit CAboutDlg(QWidget* parent = nullptr, const QStringList& note = {});
};
