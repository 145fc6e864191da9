// The editor's commands as the application wires them, from the frame's
// menu and keys through the view to the ID archive on disk: a temporary
// user folder, the application's own confirmation dialogs and game check,
// and pictures painted in code.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/MainFrame.h"
#include "app/MessageDlg.h"
#include "app/PlainMessage.h"
#include "app/S13KaoCgEditApp.h"
#include "app/S13KaoCgEditDoc.h"
#include "app/startup/Environment.h"
#include "facedata/Bushou.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGArchive.h"
#include "import/DIB.h"
#include "support/FileBytes.h"
#include "support/FakeFaces.h"
#include "ui/CGDialogBar.h"
#include "ui/ImportDialogDriver.h"
#include "ui/KaoSelectDlg.h"
#include "ui/S13KaoCgEditView.h"
#include "ui/ThumbnailList.h"

namespace {

constexpr int kChangeFace = 32783;
constexpr int kSave = 57603;
constexpr int kResetAll = 32784;
constexpr int kUndo = 32800;
constexpr int kRedo = 32801;

const QString kTitle = QStringLiteral("『セルヴァリン』 顔変更エディタ");
const QString kModifiedTitle = kTitle + QStringLiteral("(変更あり)");
const QString kSaved = QStringLiteral("データの保存が終了しました。");
const QString kGameRunning =
    QStringLiteral("『セルヴァリン』、または『セルヴァリン ヴェルタ』を終了してから、実行してください。");
const QString kResetQuestion =
    QStringLiteral("顔データを出荷時の状態に戻します。\nこれまでの変更は全て破棄されますが、よろしいですか？");
const QString kCloseUnsaved = QStringLiteral("顔データが変更されています。\n保存せずに終了しますが、よろしいですか？");

int SmallImage(int face) { return FaceToImageNumber(face, 0, kaocg::kEditionExpansion); }
int Thumb(int face) { return kaocg_ui::ThumbnailIndexOfFace(face, true, SmallImage); }

// Answers every confirmation dialog that shows while it lives with its
// first button (はい, or the only OK) and records the texts.
class MessageAnswers {
 public:
  MessageAnswers() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* d = qobject_cast<CMessageDlg*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) return;
      texts << d->Text();
      QTest::mouseClick(d->GetDlgItem(1036), Qt::LeftButton);
    });
    timer_.start();
  }
  QStringList texts;

 private:
  QTimer timer_;
};

class EditorCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    user = tmp.path().toStdString() + "/";
    kaocg_ui::SetPlainMessageHandler([this](const QString& t) { plain << t; });
    auto store = std::make_unique<kaocg_test::FakeFaceStore>();
    faces = store.get();
    app.CreateDocumentFrameAndView({kaocg::kEditionExpansion, "/nonexistent/", user}, std::move(store));
    auto roster = std::make_unique<bushou_manager>();
    roster->Init(kaocg::kEditionExpansion);
    app.CurrentDocument()->AdoptRoster(std::move(roster));
    frame = app.Frame();
    view = app.ListView();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    view->FillOfficerList();
  }
  void TearDown() override {
    kaocg_ui::SetPlainMessageHandler({});
    kaocg_ui::GetThumbnailList().Destroy();
  }

  bushou_manager& Roster() { return *app.CurrentDocument()->Roster(); }
  bushou* Officer(int i) { return Roster().GetOfficer(i); }
  QString ItemText(int row) { return view->Items()->GetItem(row)->text; }
  void Command(int id) { frame->CommandAction(id)->trigger(); }

  // Clicks the officer's item, then 画像変更 with the face at `position` of
  // the category (史実武将② unless named).
  void ChangeFace(int row, int position, const QString& category = QStringLiteral("史実武将②")) {
    ClickRow(row);
    kaocg_test::WhenModal<CKaoSelectDlg>([position, category](CKaoSelectDlg& d) {
      d.CategoryCombo()->setCurrentIndex(d.CategoryCombo()->findText(category));
      const QModelIndex f = d.FaceList()->model()->index(position, 0);
      d.FaceList()->scrollTo(f);
      QTest::mouseClick(d.FaceList()->viewport(), Qt::LeftButton, {}, d.FaceList()->visualRect(f).center());
      QTest::keyClick(&d, Qt::Key_Return);
    });
    Command(kChangeFace);
  }

  // The ID archive on disk as the game reads it.
  std::array<std::int32_t, kaocg_func::kIdTableSize> SavedTable() {
    std::array<std::int32_t, kaocg_func::kIdTableSize> table;
    table.fill(kaocg_func::kNoEntry);
    EXPECT_TRUE(kaocg_func::TransferIdArchive(kaocg::kEditionExpansion, user, table.data(), kaocg_func::kModeRead));
    return table;
  }

  void ClickRow(int row) {
    const QModelIndex i = view->model()->index(row, 0);
    view->scrollTo(i);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(i).center());
  }
  // Keys go to the main window, as after a dialog the user clicks back into
  // it.
  void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame, key, modifiers);
  }
  void Undo() { Keys(Qt::Key_Z, Qt::ControlModifier); }
  void Redo() { Keys(Qt::Key_Y, Qt::ControlModifier); }
  void Save() {
    MessageAnswers answers;
    Keys(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(answers.texts, QStringList{kSaved});
  }
  // The confirmation texts the close check shows (each answered はい).
  QStringList CloseQuestions() {
    MessageAnswers answers;
    EXPECT_TRUE(app.CurrentDocument()->CanCloseFrame());
    return answers.texts;
  }
  QString Name(int i) {
    return QString::fromUtf16(Officer(i)->GetName().data(), static_cast<qsizetype>(Officer(i)->GetName().size()));
  }
  std::vector<int> Faces() {
    std::vector<int> f;
    for (int i = 0; i < Roster().GetCount(); ++i) f.push_back(Officer(i)->GetFace());
    return f;
  }
  // The officer's item, the preview bar and the title show its face and
  // whether anything is unsaved.
  void ExpectShown(int row, int face, bool modified) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Officer(row)->GetFace(), face);
    EXPECT_EQ(ItemText(row), Name(row) + (face != Officer(row)->GetSavedFace() ? QStringLiteral("(変更)") : QString()));
    EXPECT_EQ(view->Items()->GetItem(row)->image, Thumb(face));
    EXPECT_EQ(view->SelectedRow(), row);
    EXPECT_EQ(frame->PreviewBar()->NameText(), ItemText(row));
    EXPECT_EQ(kaocg_test::TopLeft(frame->PreviewBar()->Face(2)),
              kaocg_test::ColourOf(FaceToImageNumber(face, 2, kaocg::kEditionExpansion)));
    EXPECT_EQ(frame->windowTitle(), modified ? kModifiedTitle : kTitle);
    EXPECT_EQ(frame->CommandAction(kSave)->isEnabled(), modified);
  }
  // The texts of 元に戻す and やり直し, empty for a grey one.
  std::pair<QString, QString> StepItems() {
    QAction* undo = frame->CommandAction(kUndo);
    QAction* redo = frame->CommandAction(kRedo);
    return {undo->isEnabled() ? undo->text() : QString(), redo->isEnabled() ? redo->text() : QString()};
  }

  QTemporaryDir tmp;
  std::string user;
  QStringList plain;
  kaocg_test::FakeFaceStore* faces = nullptr;
  CS13KaoCgEditApp app;
  CMainFrame* frame = nullptr;
  CS13KaoCgEditView* view = nullptr;
};

