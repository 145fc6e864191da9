/*
 * Drives CMainFrame on its own, with a fake document in place of the editor's, through its menu
 * bar and command ids, undo and redo items that name the stack's steps, a title and save and reset
 * items that follow the document's modified and differs answers, shortcuts, status-bar prompts and
 * lock-key panes, its starting and smallest size, the docked preview bar, icon and version dialog,
 * and closing through the document's check. RefreshTitleAndMenu reads the document's answers, so
 * tests set the fake's fields before calling it. A last test puts the editor's style on a plain
 * window to check the menu bar's overflow button.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QSignalSpy>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <array>
#include <memory>
#include <vector>

#include "ui/DialogTemplate.h"
#include "app/MainFrame.h"
#include "ui/CGDialogBar.h"

namespace {

// Answers come from plain fields the tests set; CanCloseFrame and OnCloseDocument count their
// calls.
class FakeDocument : public IMainFrameDocument {
 public:
  bool roster = true, modified = false, differs = false, allowClose = true;
  int closeChecks = 0, closes = 0;
  bool HasRoster() const override { return roster; }
  bool IsModified() const override { return modified; }
  bool DiffersFromDefault() const override { return differs; }
  bool CanCloseFrame() override {
    ++closeChecks;
    return allowClose;
  }
  void OnCloseDocument() override { ++closes; }
  QUndoStack* UndoStack() override { return steps; }
  QUndoStack* steps = nullptr;
};

// A step that counts up when done and down when undone.
class CountStep : public QUndoCommand {
 public:
  // Keeps a reference to the caller's counter, which must outlive the stack holding the step.
  CountStep(int& counter, const QString& text) : QUndoCommand(text), m_counter(counter) {}
  // QUndoStack::push calls redo, so pushing a step already counts up.
  void redo() override { ++m_counter; }
  void undo() override { --m_counter; }

 private:
  int& m_counter;
};

const QString kTitle = QStringLiteral("『セルヴァリン』 顔変更エディタ");

TEST(MainFrame, MenuBarHoldsTheEditMenuThenTheSevenCommandsInOrder) {
  CMainFrame f;
  struct Row {
    const char* text;
    int id;
  };
  // Each command's menu text and id, in the order they follow the edit menu on the bar.
  const Row rows[] = {
      {"画像取込(&R)", 32782}, {"画像変更(&C)", 32783}, {"上書き保存(&S)", 57603},
      {"全初期化(&I)", 32784}, {"武将検索(&F)", 32787}, {"バージョン情報(&A)", 57664},
      {"終了(&X)", 57665},
  };
  const QList<QAction*> actions = f.menuBar()->actions();
  // Nine entries: the edit menu, the seven commands and the language menu.
  ASSERT_EQ(actions.size(), 9);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("編集(&E)"));
  ASSERT_NE(actions[0]->menu(), nullptr);
  const QList<QAction*> edit = actions[0]->menu()->actions();
  ASSERT_EQ(edit.size(), 2);
  EXPECT_EQ(edit[0], f.CommandAction(32800));
  EXPECT_EQ(edit[1], f.CommandAction(32801));
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(actions[i + 1]->text(), QString::fromUtf8(rows[i].text));
    // A command entry carries its id in data(), and CommandAction maps the id back to that same
    // action.
    EXPECT_EQ(actions[i + 1]->data().toInt(), rows[i].id);
    EXPECT_EQ(actions[i + 1]->menu(), nullptr) << "a command, not a drop-down";
    EXPECT_EQ(f.CommandAction(rows[i].id), actions[i + 1]);
  }
  // Last, the language drop-down, named in both languages.
  EXPECT_EQ(actions[8]->text(), QStringLiteral("言語 / Language(&L)"));
  ASSERT_NE(actions[8]->menu(), nullptr);
  const QList<QAction*> languages = actions[8]->menu()->actions();
  ASSERT_EQ(languages.size(), 2);
  EXPECT_EQ(languages[0], f.CommandAction(32830));
  EXPECT_EQ(languages[1], f.CommandAction(32831));
  EXPECT_EQ(f.windowTitle(), kTitle);
}

TEST(MainFrame, EditItemsNameTheStepTheyWalkAndAreGreyWithoutOne) {
  CMainFrame f;
  QAction* undo = f.CommandAction(32800);
  QAction* redo = f.CommandAction(32801);
  // No document, or one without steps: both grey with their plain texts.
  const auto expect = [&](bool undoOn, const char* undoText, bool redoOn, const char* redoText) {
    EXPECT_EQ(undo->isEnabled(), undoOn);
    EXPECT_EQ(undo->text(), QString::fromUtf8(undoText));
    EXPECT_EQ(redo->isEnabled(), redoOn);
    EXPECT_EQ(redo->text(), QString::fromUtf8(redoText));
  };
  expect(false, "元に戻す", false, "やり直し");
  EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  // Redo has two shortcuts, Ctrl+Y first and Ctrl+Shift+Z second.
  EXPECT_EQ(redo->shortcuts(),
            (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));

  QUndoStack steps;
  FakeDocument doc;
  doc.steps = &steps;
  f.SetActiveDocument(&doc);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  // The window is made active so that key clicks reach the actions' shortcuts.
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  int count = 0;
  steps.push(new CountStep(count, QStringLiteral("顔の変更 ワオメベニ")));
  // The push ran redo, so count is 1 and only undo is on, naming the step.
  expect(true, "元に戻す: 顔の変更 ワオメベニ", false, "やり直し");

  // Ctrl+Z undoes the step, bringing count back to 0.
  QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(count, 0);
  expect(false, "元に戻す", true, "やり直し: 顔の変更 ワオメベニ");
  QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);  // nothing left to undo
  EXPECT_EQ(count, 0);
  // Ctrl+Y redoes it: count 1.
  QTest::keyClick(&f, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(count, 1);
  // Triggering undo takes count to 0 and Ctrl+Shift+Z redoes it back to 1.
  undo->trigger();
  QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(count, 1);

  // An '&' in a step's name is shown, not taken as a mnemonic.
  steps.push(new CountStep(count, QStringLiteral("A&B")));
  // The '&' is doubled in the item text so the menu shows it literally.
  EXPECT_EQ(undo->text(), QStringLiteral("元に戻す: A&&B"));
  // Detaching the document turns both items grey with their plain texts again.
  f.SetActiveDocument(nullptr);
  expect(false, "元に戻す", false, "やり直し");
}

TEST(MainFrame, TitleAndMenuFollowTheRoster) {
  CMainFrame f;
  FakeDocument doc;
  f.SetActiveDocument(&doc);
  QAction* save = f.CommandAction(57603);
  QAction* reset = f.CommandAction(32784);
  struct Case {
    bool modified, differs;
    bool saveOn, resetOn;
    QString title;
  };
  // Save follows modified, reset follows differs, and the title's mark follows modified alone.
  const Case cases[] = {
      {false, false, false, false, kTitle},
      {true, true, true, true, kTitle + QStringLiteral("(変更あり)")},
      // After a reset with saved faces that were not the defaults.
      {true, false, true, false, kTitle + QStringLiteral("(変更あり)")},
      // After a save of faces that are not the defaults.
      {false, true, false, true, kTitle},
  };
  for (const Case& c : cases) {
    doc.modified = c.modified;
    doc.differs = c.differs;
    f.RefreshTitleAndMenu();
    EXPECT_EQ(save->isEnabled(), c.saveOn);
    EXPECT_EQ(reset->isEnabled(), c.resetOn);
    EXPECT_EQ(f.windowTitle(), c.title);
  }
}

// With no document the refresh leaves the title and save as they were; a document without a roster
// does the same even though it is modified.
TEST(MainFrame, RefreshWithoutDocumentOrRosterChangesNothing) {
  CMainFrame f;
  f.RefreshTitleAndMenu();
  EXPECT_EQ(f.windowTitle(), kTitle);
  EXPECT_TRUE(f.CommandAction(57603)->isEnabled());
  FakeDocument doc;
  doc.roster = false;
  doc.modified = true;
  f.SetActiveDocument(&doc);
  f.RefreshTitleAndMenu();
  EXPECT_EQ(f.windowTitle(), kTitle);
  EXPECT_TRUE(f.CommandAction(32784)->isEnabled());
}

TEST(MainFrame, CtrlSReachesSaveOnlyWhileItIsEnabled) {
  CMainFrame f;
  std::vector<int> commands;
  f.SetCommandHandler([&](int id) { commands.push_back(id); });
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  f.activateWindow();
  QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
  // With no document save stays on, so Ctrl+S reaches the handler with 57603.
  ASSERT_EQ(commands, std::vector<int>{57603});

  FakeDocument doc;
  f.SetActiveDocument(&doc);
  f.RefreshTitleAndMenu();  // not modified: save grey
  QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
  // A grey action swallows its shortcut, so the handler sees nothing more.
  EXPECT_EQ(commands.size(), 1u);

  // Triggered actions hand their ids to the handler in order.
  f.CommandAction(32782)->trigger();
  f.CommandAction(32787)->trigger();
  EXPECT_EQ(commands, (std::vector<int>{57603, 32782, 32787}));
  f.SetActiveDocument(nullptr);
}

TEST(MainFrame, StatusBarShowsReadyAndEachCommandsPrompt) {
  CMainFrame f;
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  EXPECT_EQ(f.MessagePaneText(), QStringLiteral("レディ"));
  const struct {
    int id;
    const char* prompt;
  } prompts[] = {{32782, "画像を取り込みます"},
                 {32783, "武将の顔を変更します"},
                 {32784, "顔CGデータを初期化します"},
                 {32787, "検索します"},
                 {32800, "直前の顔の変更を元に戻します"},
                 {32801, "元に戻した顔の変更をやり直します"}};
  QMenuBar* bar = f.menuBar();
  for (const auto& p : prompts) {
    // What highlighting the item in the bar or its drop-down does.
    f.CommandAction(p.id)->hover();
    EXPECT_EQ(f.MessagePaneText(), QString::fromUtf8(p.prompt));
  }
  // A leave event on the bar puts the idle text back.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(bar, &leave);
  EXPECT_EQ(f.MessagePaneText(), QStringLiteral("レディ"));

  // The lock-key panes come after the message pane, in order.
  CMainFrame::SetLockKeyQuery([](int id) { return id != 59138; });
  f.UpdateIndicators();
  EXPECT_EQ(f.IndicatorPane(59137)->text(), QStringLiteral("CAP"));
  EXPECT_EQ(f.IndicatorPane(59138)->text(), QString());
  EXPECT_EQ(f.IndicatorPane(59139)->text(), QStringLiteral("SCRL"));
  EXPECT_LT(f.IndicatorPane(59137)->x(), f.IndicatorPane(59138)->x());
  EXPECT_LT(f.IndicatorPane(59138)->x(), f.IndicatorPane(59139)->x());
  // Put back to all unlocked for the tests that follow.
  CMainFrame::SetLockKeyQuery([](int) { return false; });
}

TEST(MainFrame, StartsAt800WideShowingTheWholePreviewBarAndStopsShrinkingAt400By600) {
  CMainFrame f;
  const unsigned style = kaocg_ui::kStyleCaption | kaocg_ui::kStyleThickFrame;
  // The 800 by 600 starting and 400 by 600 smallest sizes include the frame, the widget's size
  // does not, so the captioned, resizable frame's non-client sizes are taken off.
  const int ncw = kaocg_ui::NonClientWidth(style), nch = kaocg_ui::NonClientHeight(style);
  EXPECT_EQ(f.width(), 800 - ncw);
  EXPECT_GE(f.height(), 600 - nch);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  // The menu and status bars are inside our height: the small face still
  // shows whole above the status bar at the starting size.
  std::array<QPixmap, 3> faces;
  for (int i = 0; i < 3; ++i) {
    // Sides from large to small: 64 << 2 = 256, then 128, then 64.
    faces[i] = QPixmap(64 << (2 - i), 64 << (2 - i));
    faces[i].fill(Qt::blue);
  }
  f.PreviewBar()->ShowFaces(QStringLiteral("ナマエ"), f.font(), faces);
  QTest::qWait(10);
  // Control 1012 is the face whose 64 by 64 size is checked next.
  const QLabel* small = f.PreviewBar()->Control(1012);
  const QRect shown(small->mapTo(&f, QPoint(0, 0)), small->size());
  EXPECT_EQ(shown.size(), QSize(64, 64));
  EXPECT_LE(shown.bottom(), f.statusBar()->geometry().top());
  // The part of the bar visible on screen must hold the whole small face, not a clipped one.
  EXPECT_EQ(f.PreviewBar()->visibleRegion().boundingRect().intersected(small->geometry()), small->geometry());
  // A resize below the smallest size is clamped to it.
  f.resize(100, 100);
  QTest::qWait(10);
  EXPECT_EQ(f.size(), QSize(400 - ncw, 600 - nch));
}

TEST(MainFrame, PreviewBarIsDockedOnTheLeftWideEnoughForTheLargeFace) {
  CMainFrame f;
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  ASSERT_NE(f.PreviewBar(), nullptr);
  EXPECT_EQ(f.dockWidgetArea(f.PreviewDock()), Qt::LeftDockWidgetArea);
  // Template 208 gives the dialog units; the bar is as wide as the greater of 141 units and 1 unit
  // plus 257 pixels.
  const res::DlgTemplate* t = res::FindDialogTemplate(208);
  EXPECT_EQ(f.PreviewBar()->width(),
            std::max(kaocg_ui::DluToPixelsX(*t, 141), kaocg_ui::DluToPixelsX(*t, 1) + 257));
}

// The main window and the version dialog carry the icon drawn for the
// editor, every size of it as the files beside its drawing hold it, and the
// dialog names the project's version.
TEST(MainFrame, WindowAndVersionDialogShowTheEditorsIconAndVersion) {
  CMainFrame frame;
  const QIcon icon = frame.windowIcon();
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    // KAOCG_ICON_DIR comes from the build, naming the directory of the icon's size files.
    const QImage file(QStringLiteral(KAOCG_ICON_DIR "/s13kaocgedit-%1.png").arg(size));
    ASSERT_FALSE(file.isNull());
    // Compared premultiplied, as a pixmap keeps its pixels.
    EXPECT_EQ(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              file.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }

  CAboutDlg about(&frame);
  QStringList texts;
  QLabel* iconLabel = nullptr;
  for (QLabel* l : about.findChildren<QLabel*>()) {
    // The label that holds a pixmap is taken as the icon.
    if (!l->pixmap().isNull()) iconLabel = l;
    if (!l->text().isEmpty()) texts << l->text();
  }
  // KAOCG_PROJECT_VERSION comes from the build and is joined to the title text.
  EXPECT_TRUE(texts.contains(QStringLiteral("『セルヴァリン』 顔変更エディタ Version " KAOCG_PROJECT_VERSION)))
      << texts.join('|').toStdString();
  ASSERT_NE(iconLabel, nullptr);
  const QSize shown = iconLabel->pixmap().size();
  EXPECT_GE(shown.width(), 16);
  // The dialog's icon must match the window icon drawn at the same size.
  EXPECT_EQ(iconLabel->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            icon.pixmap(shown).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST(MainFrame, ClosePassesThroughTheDocumentsCheck) {
  CMainFrame f;
  FakeDocument doc;
  f.SetActiveDocument(&doc);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

  doc.allowClose = false;
  // Refused by the document: the window stays, the document was asked once and not closed.
  f.CommandAction(57665)->trigger();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(doc.closeChecks, 1);
  EXPECT_EQ(doc.closes, 0);

  doc.allowClose = true;
  // Allowed: close() succeeds, the second check passes and OnCloseDocument runs once.
  EXPECT_TRUE(f.close());
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(doc.closeChecks, 2);
  EXPECT_EQ(doc.closes, 1);
  // Detached before the document on the stack goes away.
  f.SetActiveDocument(nullptr);
}

TEST(MainFrame, VersionDialogNamesTheInstallationInUseWhenThereWasAChoice) {
  CAboutDlg plain;
  // Without a note there are no installationNote labels.
  EXPECT_TRUE(plain.findChildren<QLabel*>(QStringLiteral("installationNote")).isEmpty());
  const QString path = QStringLiteral("/home/player/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/"
                                      "common/Velmora13VT/") + QString(40, QLatin1Char('x'));
  const QStringList note = {QStringLiteral("インストールが2か所見つかりました。"), path};
  CAboutDlg dlg(nullptr, note);
  const QList<QLabel*> lines = dlg.findChildren<QLabel*>(QStringLiteral("installationNote"));
  ASSERT_EQ(lines.size(), 2);
  // The note lines sit below the plain dialog's content, so the dialog grows.
  EXPECT_GT(dlg.height(), plain.height());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(lines[i]->toolTip(), note[i]);
    EXPECT_GE(lines[i]->y(), plain.height() - 1);
    EXPECT_LE(lines[i]->geometry().right(), dlg.width());
    // Each line as shown fits inside its label.
    EXPECT_LE(lines[i]->fontMetrics().horizontalAdvance(lines[i]->text()), lines[i]->width());
  }
  EXPECT_EQ(lines[0]->text(), note[0]);
  // A path too long for the dialog keeps both its ends.
  EXPECT_NE(lines[1]->text(), path);
  EXPECT_TRUE(lines[1]->text().startsWith(QStringLiteral("/home/")));
  EXPECT_TRUE(lines[1]->text().endsWith(QStringLiteral("xxx")));
}

// The editor's style takes the menu bar's overflow icon from the platform's
// style only when the button is drawn; drawn, it is that icon.
TEST(EditorStyle, TheMenuBarsOverflowButtonShowsTheStylesOwnIcon) {
  // Kept to restore afterwards and to build the platform's style for comparison.
  const QString before = QApplication::style()->name();
  kaocg_ui::UseEditorStyle();
  {
    QMainWindow window;
    // Twelve menus in a 160-pixel window cannot all fit, so the bar shows its overflow button.
    for (int i = 0; i < 12; ++i) window.menuBar()->addMenu(QStringLiteral("メニュー%1").arg(i));
    window.resize(160, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Qt's internal object name for the menu bar's extension button.
    auto* overflow = window.menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(overflow, nullptr);
    EXPECT_TRUE(overflow->isVisible());
    const std::unique_ptr<QStyle> platform(QStyleFactory::create(before));
    ASSERT_NE(platform, nullptr);
    const QImage expected = platform->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16, 16).toImage();
    const QImage drawn = overflow->icon().pixmap(16, 16).toImage();
    EXPECT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
  }
  // Restores the style that was in use before the test.
  QApplication::setStyle(before);
}

}  // namespace
