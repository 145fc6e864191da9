// The confirmation dialog (CMessageDlg) behind IMessagePrompt.
#pragma once

#include "ui/DialogServices.h"

namespace kaocg_ui {

class CMessageDlgPrompt final : public IMessagePrompt {
 public:
  PromptAnswer ShowMessage(QWidget* owner, int buttonSet, const QString& text, bool showBox) override;
};

}  // namespace kaocg_ui