TEST_F(EditorCommands, ThreeChangesShowAtOnceAndCtrlSWritesThem) {
  // Officers 3, 8 and 20 get faces 240 + position of 史実武将②.
  const int rows[] = {3, 8, 20};
  const int positions[] = {0, 5, 17};
  for (int k = 0; k < 3; ++k) {
    ChangeFace(rows[k], positions[k]);
    bushou* b = Officer(rows[k]);
    EXPECT_EQ(b->GetFace(), 240 + positions[k]);
    EXPECT_TRUE(ItemText(rows[k]).endsWith(QStringLiteral("(変更)")));
    EXPECT_EQ(frame->PreviewBar()->NameText(), ItemText(rows[k]));
    EXPECT_EQ(kaocg_test::TopLeft(frame->PreviewBar()->Face(2)),
              kaocg_test::ColourOf(FaceToImageNumber(240 + positions[k], 2, kaocg::kEditionExpansion)));
    EXPECT_EQ(frame->windowTitle(), kModifiedTitle);
    EXPECT_TRUE(frame->CommandAction(kSave)->isEnabled());
    EXPECT_EQ(view->SelectedRow(), rows[k]);
  }

  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  {
    MessageAnswers answers;
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(answers.texts, QStringList{kSaved});
  }
  // Read back from disk, as the next start does.
  bushou_manager again;
  again.Init(kaocg::kEditionExpansion);
  ASSERT_TRUE(again.LoadFaces(user));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(again.GetOfficer(rows[k])->GetFace(), 240 + positions[k]);
  EXPECT_FALSE(again.IsModified());
  // The marks go; the list was rebuilt.
  EXPECT_EQ(frame->windowTitle(), kTitle);
  EXPECT_FALSE(frame->CommandAction(kSave)->isEnabled());
  EXPECT_EQ(ItemText(3), QString::fromUtf16(Officer(3)->GetDisplayName()));
  EXPECT_FALSE(ItemText(3).endsWith(QStringLiteral("(変更)")));
  EXPECT_EQ(view->SelectedRow(), 0);
  EXPECT_TRUE(plain.isEmpty());
}

TEST_F(EditorCommands, ResetThenSaveWritesEveryDefaultFace) {
  // Saved earlier with other faces than the defaults.
  for (int i : {2, 40, 900}) {
    Officer(i)->SetFace(Officer(i + 1)->GetDefaultFace());
    Officer(i)->SetSavedFace(Officer(i)->GetFace());
  }
  view->FillOfficerList();
  ASSERT_TRUE(frame->CommandAction(kResetAll)->isEnabled());
  {
    MessageAnswers answers;
    Command(kResetAll);
    EXPECT_EQ(answers.texts, QStringList{kResetQuestion});
  }
  EXPECT_EQ(app.ProgressWindow(), nullptr);
  // Changed in memory only, until saved.
  EXPECT_EQ(frame->windowTitle(), kModifiedTitle);
  EXPECT_TRUE(frame->CommandAction(kSave)->isEnabled());
  EXPECT_FALSE(frame->CommandAction(kResetAll)->isEnabled());
  EXPECT_TRUE(ItemText(40).endsWith(QStringLiteral("(変更)")));
  EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("kaoeditvt.s13"))));
  {
    MessageAnswers answers;
    Command(kSave);
    EXPECT_EQ(answers.texts, QStringList{kSaved});
  }
  const auto table = SavedTable();
  for (int i = 0; i < Roster().GetCount(); ++i) {
    const bushou* b = Officer(i);
    if (kaocg::HasFixedFace(b->GetSlot())) continue;
    // Equal to the default, so bit 31 is clear too.
    EXPECT_EQ(table[static_cast<std::size_t>(b->GetSlot())], b->GetDefaultFace()) << i;
  }
}

TEST_F(EditorCommands, WhileTheGameRunsSaveAndResetShow421AndWriteNothing) {
  Officer(5)->SetFace(Officer(6)->GetDefaultFace());
  view->FillOfficerList();
  platform::MutexHandle game = kaocg::CreateGlobalMutex(kaocg::kGameMutexName);
  ASSERT_TRUE(game);
  {
    MessageAnswers answers;
    Command(kSave);
    Command(kResetAll);
    EXPECT_EQ(answers.texts, (QStringList{kGameRunning, kGameRunning}));
  }
  EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_EQ(Officer(5)->GetFace(), Officer(6)->GetDefaultFace());
  EXPECT_EQ(frame->windowTitle(), kModifiedTitle);
}

