// Qt's own texts follow the interface's language: a file dialog Qt draws
// itself (as on a Linux desktop without a platform dialog) labels its
// buttons in Japanese under a Japanese interface, in English otherwise.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

#include "res/Language.h"
#include "ui/QtTranslations.h"

namespace {

QString AcceptButtonText() {
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const auto* box = dialog.findChild<QDialogButtonBox*>();
  const QPushButton* open = box ? box->button(QDialogButtonBox::Open) : nullptr;
  return open ? open->text() : QString();
}

TEST(QtTranslations, QtsOwnTextsFollowTheInterfaceLanguage) {
  ASSERT_TRUE(kaocg_ui::UseQtTranslations(res::Language::English));
  const QString english = AcceptButtonText();
  EXPECT_EQ(english, QCoreApplication::translate("QPlatformTheme", "&Open"));
  if (!kaocg_ui::UseQtTranslations(res::Language::Japanese))
    GTEST_SKIP() << "Qt's Japanese translation (qtbase_ja.qm, Debian's qt6-translations-l10n) is not installed";
  const QString japanese = AcceptButtonText();
  EXPECT_FALSE(japanese.isEmpty());
  EXPECT_NE(japanese, english);
  EXPECT_TRUE(japanese.contains(QChar(0x958B))) << japanese.toStdString();  // 開 of 開く
  // Back to English, and once more to Japanese: each change takes.
  ASSERT_TRUE(kaocg_ui::UseQtTranslations(res::Language::English));
  EXPECT_EQ(AcceptButtonText(), english);
  ASSERT_TRUE(kaocg_ui::UseQtTranslations(res::Language::Japanese));
  EXPECT_EQ(AcceptButtonText(), japanese);
  kaocg_ui::UseQtTranslations(res::Language::English);
}

}  // namespace
