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

#include "app/MainFrame.h"
#include "app/MessageDlg.h"
#include "app/PlainMessage.h"
#include "app/S13KaoCgEditApp.h"
#include "app/S13KaoCgEditDoc.h"
#include "app/startup/Environment.h"
#include "facedata/Bushou.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGArchive.h"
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

const QString kTitle = QStringLiteral("『セルヴァリン』 顔変更エディタ");
const QString kModifiedTitle = kTitle + QStringLiteral("(変更あり)");
const QString kSaved = QStringLiteral("データの保存が終了しました。");
const QString kGameRunning =
    QStringLiteral("『セルヴァリン』、または『セルヴァリン ヴェルタ』を終了してから、実行してください。");
const QString kResetQuestion =
    QStringLiteral("顔データを出荷時の状態に戻します。\nこれまでの変更は全て破棄されますが、よろしいですか？");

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
    app.CreateDocumentFrameAndView({kaocg::kEditionExpansion, "/nonexistent/", user},
                                   std::make_unique<kaocg_test::FakeFaceStore>());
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
  // category 史実武将②.
  void ChangeFace(int row, int position) {
    const QModelIndex i = view->model()->index(row, 0);
    view->scrollTo(i);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(i).center());
    kaocg_test::WhenModal<CKaoSelectDlg>([position](CKaoSelectDlg& d) {
      d.CategoryCombo()->setCurrentIndex(d.CategoryCombo()->findText(QStringLiteral("史実武将②")));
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

  QTemporaryDir tmp;
  std::string user;
  QStringList plain;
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

}  // namespace