TEST_F(EditorCommands, AChangeWalksBackAndForthThroughTheEditMenuAndItsKeys) {
  const int def = Officer(3)->GetDefaultFace();
  const QString step = QStringLiteral("顔の変更 ") + Name(3);
  EXPECT_EQ(StepItems(), std::make_pair(QString(), QString()));
  EXPECT_EQ(frame->CommandAction(kUndo)->text(), QStringLiteral("元に戻す"));
  ChangeFace(3, 0);
  ExpectShown(3, 240, true);
  EXPECT_EQ(StepItems(), std::make_pair(QStringLiteral("元に戻す: ") + step, QString()));

  // From elsewhere in the list: the walked officer is selected and shown.
  view->SelectRow(10);
  Undo();
  ExpectShown(3, def, false);
  EXPECT_EQ(StepItems(), std::make_pair(QString(), QStringLiteral("やり直し: ") + step));
  EXPECT_EQ(frame->CommandAction(kRedo)->text(), QStringLiteral("やり直し: ") + step);
  EXPECT_EQ(frame->CommandAction(kUndo)->text(), QStringLiteral("元に戻す"));

  Redo();
  ExpectShown(3, 240, true);
  frame->CommandAction(kUndo)->trigger();  // the menu item itself
  ExpectShown(3, def, false);
  Keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  ExpectShown(3, 240, true);
  // Nothing more to redo: the keys do nothing.
  Redo();
  ExpectShown(3, 240, true);
  EXPECT_EQ(StepItems(), std::make_pair(QStringLiteral("元に戻す: ") + step, QString()));
  EXPECT_TRUE(plain.isEmpty());
}

TEST_F(EditorCommands, TheSaveIsTheCleanPointOfTheSteps) {
  const int def3 = Officer(3)->GetDefaultFace(), def8 = Officer(8)->GetDefaultFace();
  ChangeFace(3, 0);
  Save();
  EXPECT_EQ(frame->windowTitle(), kTitle);
  ChangeFace(8, 5);
  ExpectShown(8, 245, true);
  EXPECT_EQ(CloseQuestions(), QStringList{kCloseUnsaved});

  // Back at the save: no mark anywhere, and the close asks nothing.
  Undo();
  ExpectShown(8, def8, false);
  EXPECT_EQ(ItemText(3), Name(3));
  EXPECT_TRUE(CloseQuestions().isEmpty());

  // Past it: officer 3 differs from what was saved.
  Undo();
  ExpectShown(3, def3, true);
  EXPECT_EQ(ItemText(3), Name(3) + QStringLiteral("(変更)"));
  EXPECT_EQ(CloseQuestions(), QStringList{kCloseUnsaved});

  Redo();
  ExpectShown(3, 240, false);
  EXPECT_TRUE(CloseQuestions().isEmpty());
  Redo();
  ExpectShown(8, 245, true);
}

TEST_F(EditorCommands, TheResetIsUndoneInOneStep) {
  // Saved earlier with other faces than the defaults, and one change since.
  for (int i : {2, 40, 900}) {
    Officer(i)->SetFace(Officer(i + 1)->GetDefaultFace());
    Officer(i)->SetSavedFace(Officer(i)->GetFace());
  }
  view->FillOfficerList();
  ChangeFace(3, 0);
  const std::vector<int> before = Faces();
  {
    MessageAnswers answers;
    Command(kResetAll);
    EXPECT_EQ(answers.texts, QStringList{kResetQuestion});
  }
  EXPECT_FALSE(Roster().DiffersFromDefault());
  EXPECT_EQ(StepItems().first, QStringLiteral("元に戻す: 全初期化"));

  ClickRow(40);
  ASSERT_EQ(frame->PreviewBar()->NameText(), Name(40) + QStringLiteral("(変更)"));
  Undo();
  EXPECT_EQ(Faces(), before);
  // The bar shows one of the officers the step changed: it follows.
  EXPECT_EQ(frame->PreviewBar()->NameText(), Name(40));
  EXPECT_EQ(kaocg_test::TopLeft(frame->PreviewBar()->Face(2)),
            kaocg_test::ColourOf(FaceToImageNumber(Officer(40)->GetFace(), 2, kaocg::kEditionExpansion)));
  EXPECT_EQ(view->SelectedRow(), 40);
  for (int i : {2, 40, 900}) EXPECT_EQ(ItemText(i), Name(i)) << i;
  EXPECT_EQ(ItemText(3), Name(3) + QStringLiteral("(変更)"));
  EXPECT_EQ(view->Items()->GetItem(900)->image, Thumb(Officer(900)->GetFace()));
  EXPECT_EQ(frame->windowTitle(), kModifiedTitle);
  EXPECT_TRUE(frame->CommandAction(kResetAll)->isEnabled());
  EXPECT_EQ(StepItems(), std::make_pair(QStringLiteral("元に戻す: 顔の変更 ") + Name(3),
                                        QStringLiteral("やり直し: 全初期化")));
  Redo();
  EXPECT_FALSE(Roster().DiffersFromDefault());
  EXPECT_TRUE(ItemText(40).endsWith(QStringLiteral("(変更)")));
}

