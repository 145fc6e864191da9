// The start-up benchmark's second reference: a bare Qt Widgets window that
// shows the texts the editor's first paint shows, in the editor's fonts, and
// none of its work. A menu bar with the editor's menu titles, a status bar
// line, a side bar with a name in the bold name font, and an icon list of
// the roster's first 40 names in the list font over blank 60 x 60 pictures;
// it paints once and ends. Beside qt_window_reference it tells what drawing
// Japanese text costs any Qt program here (fontconfig's set-up, the three
// font faces, glyphs and shaping), so that the editor's own part of its
// start can be told apart from it.
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>

#include "facedata/Bushou.h"
#include "facedata/Installation.h"
#include "res/Language.h"
#include "res/strings.h"
#include "res/templates.h"
#include "ui/DialogTemplate.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  kaocg_ui::InstallFontSubstitutions();
  kaocg_ui::UseJapaneseApplicationFont();
  res::SetLanguage(res::Language::Japanese);

  QMainWindow window;
  for (const res::MenuItem& item : res::MainMenu()) window.menuBar()->addMenu(QString::fromUtf8(item.text));
  window.statusBar()->showMessage(kaocg_ui::LoadQString(res::IDS_READY));

  bushou_manager roster;
  roster.Init(kaocg::kEditionExpansion);
  auto* list = new QListWidget;
  list->setViewMode(QListView::IconMode);
  list->setIconSize(QSize(60, 60));
  // Laid out as the editor lays its list out: one cell for every item, no
  // name measured for the layout.
  list->setMovement(QListView::Static);
  list->setUniformItemSizes(true);
  list->setGridSize(QSize(126, 105));
  list->setWordWrap(false);
  list->setFont(kaocg_ui::MakeListFont());
  QPixmap blank(60, 60);
  blank.fill(Qt::black);
  for (int i = 0; i < 40 && i < roster.GetCount(); ++i)
    if (const bushou* b = roster.GetOfficer(i)) list->addItem(new QListWidgetItem(blank, kaocg_ui::OfficerDisplayName(*b)));
  list->setCurrentRow(0);
  window.setCentralWidget(list);

  auto* bar = new QDockWidget;
  auto* name = new QLabel(list->count() > 0 ? list->item(0)->text() : QString());
  name->setFont(kaocg_ui::MakeNameFont());
  bar->setWidget(name);
  window.addDockWidget(Qt::LeftDockWidgetArea, bar);

  window.resize(1024, 700);
  window.show();
  QTimer::singleShot(0, &qt, [] { QCoreApplication::exit(0); });
  return QApplication::exec();
}
