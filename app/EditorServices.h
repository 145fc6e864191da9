// The application's side of the windows' interfaces (ui/ViewServices.h):
// message boxes owned by the main window, the game-running check over the
// game's mutex, and the application's one progress window.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "ui/ViewServices.h"

class CS13KaoCgEditApp;

// Plain message boxes and CMessageDlg, owned by the main window once it
// exists.
class CMessageBoxes final : public kaocg_ui::IMessageBoxes {
 public:
  void SetOwner(QWidget* owner) { m_owner = owner; }

  void ShowPlain(const QString& text) override;
  int Ask(int buttonSet, const QString& text, int* dontShowAgain = nullptr) override;

 private:
  QPointer<QWidget> m_owner;
};

// CheckGameNotRunning over the game's mutex, with message 421 in a
// confirmation dialog.
class CGameCheck final : public kaocg_ui::IGameCheck {
 public:
  explicit CGameCheck(kaocg_ui::IMessageBoxes& messages) : m_messages(messages) {}
  bool CheckGameNotRunning() override;

 private:
  kaocg_ui::IMessageBoxes& m_messages;
};

// The progress window the application holds (at most one), parented to the
// main window, in the document's list font.
class CAppProgress final : public kaocg_ui::IProgress {
 public:
  explicit CAppProgress(CS13KaoCgEditApp& app) : m_app(app) {}

  void Open(const QString& text, int range) override;
  void OpenUnlessQuick(const QString& text, int range, int showAfterMs) override;
  void Step() override;
  void StepBy(int count) override;
  void Close() override;

 private:
  CS13KaoCgEditApp& m_app;
};
