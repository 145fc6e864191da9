/*
 * Answers IMessagePrompt by running a modal CMessageDlg and returning both its result and its
 * do-not-show-again choice.
 */
#include "ui/MessagePrompt.h"

#include "app/MessageDlg.h"

namespace kaocg_ui {

PromptAnswer CMessageDlgPrompt::ShowMessage(QWidget* owner, int buttonSet, const QString& text, bool showBox) {
  CMessageDlg dlg(buttonSet, text, showBox, owner);
  PromptAnswer answer;
  answer.result = dlg.DoModal();
  answer.dontShowAgain = dlg.dontShowAgain;
  return answer;
}

}  // namespace kaocg_ui
