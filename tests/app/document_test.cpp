/*
 * Drives the document's close question, save report and undo steps through the real application
 * object. Each test builds the frame over a temporary user folder and a nonexistent game folder,
 * gives the document a fresh expansion roster, and waits until the frame is shown. Confirmation
 * dialogs are answered by a DialogAnswer, which must be built before the call that opens the
 * dialog: its zero-delay timer only fires inside that call's modal loop. Holding the game's global
 * mutex makes the document see a running game.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

#include "app/MainFrame.h"
#include "app/MessageDlg.h"
#include "app/S13KaoCgEditApp.h"
#include "app/S13KaoCgEditDoc.h"
#include "app/startup/Environment.h"
#include "facedata/Bushou.h"
#include "facedata/Installation.h"
#include "ui/ThumbnailList.h"

namespace {

// Answers the next confirmation dialog with button `button` (0 based) and
// records its text.
struct DialogAnswer {
  int button;
  QString text;
  bool shown = false;
  explicit DialogAnswer(int b) : button(b) {
    QTimer::singleShot(0, [this] { Answer(); });
  }
  // Polls every 5 ms until a CMessageDlg is the active modal widget, then reads control 1042 (the
  // message text) and clicks 1036 + button. For example, button 1 clicks control 1037, the second
  // button. The timers capture this, so the object has to live until the dialog has been answered.
  void Answer() {
    auto* dlg = qobject_cast<CMessageDlg*>(QApplication::activeModalWidget());
    if (!dlg) {
      QTimer::singleShot(5, [this] { Answer(); });
      return;
    }
    shown = true;
    text = qobject_cast<QLabel*>(dlg->GetDlgItem(1042))->text();
    QTest::mouseClick(dlg->GetDlgItem(1036 + button), Qt::LeftButton);
  }
};

class Document : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saves go to the temporary folder, so a test can check that folder to see whether anything
    // was written.
    app.CreateDocumentFrameAndView({kaocg::kEditionExpansion, "/nonexistent/", tmp.path().toStdString() + "/"});
    auto roster = std::make_unique<bushou_manager>();
    roster->Init(kaocg::kEditionExpansion);
    app.CurrentDocument()->AdoptRoster(std::move(roster));
    app.Frame()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Frame()));
  }
  // Gives officer 0 another face than the one it has.
  void Modify() {
    bushou* b = app.CurrentDocument()->Roster()->GetOfficer(0);
    // The face always ends up different from before. With default 10, a face of 11 becomes 12, and
    // any other face becomes 11.
    b->SetFace(b->GetFace() == b->GetDefaultFace() + 1 ? b->GetDefaultFace() + 2 : b->GetDefaultFace() + 1);
  }

  QTemporaryDir tmp;
  CS13KaoCgEditApp app;
};

const QString kUnsaved = QStringLiteral("顔データが変更されています。\n保存せずに終了しますが、よろしいですか？");
const QString kGameRuns = QStringLiteral(
    "『セルヴァリン』、または『セルヴァリン ヴェルタ』が起動中のため、保存できません。\n保存せずに終了してよろしいですか？");

TEST_F(Document, ClosingWithoutChangesAsksNothingAndReleasesTheThumbnails) {
  // The thumbnail list is created first so the test can see the close release it. Holding the
  // mutex shows that an unchanged roster closes without a question even while the game runs.
  kaocg_ui::GetThumbnailList().Create(10);
  // Also while the game runs.
  platform::MutexHandle game = kaocg::CreateGlobalMutex(kaocg::kGameMutexName);
  EXPECT_TRUE(app.Frame()->close());
  EXPECT_FALSE(kaocg_ui::GetThumbnailList().IsCreated());
  EXPECT_TRUE(app.CurrentDocument()->FontsReleased());
}

TEST_F(Document, NoKeepsTheEditorOpenWithItsChanges) {
  Modify();
  DialogAnswer answer(1);  // いいえ
  EXPECT_FALSE(app.Frame()->close());
  EXPECT_TRUE(answer.shown);
  EXPECT_EQ(answer.text, kUnsaved);
  EXPECT_TRUE(app.Frame()->isVisible());
  EXPECT_TRUE(app.CurrentDocument()->IsModified());
  EXPECT_FALSE(app.CurrentDocument()->FontsReleased());
}

TEST_F(Document, YesClosesWithoutSaving) {
  Modify();
  DialogAnswer answer(0);  // はい
  EXPECT_TRUE(app.Frame()->close());
  EXPECT_EQ(answer.text, kUnsaved);
  // Nothing was written.
  EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(Document, WhileTheGameRunsTheQuestionSaysSo) {
  Modify();
  platform::MutexHandle game = kaocg::CreateGlobalMutex(kaocg::kGameMutexName);
  ASSERT_TRUE(game);
  DialogAnswer answer(0);
  EXPECT_TRUE(app.Frame()->close());
  EXPECT_EQ(answer.text, kGameRuns);
}

TEST_F(Document, SaveReportsItsOutcome) {
  Modify();
  {
    DialogAnswer answer(0);
    EXPECT_TRUE(app.CurrentDocument()->SaveDocument());
    EXPECT_EQ(answer.text, QStringLiteral("データの保存が終了しました。"));
    EXPECT_FALSE(app.CurrentDocument()->IsModified());
  }
  // A user folder that cannot hold the file: it is gone.
  Modify();
  // Removing the folder makes the save fail, and the document then stays modified.
  ASSERT_TRUE(tmp.remove());
  {
    DialogAnswer answer(0);
    EXPECT_FALSE(app.CurrentDocument()->SaveDocument());
    EXPECT_EQ(answer.text, QStringLiteral("データを正しく保存できませんでした。"));
    EXPECT_TRUE(app.CurrentDocument()->IsModified());
  }
}

TEST_F(Document, FaceAssignmentsAreOneStepThatWalksBackAndForth) {
  CS13KaoCgEditDoc& doc = *app.CurrentDocument();
  bushou_manager& roster = *doc.Roster();
  QUndoStack& steps = *doc.UndoStack();
  QSignalSpy changed(&doc, &CS13KaoCgEditDoc::facesChanged);
  // Finds the first officer whose slot has a fixed face, to show that such an officer ignores an
  // assignment.
  int fixed = -1;
  for (int i = 0; i < roster.GetCount() && fixed < 0; ++i)
    if (kaocg::HasFixedFace(roster.GetOfficer(i)->GetSlot())) fixed = i;
  ASSERT_GE(fixed, 0);
  const int face0 = roster.GetOfficer(0)->GetFace(), face1 = roster.GetOfficer(1)->GetFace();
  const int face2 = roster.GetOfficer(2)->GetFace(), fixedFace = roster.GetOfficer(fixed)->GetFace();

  // Officer 0 named twice gets the last face; officer 2 keeps its own, the
  // fixed one its fixed face, and positions outside the roster are passed
  // over.
  doc.ApplyFaceAssignments({{0, 300}, {1, 301}, {0, 302}, {2, face2}, {fixed, 303}, {-1, 304},
                            {roster.GetCount(), 305}},
                           QStringLiteral("三人"));
  // All seven pairs form one undo step, named by the text passed in. Officer 2 keeps its own face
  // and the fixed officer keeps its face, so only officers 0 and 1 change, and the signal lists
  // exactly those two.
  EXPECT_EQ(steps.count(), 1);
  EXPECT_EQ(steps.undoText(), QStringLiteral("三人"));
  EXPECT_EQ(roster.GetOfficer(0)->GetFace(), 302);
  EXPECT_EQ(roster.GetOfficer(1)->GetFace(), 301);
  EXPECT_EQ(roster.GetOfficer(fixed)->GetFace(), fixedFace);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.takeFirst().at(0).value<QList<int>>(), (QList<int>{0, 1}));
  EXPECT_TRUE(doc.IsModified());

  steps.undo();
  EXPECT_EQ(roster.GetOfficer(0)->GetFace(), face0);
  EXPECT_EQ(roster.GetOfficer(1)->GetFace(), face1);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.takeFirst().at(0).value<QList<int>>(), (QList<int>{0, 1}));
  EXPECT_FALSE(doc.IsModified());
  steps.redo();
  EXPECT_EQ(roster.GetOfficer(0)->GetFace(), 302);

  // What changes nothing is no step.
  doc.ApplyFaceAssignments({{0, 302}, {fixed, 306}}, QStringLiteral("なし"));
  doc.ApplyFaceAssignments({}, QStringLiteral("なし"));
  EXPECT_EQ(steps.count(), 1);
  EXPECT_EQ(changed.count(), 1);

  // A new roster starts without steps.
  auto fresh = std::make_unique<bushou_manager>();
  fresh->Init(kaocg::kEditionExpansion);
  // Adopting a roster clears the undo stack and the modified state.
  doc.AdoptRoster(std::move(fresh));
  EXPECT_EQ(steps.count(), 0);
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(Document, TheSaveIsTheCleanPointAndTheCloseQuestionFollowsTheSteps) {
  CS13KaoCgEditDoc& doc = *app.CurrentDocument();
  QUndoStack& steps = *doc.UndoStack();
  const int face = doc.Roster()->GetOfficer(0)->GetFace();
  doc.ApplyFaceAssignments({{0, 300}}, QStringLiteral("一"));
  {
    DialogAnswer answer(0);
    ASSERT_TRUE(doc.SaveDocument());
  }
  EXPECT_FALSE(doc.IsModified());
  // Setting the saved face again is still a new step, so the document counts as modified.
  doc.ApplyFaceAssignments({{0, face}}, QStringLiteral("二"));
  EXPECT_TRUE(doc.IsModified());
  // Back at the save: nothing to ask.
  steps.undo();
  EXPECT_FALSE(doc.IsModified());
  EXPECT_TRUE(doc.CanCloseFrame());
  // Walked past it, the faces differ from the saved ones again.
  steps.undo();
  EXPECT_TRUE(doc.IsModified());
  {
    DialogAnswer answer(1);  // いいえ
    EXPECT_FALSE(doc.CanCloseFrame());
    EXPECT_EQ(answer.text, kUnsaved);
  }
  // A step that ends where the save stood is still a step away from it.
  steps.redo();
  doc.ApplyFaceAssignments({{0, 301}}, QStringLiteral("三"));
  doc.ApplyFaceAssignments({{0, 300}}, QStringLiteral("四"));
  // The roster's faces match the saved ones, yet the document stays modified because its undo
  // stack stands two steps past the save.
  EXPECT_FALSE(doc.Roster()->IsModified());
  EXPECT_TRUE(doc.IsModified());
}

}  // namespace
