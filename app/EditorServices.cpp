/*
 * Connects the editor's message boxes, game-running check and progress reporting to concrete
 * dialogs and to the application object. Ask runs a modal message dialog and offers its "don't
 * show again" box only when the caller gives somewhere to store it. The game check reports through
 * those message boxes. The progress calls open, step and close the progress window the application
 * holds.
 */
#include "app/EditorServices.h"

#include "app/MessageDlg.h"
#include "app/PlainMessage.h"
#include "app/ProgressWindow.h"
#include "app/S13KaoCgEditApp.h"
#include "app/S13KaoCgEditDoc.h"
#include "app/startup/Environment.h"
#include "ui/DialogTemplate.h"

void CMessageBoxes::ShowPlain(const QString& text) { kaocg_ui::ShowPlainMessage(text, m_owner); }

int CMessageBoxes::Ask(int buttonSet, const QString& text, int* dontShowAgain) {
  // The check box is offered only when a pointer is passed. Its state is copied back after the
  // dialog closes, and DoModal's answer is returned unchanged.
  CMessageDlg dlg(buttonSet, text, dontShowAgain != nullptr, m_owner);
  const int result = dlg.DoModal();
  if (dontShowAgain) *dontShowAgain = dlg.dontShowAgain;
  return result;
}

bool CGameCheck::CheckGameNotRunning() {
  // Each message the check raises is shown by string id with button set 0, and its answer is
  // discarded.
  return kaocg::CheckGameNotRunning([this](int id) { m_messages.Ask(0, kaocg_ui::LoadQString(id)); });
}

void CAppProgress::Open(const QString& text, int range) { OpenUnlessQuick(text, range, 0); }

void CAppProgress::OpenUnlessQuick(const QString& text, int range, int showAfterMs) {
  const CS13KaoCgEditDoc* doc = m_app.CurrentDocument();
  // The list font comes from the current document, or is made fresh when no document is open.
  m_app.SetProgressWindow(CreateProgressWindow(m_app.MainWindow(), text, range,
                                               doc ? doc->ListFont() : kaocg_ui::MakeListFont(), showAfterMs));
}

void CAppProgress::Step() { StepProgressWindow(m_app); }

void CAppProgress::StepBy(int count) { StepProgressWindow(m_app, count); }

void CAppProgress::Close() { CloseProgressWindow(m_app); }
