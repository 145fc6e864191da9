// The editor's face pack commands over sparse editable archives made in the
// test: the two menu items before 終了, an import that registers the pack's
// face and gives the matching officer its face unsaved, the refusals (game running, a damaged pack) that
// change nothing, and an export that a reader opens again.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "app/FacePackCommands.h"
#include "app/MainFrame.h"
#include "app/S13KaoCgEditApp.h"
#include "app/S13KaoCgEditDoc.h"
#include "facedata/Bushou.h"
#include "facedata/FacePack.h"
#include "facedata/FacePackTransfer.h"
#include "facedata/FaceStore.h"
#include "facedata/ImageArchiveFormat.h"
#include "facedata/KaoCGImageArchive.h"
#include "facedata/SharedFaceStore.h"
#include "import/DIB.h"
#include "support/FakeDialogServices.h"
#include "support/FakeFaces.h"
#include "support/FileBytes.h"
#include "support/SparseArchives.h"

namespace {

using namespace kaocg_func;

// Fixture with two editable archive sets, "from" and "to", made under one temporary directory and
// sharing a grp path, plus a pack file exported from "from" whose one face is given to officer 4;
// each test builds its own document and commands over one of the two sets and hands them the
// fixture's roster.
class FacePackCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string root = tmp.path().toStdString() + "/";
    // Each installation gets archives of its own, so the face registered in "from" is absent from
    // "to" and an import has to find a slot there.
    for (const char* name : {"from/", "to/"}) kaocg_test::MakeEditableArchives(root + name);
    from = {kaocg::kEditionExpansion, root + "grp/", root + "from/"};
    to = {kaocg::kEditionExpansion, root + "grp/", root + "to/"};
    roster = std::make_unique<bushou_manager>();
    roster->Init(kaocg::kEditionExpansion);
    // A pack of one face, given to officer 4.
    CDIB c[kFaceSizeCount];
    // Every size from small to large gets a 24-bit square picture of that size's texture side,
    // filled with a colour that differs per size by adding s, so the three pictures can be told
    // apart.
    for (int s = kFaceSmall; s <= kFaceLarge; ++s) {
      const int side = kFaceGeometry[static_cast<std::size_t>(s)].textureSide;
      ASSERT_TRUE(c[s].Create(side, side, nullptr, 24));
      c[s].Fill(0x00336699u + static_cast<std::uint32_t>(s));
    }
    // Pictures are passed large, medium, small in that order; All() must hold for every size or
    // the setup stops.
    ASSERT_TRUE(RegisterImportedFace(from, 1750, &c[kFaceLarge], &c[kFaceMedium], &c[kFaceSmall]).All());
    bushou_manager source;
    source.Init(kaocg::kEditionExpansion);
    // The export takes its assignments from this separate roster, so the fixture's roster keeps
    // officer 4 on its default face.
    source.GetOfficer(4)->SetFace(1750);
    PackExportResult exported;
    std::string reason;
    // The streamed reason names why the exporter failed, if it does.
    ASSERT_TRUE(ExportFacePack(from, source, {{}, true}, &exported, &reason)) << reason;
    packPath = tmp.path().toStdString() + "/one.kaopack";
    kaocg_test::WriteFile(packPath, exported.bytes);
  }

  QTemporaryDir tmp;
  kaocg::Installation from, to;
  std::unique_ptr<bushou_manager> roster;
  std::string packPath;
  kaocg_test::FakeMessages messages;
  kaocg_test::FakeGameCheck game;
  // Raised by the refill callback handed to CFacePackCommands; the import test expects it only
  // after a successful import.
  int listRefills = 0;
};

TEST_F(FacePackCommands, TheTwoItemsStandInTheEditMenuBelowTheSteps) {
  CS13KaoCgEditApp app;
  app.CreateDocumentFrameAndView(to);
  // The first menu-bar entry that has a drop-down is taken as the edit menu.
  QMenu* edit = nullptr;
  for (QAction* a : app.Frame()->menuBar()->actions())
    if (a->menu() && !edit) edit = a->menu();
  ASSERT_NE(edit, nullptr);
  QStringList texts;
  for (QAction* a : edit->actions())
    if (!a->isSeparator()) texts << a->text();
  // Separators are not counted, so the four texts are two entries ahead of the two pack items that
  // mid(2) compares.
  ASSERT_EQ(texts.size(), 4);
  EXPECT_EQ(texts.mid(2), (QStringList{QStringLiteral("顔パック書出(&E)"), QStringLiteral("顔パック読込(&L)")}));
}

