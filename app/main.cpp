// S13KaoCgEdit: the face portrait editor.
#include <QApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/PlainMessage.h"
#include "app/startup/GameLocation.h"
#include "app/startup/LanguageChoice.h"
#include "res/strings.h"
#include "res/Version.h"
#include "ui/DialogTemplate.h"
#include "ui/QtTranslations.h"
#include "ui/S13KaoCgEditView.h"
#include "ui/ThumbnailList.h"
#include "app/S13KaoCgEditApp.h"

namespace {

// For the start-up benchmark: end as soon as the officer list is filled and
// painted with the faces of its visible rows, with status 0 only when it
// holds officers; or once every face of the thumbnail list is decoded too.
constexpr char kExitWhenFilled[] = "--exit-when-filled";
constexpr char kExitWhenAllDecoded[] = "--exit-when-all-decoded";

bool HasOption(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], option) == 0) return true;
  return false;
}

// --wine-prefix DIR: the one Wine prefix asked after our registry store
// (as kaocgtool's option), for a player with several.
constexpr char kWinePrefixOption[] = "--wine-prefix";

void UseWinePrefixOption(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], kWinePrefixOption) != 0 || !*argv[i + 1]) continue;
    kaocg::UseWinePrefix(argv[i + 1]);
    return;
  }
}

// The language of this start (--lang, else the stored choice, else the
// system's); false after telling of a --lang value that names none.
bool ChooseLanguage(int argc, char** argv) {
  const kaocg::LanguageOption option = kaocg::FindLanguageOption(argc, argv);
  res::SetLanguage(kaocg::ChooseStartLanguage(option.language));
  if (!option.given || option.language) return true;
  // The words kaocgtool uses for the same mistake.
  const QString text = option.value.empty() ? kaocg_ui::LoadQString(res::IDS_TOOL_LANG_NEEDS_VALUE)
                                            : kaocg_ui::LoadQString(res::IDS_TOOL_LANG_BAD)
                                                  .arg(QString::fromStdString(option.value));
  std::fprintf(stderr, "S13KaoCgEdit: %s\n", text.toUtf8().constData());
  kaocg_ui::ShowPlainMessage(text, nullptr);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // The list keeps some 40 MB of thumbnails made one 14 KB picture at a
  // time; grown in steps of that size the heap cost 2,200 system calls.
  // Memory reserved this way and never touched is not resident.
  mallopt(M_TOP_PAD, 16 << 20);
#endif
  QApplication qt(argc, argv);
  QApplication::setApplicationName(QStringLiteral("S13KaoCgEdit"));
  QApplication::setApplicationVersion(QStringLiteral(KAOCG_VERSION));
  // Every window carries the editor's icon; a Linux desktop matches the
  // windows to the installed desktop entry by this name.
  QApplication::setWindowIcon(kaocg_ui::ApplicationIcon());
  kaocg_ui::UseEditorStyle();
  QGuiApplication::setDesktopFileName(QStringLiteral("s13kaocgedit"));
  kaocg_ui::InstallFontSubstitutions();
  kaocg_ui::UseJapaneseApplicationFont();
  UseWinePrefixOption(argc, argv);
  if (!ChooseLanguage(argc, argv)) return 2;
  kaocg_ui::UseQtTranslations(res::CurrentLanguage());
  const bool exitWhenAllDecoded = HasOption(argc, argv, kExitWhenAllDecoded);
  const bool exitWhenFilled = exitWhenAllDecoded || HasOption(argc, argv, kExitWhenFilled);
  CS13KaoCgEditApp app;
  bool painted = false;
  auto exitWhenDone = [&painted, exitWhenAllDecoded, &qt] {
    if (!painted || (exitWhenAllDecoded && !kaocg_ui::GetThumbnailList().AllDecoded())) return;
    // Ending now: the faces below the visible rows are not wanted any more,
    // and decoding them until the queued exit would only delay it.
    if (!exitWhenAllDecoded) kaocg_ui::GetThumbnailList().StopDecoding();
    // The loop ends once the event in progress is handled, so that the
    // paint in progress reaches the screen first, and before the repaints
    // that the first show queues behind it. Before the loop runs, the end
    // waits for it.
    if (QThread::currentThread()->loopLevel() > 0)
      QCoreApplication::exit(0);
    else
      QTimer::singleShot(0, &qt, [] { QCoreApplication::exit(0); });
  };
  if (exitWhenFilled) {
    QObject::connect(&kaocg_ui::GetThumbnailList(), &kaocg_ui::CThumbnailList::allDecoded, &qt, exitWhenDone);
  }
  // A start that ends early has shown its message already; only a benchmark
  // needs to tell it apart from a filled list.
  if (!app.InitInstance()) return exitWhenFilled ? 3 : 0;
  if (exitWhenFilled) {
    CS13KaoCgEditView* view = app.ListView();
    if (!view || !view->model() || view->model()->rowCount() == 0) return 3;
    QObject::connect(view, &CS13KaoCgEditView::visibleFacesPainted, &qt, [&painted, exitWhenDone] {
      painted = true;
      exitWhenDone();
    });
    // The start-up may have painted the list already.
    if (view->PaintedWithFaces()) {
      painted = true;
      exitWhenDone();
    }
  }
  return QApplication::exec();
}
