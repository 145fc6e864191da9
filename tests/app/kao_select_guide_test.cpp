// The face selection dialog's guides as the application shows them: its
// own message boxes, that is the confirmation dialog with its box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/EditorServices.h"
#include "app/MessageDlg.h"
#include "facedata/Bushou.h"
#include "facedata/FaceCategories.h"
#include "facedata/Installation.h"
#include "support/FakeDialogServices.h"
#include "ui/KaoSelectDlg.h"

namespace {

// The guides by their settings' numbers ("GUIDE_MSG_0", "GUIDE_MSG_1").
namespace GuideMessage {
constexpr int kChooseSlot = 0;
}  // namespace GuideMessage

const QString kGuide407 = QStringLiteral("取り込んだ画像を顔CGとして登録します。\n割り当てる場所を選んでください。");

// Runs act once w shows, looking every few milliseconds; for a dialog that
// opens after another modal one has ended.
void WhenShown(QWidget* w, std::function<void()> act) {
  if (w->isVisible()) {
    act();
    return;
  }
  QTimer::singleShot(10, w, [w, act] { WhenShown(w, act); });
}

TEST(KaoSelectGuide, TheGuideIsTheConfirmationDialogWithItsBox) {
  bushou_manager roster;
  roster.Init(kaocg::kEditionExpansion);
  kaocg_test::FakeDocument settings;
  settings.roster = &roster;
  kaocg_test::FakeThumbnails thumbnails;
  kaocg_test::FakeUserSlots userSlots;
  CMessageBoxes real;
  kaocg_ui::ViewServices s;
  s.document = &settings;
  s.faces = &userSlots;
  s.thumbnails = &thumbnails;
  s.messages = &real;
  CKaoSelectDlg dlg(kaocg::kFaceSelectRegister, s);
  QString guideText;
  bool boxShown = false;
  // The guide runs modally inside DoModal, before the dialog itself.
  QTimer::singleShot(0, [&] {
    auto* message = qobject_cast<CMessageDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(message));
    guideText = qobject_cast<QLabel*>(message->GetDlgItem(1042))->text();
    QWidget* box = message->GetDlgItem(1041);
    boxShown = box->isVisible();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(message, Qt::Key_Return);
    WhenShown(&dlg, [&] {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
      QTest::keyClick(&dlg, Qt::Key_Escape);
    });
  });
  EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
  EXPECT_EQ(guideText, kGuide407);
  EXPECT_TRUE(boxShown);
  EXPECT_EQ(settings.values[GuideMessage::kChooseSlot], 1u);
}

}  // namespace