TEST_F(FacePackCommands, AnImportRegistersTheFaceAndGivesItToTheMatchingOfficerUnsaved) {
  CArchiveFaceStore toStore(to);
  CSharedFaceStore toShared(toStore);
  CS13KaoCgEditDoc doc(to, DocumentServices{&messages, nullptr, &toShared, nullptr});
  doc.AdoptRoster(std::move(roster));
  const kaocg_ui::ViewServices services{&doc, &toShared, nullptr, &messages, &game, nullptr};
  CFacePackCommands commands(doc, services, nullptr, [this] { ++listRefills; });
  // chooseFile stands in for the file dialog; its bool tells whether a file is to be saved, which
  // the export test checks.
  commands.chooseFile = [this](bool, const QString&) { return QString::fromStdString(packPath); };

  // While the game runs nothing is asked or read.
  game.running = true;
  commands.Import();
  EXPECT_EQ(game.checks, 1);
  EXPECT_TRUE(messages.asked.isEmpty());
  EXPECT_FALSE(doc.IsModified());

  game.running = false;
  commands.Import();
  bushou* officer = doc.Roster()->GetOfficer(4);
  // The pack's face number is not kept: officer 4 now points at the slot the import chose in "to".
  EXPECT_EQ(officer->GetFace(), 1700);  // the first free slot of "to"
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(listRefills, 1);
  ASSERT_EQ(messages.asked.size(), 1);
  EXPECT_TRUE(messages.asked[0].startsWith(QStringLiteral("顔パックを読み込みました。"))) << messages.asked[0].toStdString();
  CDIB large;
  // UserSlotImageNumber(0, kFaceLarge) is the first user slot's large picture; reading it back
  // shows the picture was written into the "to" archive, not only the roster changed.
  EXPECT_TRUE(toStore.ReadFace(UserSlotImageNumber(0, kFaceLarge), &large));

  // A damaged pack: refused, naming the file; nothing changes.
  std::vector<std::uint8_t> bytes = kaocg_test::ReadFileBytes(packPath);
  // Keeping half of the bytes leaves a pack the reader must refuse.
  bytes.resize(bytes.size() / 2);
  const std::string damaged = tmp.path().toStdString() + "/damaged.kaopack";
  kaocg_test::WriteFile(damaged, bytes);
  commands.chooseFile = [&](bool, const QString&) { return QString::fromStdString(damaged); };
  commands.Import();
  ASSERT_EQ(messages.asked.size(), 2);
  EXPECT_TRUE(messages.asked[1].startsWith(QStringLiteral("顔パックを読み込めませんでした。")));
  EXPECT_TRUE(messages.asked[1].contains(QString::fromStdString(damaged)));
  // Still one refill: a refused import leaves the officer list alone.
  EXPECT_EQ(listRefills, 1);
}

TEST_F(FacePackCommands, AnExportWritesAPackOfTheRegisteredFaces) {
  CArchiveFaceStore fromStore(from);
  CSharedFaceStore fromShared(fromStore);
  CS13KaoCgEditDoc doc(from, DocumentServices{&messages, nullptr, &fromShared, nullptr});
  doc.AdoptRoster(std::move(roster));
  const kaocg_ui::ViewServices services{&doc, &fromShared, nullptr, &messages, &game, nullptr};
  // No refill callback is needed, since an export changes no officer.
  CFacePackCommands commands(doc, services, nullptr, {});
  const std::string out = tmp.path().toStdString() + "/exported";  // the extension is added
  commands.chooseFile = [&](bool save, const QString&) {
    EXPECT_TRUE(save);
    return QString::fromStdString(out);
  };
  messages.answer = 2;  // いいえ: no assignments
  commands.Export();
  // The pack is looked for under the chosen name plus ".kaopack".
  const std::vector<std::uint8_t> bytes = kaocg_test::ReadFileBytes(out + ".kaopack");
  FacePackReader reader;
  std::string reason;
  ASSERT_TRUE(reader.Open(bytes.data(), bytes.size(), &reason)) << reason;
  EXPECT_EQ(reader.Manifest().faces.size(), 1u);
  // from is the face number in the exporting installation, the 1750 registered in SetUp.
  EXPECT_EQ(reader.Manifest().faces[0].from, 1750);
  EXPECT_TRUE(reader.Manifest().assignments.empty());
  // Two messages: the question about assignments, then the report of the written pack.
  ASSERT_EQ(messages.asked.size(), 2);
  EXPECT_TRUE(messages.asked[1].startsWith(QStringLiteral("顔パックを書き出しました。")));
}

}  // namespace