TEST_F(EditorCommands, ARegistrationBetweenStepsLeavesThemValid) {
  ChangeFace(3, 0);
  // What the import's registration does once its dialogs are done: user
  // slot 0 (face 1700) holds new pictures, its thumbnail is read again and
  // the list refilled. It is no step.
  kaocg_ui::CThumbnailList& thumbnails = kaocg_ui::GetThumbnailList();
  thumbnails.WaitUntilAllDecoded();
  const int newPicture = 4000;
  faces->paint = [newPicture](int n, CDIB& dib) {
    const bool slot0 = n == 1 || n == 1102 || n == 2203;
    return kaocg_test::MakeFace(slot0 ? newPicture : n, kaocg_test::FakeFaceStore::SizeOf(n), dib);
  };
  kaocg_test::FakeMessages boxes;
  ReplaceThumbnail(thumbnails, *view->Services().faces, boxes, 0);
  view->FillOfficerList();
  EXPECT_EQ(StepItems().first, QStringLiteral("元に戻す: 顔の変更 ") + Name(3));

  ChangeFace(8, 0, QStringLiteral("追加①"));
  EXPECT_EQ(Officer(8)->GetFace(), 1700);
  Undo();
  Undo();
  EXPECT_EQ(Officer(8)->GetFace(), Officer(8)->GetDefaultFace());
  ExpectShown(3, Officer(3)->GetDefaultFace(), false);
  Redo();
  ExpectShown(3, 240, true);
  Redo();
  EXPECT_EQ(Officer(8)->GetFace(), 1700);
  EXPECT_EQ(view->Items()->GetItem(8)->image, Thumb(1700));
  // The step brought back the face that now holds the registered picture.
  EXPECT_EQ(kaocg_test::TopLeft(frame->PreviewBar()->Face(2)), kaocg_test::ColourOf(newPicture));
  EXPECT_TRUE(boxes.messages.isEmpty());
}

TEST_F(EditorCommands, WhileTheGameRunsUndoAndRedoStillWorkAndWriteNothing) {
  ChangeFace(3, 0);
  Save();
  ChangeFace(8, 5);
  const std::string file = tmp.filePath(QStringLiteral("kaoeditvt.s13")).toStdString();
  const std::string saved = kaocg_test::ReadFile(file);
  ASSERT_FALSE(saved.empty());
  const QStringList entries = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

  platform::MutexHandle game = kaocg::CreateGlobalMutex(kaocg::kGameMutexName);
  ASSERT_TRUE(game);
  {
    MessageAnswers answers;
    Undo();
    Undo();
    EXPECT_TRUE(answers.texts.isEmpty());
  }
  ExpectShown(3, Officer(3)->GetDefaultFace(), true);
  EXPECT_EQ(Officer(8)->GetFace(), Officer(8)->GetDefaultFace());
  Redo();
  ExpectShown(3, 240, false);
  EXPECT_EQ(kaocg_test::ReadFile(file), saved);
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
}

}  // namespace
