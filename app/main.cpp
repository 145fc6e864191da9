// S13KaoCgEdit: the face portrait editor.
#include <QApplication>
#include <QTimer>

#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "ui/DialogTemplate.h"
#include "ui/S13KaoCgEditView.h"
#include "app/S13KaoCgEditApp.h"

namespace {

// For the start-up benchmark: end as soon as the officer list is filled and
// shown, with status 0 only when it holds officers.
constexpr char kExitWhenFilled[] = "--exit-when-filled";

bool HasOption(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], option) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // The load keeps some 40 MB of thumbnails made one 14 KB picture at a
  // time; grown in steps of that size the heap cost 2,200 system calls.
  // Memory reserved this way and never touched is not resident.
  mallopt(M_TOP_PAD, 16 << 20);
#endif
  QApplication qt(argc, argv);
  QApplication::setApplicationName(QStringLiteral("S13KaoCgEdit"));
  kaocg_ui::InstallFontSubstitutions();
  const bool exitWhenFilled = HasOption(argc, argv, kExitWhenFilled);
  CS13KaoCgEditApp app;
  // A start that ends early has shown its message already; only a benchmark
  // needs to tell it apart from a filled list.
  if (!app.InitInstance()) return exitWhenFilled ? 3 : 0;
  if (exitWhenFilled) {
    const bool filled = app.ListView() && app.ListView()->model() && app.ListView()->model()->rowCount() > 0;
    // One turn of the event loop paints what the fill left pending, so the
    // measured start ends with the list on the screen.
    QTimer::singleShot(0, &qt, [filled] { QCoreApplication::exit(filled ? 0 : 3); });
  }
  return QApplication::exec();
}
