// The second start's hand-over on Windows: the running editor's main window
// is found by its exact title among every program's windows and brought
// forward; the running editor has nothing to listen to.
#include "app/S13KaoCgEditApp.h"
#include "platform/windows/Backend.h"

bool CEditorWindowFinder::ActivateWindowByTitle(std::string_view title) {
  (void)m_timeoutMs;  // the system answers at once
  return platform::Win32WindowFinder().ActivateWindowByTitle(title);
}

bool CS13KaoCgEditApp::ListenForSecondStarts() { return true; }
