#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <cstdlib>
#include <deque>
#include <string>

#include "ImportDialogDriver.h"
#include "facedata/ImageArchiveFormat.h"
#include "import/BMPCutModel.h"
#include "import/DIB.h"
#include "import/FaceCut.h"
#include "import/PictureReader.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "ui/BMPCutDlg.h"
#include "ui/BMPReadDlg.h"
#include "ui/DialogTemplate.h"
#include "ui/PictureFileDialog.h"
#include "ui/ViewServices.h"

namespace {

using kaocg_func::kFaceLarge;
using kaocg_func::kFaceMedium;
using kaocg_func::kFaceSmall;
using kaocg_test::Drag;
using kaocg_test::Pixels;
using kaocg_test::Rgb;
using kaocg_test::RunModal;
using kaocg_test::WhenModal;

constexpr int kOk = 1, kCancel = 2;
constexpr int kRead[3] = {1015, 1014, 1013};   // 読込 by face size
constexpr int kFace[3] = {1024, 1023, 1022};   // the cut face's control
constexpr int kBlank[3] = {1021, 1020, 1019};  // its black rectangle

// The four quarters of the test photo, 400 × 300.
constexpr QRgb kTopLeft = qRgb(200, 40, 40), kTopRight = qRgb(40, 180, 60);
constexpr QRgb kBottomLeft = qRgb(40, 60, 200), kBottomRight = qRgb(220, 210, 40);

QPushButton* Button(QWidget& d, int id) { return qobject_cast<QPushButton*>(static_cast<CGameDlg&>(d).GetDlgItem(id)); }
QLabel* Label(CBMPReadDlg& d, int id) { return qobject_cast<QLabel*>(d.GetDlgItem(id)); }

// JPEG is lossy: away from the quarters' edges each colour stays close.
::testing::AssertionResult Near(std::uint32_t rgb, QRgb want) {
  const int dr = std::abs(int(rgb >> 16 & 0xFF) - qRed(want)), dg = std::abs(int(rgb >> 8 & 0xFF) - qGreen(want)),
            db = std::abs(int(rgb & 0xFF) - qBlue(want));
  if (dr <= 12 && dg <= 12 && db <= 12) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hex << rgb << " is not near " << (want & 0xFFFFFF);
}

// The face that area averaging makes of a cut.
std::vector<std::uint8_t> Averaged(const CDIB& picture, const kaocg_import::CutRect& cut, int w, int h) {
  CDIB out;
  EXPECT_TRUE(kaocg_import::ScaleByAreaAverage(picture, cut, w, h, out));
  return Pixels(out);
}

// A BMP file header and 40-byte info header (or infoSize bytes of it) with
// no pixels behind them.
std::string BmpHeaders(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression,
                       std::uint32_t infoSize = 40) {
  std::string b;
  auto put = [&b](std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  b += "BM";
  put(14 + infoSize, 4);
  put(0, 4);
  put(14 + infoSize, 4);
  put(infoSize, 4);
  put(static_cast<std::uint32_t>(width), 4);
  put(static_cast<std::uint32_t>(height), 4);
  put(1, 2);
  put(bits, 2);
  put(compression, 4);
  b.append(infoSize - 20, '\0');
  return b;
}

// The file dialog and the message boxes of the import, handed to the test.
class ImportHooks final : public kaocg_ui::IPictureFileDialog, public kaocg_ui::IMessageBoxes {
 public:
  QString AskPictureFile(QWidget*, const QString& folder) override { return chooseFile(folder); }
  void ShowPlain(const QString& text) override { showMessage(text); }
  int Ask(int, const QString& text, int* = nullptr) override {
    ADD_FAILURE() << "the import asks no question: " << text.toStdString();
    return 0;
  }
  std::function<QString(const QString& folder)> chooseFile;
  std::function<void(const QString& text)> showMessage;
};

class ReadDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    hooks.chooseFile = [this](const QString& folder) {
      asked << folder;
      if (answers.empty()) return QString();
      const QString a = answers.front();
      answers.pop_front();
      return a;
    };
    hooks.showMessage = [this](const QString& text) { messages << text; };
    services.pictureFiles = &hooks;
    services.messages = &hooks;
    folder = QDir::fromNativeSeparators(QString::fromStdU16String(dir.path().u16string()));
    jpeg = Path("写真.jpg");
    QImage photo(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x)
        photo.setPixel(x, y, y < 150 ? (x < 200 ? kTopLeft : kTopRight) : (x < 200 ? kBottomLeft : kBottomRight));
    ASSERT_TRUE(photo.save(jpeg, "JPG", 95));
    kaocg_test::MakeGradient(gradient, 200, 150);
    bmp = Path("顔 1.bmp");
    ASSERT_TRUE(gradient.SaveToFile(std::filesystem::path(bmp.toStdU16String())));
  }

  QString Path(const char* name) const { return folder + QLatin1Char('/') + QString::fromUtf8(name); }

  // Presses a 読込 button and, when the range selection opens, lets act
  // end it.
  void CutWith(CBMPReadDlg& d, int size, std::function<void(CBMPCutDlg&)> act) {
    WhenModal<CBMPCutDlg>(std::move(act));
    QTest::mouseClick(Button(d, kRead[size]), Qt::LeftButton);
  }
  static void Decide(CBMPCutDlg& c) { QTest::mouseClick(Button(c, kOk), Qt::LeftButton); }

  kaocg_test::TempDir dir;
  QString folder, jpeg, bmp;
  CDIB gradient;
  ImportHooks hooks;
  kaocg_ui::ViewServices services;
  std::deque<QString> answers;
  QStringList asked, messages;
};

TEST_F(ReadDlg, ThreeSizesFromOneJpeg) {
  answers = {jpeg, jpeg, jpeg};
  CBMPReadDlg dlg(services);
  const int r = RunModal<CBMPReadDlg>(dlg, [&](CBMPReadDlg& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("画像取込"));
    for (int size : {kFaceSmall, kFaceMedium, kFaceLarge}) {
      EXPECT_EQ(Button(d, kRead[size])->text(), QStringLiteral("読込"));
      EXPECT_TRUE(d.GetDlgItem(kBlank[size])->isVisible());
    }
    const char* captions[] = {"小サイズ", "中サイズ", "大サイズ"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Label(d, 1016 + i)->text(), QString::fromUtf8(captions[i]));
    EXPECT_EQ(Button(d, kOk)->text(), QStringLiteral("確定"));
    EXPECT_EQ(Button(d, kCancel)->text(), QStringLiteral("中止"));
    EXPECT_FALSE(Button(d, kOk)->isEnabled());

    // Large as it comes, medium by a double click into the top right
    // quarter, small dragged into the bottom left one.
    // Each opens on the largest centred cut of its face's shape. Large as
    // it comes, medium moved by a double click into the top right quarter,
    // small made smaller with its handle and dragged into the bottom left
    // one.
    CutWith(d, kFaceLarge, [](CBMPCutDlg& c) {
      EXPECT_EQ(c.Model().Selection(), (CDIBRect{50, 0, 350, 300}));
      Decide(c);
    });
    EXPECT_TRUE(d.HasFace(kFaceLarge));
    EXPECT_FALSE(Button(d, kOk)->isEnabled());
    CutWith(d, kFaceMedium, [](CBMPCutDlg& c) {
      EXPECT_EQ(c.Model().Selection(), (CDIBRect{80, 0, 320, 300}));
      QTest::mouseDClick(&c, Qt::LeftButton, {}, QPoint(250, 20));
      QTest::mouseRelease(&c, Qt::LeftButton, {}, QPoint(250, 20));
      EXPECT_EQ(c.Model().Selection(), (CDIBRect{160, 0, 400, 300}));
      Decide(c);
    });
    EXPECT_FALSE(Button(d, kOk)->isEnabled());
    CutWith(d, kFaceSmall, [](CBMPCutDlg& c) {
      EXPECT_EQ(c.Model().Selection(), (CDIBRect{50, 0, 350, 300}));
      Drag(&c, {352, 302}, {{160, 110}});
      EXPECT_EQ(c.Model().Selection(), (CDIBRect{50, 0, 158, 108}));
      Drag(&c, {100, 50}, {{100, 250}});
      EXPECT_EQ(c.Model().Selection(), (CDIBRect{50, 192, 158, 300}));
      Decide(c);
    });
    EXPECT_TRUE(Button(d, kOk)->isEnabled());

    // Each face shows at its own size where its black rectangle was.
    const int top = kaocg_ui::NonClientTop(kaocg_ui::kStyleCaption);
    const QRect places[3] = {QRect(436, 240 - top, 60, 60), QRect(300, 190 - top, 96, 120),
                             QRect(20, 70 - top, 240, 240)};
    for (int size : {kFaceSmall, kFaceMedium, kFaceLarge}) {
      SCOPED_TRACE(size);
      EXPECT_FALSE(d.GetDlgItem(kBlank[size])->isVisible());
      QLabel* face = Label(d, kFace[size]);
      EXPECT_TRUE(face->isVisible());
      EXPECT_EQ(face->geometry(), places[size]);
      const QImage shown = face->pixmap().toImage();
      ASSERT_EQ(shown.size(), places[size].size());
      EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, Rgb(d.Face(size), 0, 0));
    }
    QTest::mouseClick(Button(d, kOk), Qt::LeftButton);
  });
  ASSERT_EQ(r, QDialog::Accepted);
  EXPECT_EQ(asked, (QStringList{QString(), folder, folder}));
  EXPECT_EQ(dlg.LastFolder(), folder);
  EXPECT_TRUE(messages.isEmpty());

  for (int size : {kFaceSmall, kFaceMedium, kFaceLarge}) {
    const CDIB& f = dlg.Face(size);
    const kaocg_func::FaceGeometry& g = kaocg_func::kFaceGeometry[size];
    EXPECT_EQ(f.GetWidth(), g.visibleWidth);
    EXPECT_EQ(f.GetHeight(), g.visibleHeight);
    EXPECT_EQ(f.GetBitCount(), 24);
    EXPECT_FALSE(f.IsTopDown());
  }
  const CDIB& large = dlg.Face(kFaceLarge);
  EXPECT_TRUE(Near(Rgb(large, 10, 10), kTopLeft));
  EXPECT_TRUE(Near(Rgb(large, 230, 10), kTopRight));
  EXPECT_TRUE(Near(Rgb(large, 10, 230), kBottomLeft));
  EXPECT_TRUE(Near(Rgb(large, 230, 230), kBottomRight));
  EXPECT_TRUE(Near(Rgb(dlg.Face(kFaceMedium), 48, 30), kTopRight));
  EXPECT_TRUE(Near(Rgb(dlg.Face(kFaceSmall), 30, 30), kBottomLeft));

  // The medium face is exactly the area average of its selection of the
  // decoded file.
  CDIB decoded;
  std::string message;
  ASSERT_EQ(ReadPictureFile(std::filesystem::path(jpeg.toStdU16String()), decoded, message), PictureReadResult::kRead);
  EXPECT_EQ(Pixels(dlg.Face(kFaceMedium)), Averaged(decoded, {160, 0, 240, 300}, 96, 120));
}

TEST_F(ReadDlg, AFileDroppedOnASizeLoadsItForThatSize) {
  CBMPReadDlg dlg(services);
  dlg.Create();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  auto files = [](std::initializer_list<QString> paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return std::unique_ptr<QMimeData>(data);
  };

  // Not onto a size's part, not two files, not a remote one.
  EXPECT_EQ(dlg.SizeAt(QPoint(5, 5)), -1);
  EXPECT_FALSE(kaocg_test::SendDrop(&dlg, QPoint(5, 5), files({bmp}).get()));
  const QPoint medium = dlg.GetDlgItem(kFace[kFaceMedium])->geometry().center();
  EXPECT_FALSE(kaocg_test::SendDrop(&dlg, medium, files({bmp, jpeg}).get()));
  auto remote = std::make_unique<QMimeData>();
  remote->setUrls({QUrl(QStringLiteral("https://example.org/a.bmp"))});
  EXPECT_FALSE(kaocg_test::SendDrop(&dlg, medium, remote.get()));

  // The caption and the button belong to the size as much as its picture.
  EXPECT_EQ(dlg.SizeAt(Button(dlg, kRead[kFaceSmall])->geometry().center()), kFaceSmall);
  EXPECT_EQ(dlg.SizeAt(dlg.GetDlgItem(1018)->geometry().center()), kFaceLarge);

  WhenModal<CBMPCutDlg>([](CBMPCutDlg& c) {
    EXPECT_EQ(c.Model().TargetWidth(), 96);
    Decide(c);
  });
  EXPECT_TRUE(kaocg_test::SendDrop(&dlg, medium, files({bmp}).get()));
  ASSERT_TRUE(kaocg_test::WaitFor([&] { return dlg.HasFace(kFaceMedium); }));
  EXPECT_FALSE(dlg.HasFace(kFaceLarge));
  EXPECT_FALSE(dlg.HasFace(kFaceSmall));
  // The centred 4 : 5 cut of the 200 × 150 picture, averaged.
  EXPECT_EQ(Pixels(dlg.Face(kFaceMedium)), Averaged(gradient, {40, 0, 120, 150}, 96, 120));
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(dlg.LastFolder(), folder);
  dlg.close();
}

TEST_F(ReadDlg, ARefusedFileShowsTheReadersMessageAndTheSizeKeepsItsFace) {
  std::string scan = kaocg_test::ReadFile(std::filesystem::path(jpeg.toStdU16String()));
  scan.resize(scan.size() * 2 / 3);
  const struct Case {
    const char* name;
    std::string bytes;
    const char* text;
    bool named = true;  // the file's name on the first line
  } cases[] = {
      {"rle.bmp", BmpHeaders(8, 8, 8, 1) + std::string(64, '\0'), "圧縮形式のBMPファイルには対応していません。"},
      {"v4.bmp", BmpHeaders(8, 8, 24, 0, 108) + std::string(256, '\0'), "このBMPファイル形式には対応していません。"},
      {"2bit.bmp", BmpHeaders(8, 8, 2, 0) + std::string(64, '\0'), "色数が正しくありません。\nBitCount [2] ClrUsed [0]", false},
      // A few bytes that claim a picture of 30 gigabytes.
      {"huge.bmp", BmpHeaders(100000, 100000, 24, 0), "このBMPファイル形式には対応していません。"},
      {"メモ.jpg", "no picture at all", "この形式の画像ファイルには対応していません。"},
      {"soi.jpg", "\xFF\xD8\xFF", "JPEGデータのヘッダ解析に失敗しました。"},
      {"cut.jpg", scan, "JPEGデータの復号に失敗しました。"},
  };

  answers = {bmp};
  CBMPReadDlg dlg(services);
  RunModal<CBMPReadDlg>(dlg, [&](CBMPReadDlg& d) {
    CutWith(d, kFaceLarge, Decide);
    ASSERT_TRUE(d.HasFace(kFaceLarge));
    const std::vector<std::uint8_t> before = Pixels(d.Face(kFaceLarge));
    const QImage shown = Label(d, kFace[kFaceLarge])->pixmap().toImage();
    kaocg_test::ModalCloser<CBMPCutDlg> noCut;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const QString path = Path(c.name);
      kaocg_test::WriteFile(std::filesystem::path(path.toStdU16String()), c.bytes);
      messages.clear();
      answers = {path};
      EXPECT_FALSE(d.LoadPictureFor(kFaceLarge));
      const QString want = (c.named ? QString::fromUtf8(c.name) + QLatin1Char('\n') : QString()) + QString::fromUtf8(c.text);
      EXPECT_EQ(messages, QStringList{want});
      EXPECT_TRUE(d.HasFace(kFaceLarge));
      EXPECT_EQ(Pixels(d.Face(kFaceLarge)), before);
      EXPECT_EQ(Label(d, kFace[kFaceLarge])->pixmap().toImage(), shown);
    }
    // A file that cannot be opened, or a cancelled file dialog, says nothing.
    messages.clear();
    answers = {Path("missing.jpg")};
    EXPECT_FALSE(d.LoadPictureFor(kFaceLarge));
    answers = {};
    EXPECT_FALSE(d.LoadPictureFor(kFaceLarge));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(noCut.count, 0);
    EXPECT_EQ(Pixels(d.Face(kFaceLarge)), before);
    EXPECT_FALSE(Button(d, kOk)->isEnabled());
    d.close();
  });
}

TEST_F(ReadDlg, ACancelledCutKeepsTheEarlierFaceAndALaterCutReplacesIt) {
  answers = {bmp, bmp, bmp};
  CBMPReadDlg dlg(services);
  const int r = RunModal<CBMPReadDlg>(dlg, [&](CBMPReadDlg& d) {
    CutWith(d, kFaceSmall, Decide);
    const std::vector<std::uint8_t> first = Pixels(d.Face(kFaceSmall));
    CutWith(d, kFaceSmall, [](CBMPCutDlg& c) {
      Drag(&c, {10, 10}, {{50, 40}});
      QTest::mouseClick(Button(c, kCancel), Qt::LeftButton);
    });
    EXPECT_TRUE(d.HasFace(kFaceSmall));
    EXPECT_EQ(Pixels(d.Face(kFaceSmall)), first);
    CutWith(d, kFaceSmall, [](CBMPCutDlg& c) {
      // The centred 150 × 150 from (25, 0), as far right as it goes.
      Drag(&c, {35, 10}, {{75, 40}});
      EXPECT_EQ(c.Model().Selection(), (CDIBRect{50, 0, 200, 150}));
      Decide(c);
    });
    EXPECT_EQ(Pixels(d.Face(kFaceSmall)), Averaged(gradient, {50, 0, 150, 150}, 60, 60));
    // 確定 needs all three.
    EXPECT_FALSE(Button(d, kOk)->isEnabled());
    QTest::mouseClick(Button(d, kCancel), Qt::LeftButton);
  });
  EXPECT_EQ(r, QDialog::Rejected);
}

TEST_F(ReadDlg, KeyboardEnterEscAndTabOrder) {
  CBMPReadDlg dlg(services);
  const int r = RunModal<CBMPReadDlg>(dlg, [&](CBMPReadDlg& d) {
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // Tab walks the 読込 buttons from large to small, then 中止 while 確定 is
    // not yet possible.
    EXPECT_EQ(d.focusWidget(), Button(d, kRead[kFaceLarge]));
    const int order[] = {kRead[kFaceMedium], kRead[kFaceSmall], kCancel, kRead[kFaceLarge]};
    for (int id : order) {
      QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(d.focusWidget(), Button(d, id)) << id;
    }
    // Enter presses the 読込 button that has the focus.
    QTest::keyClick(d.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(asked.size(), 1);
    // Enter elsewhere is 確定, which cannot end the dialog yet.
    d.setFocus();
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(asked.size(), 1);
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_EQ(r, QDialog::Rejected);
}

// Encoded bytes of a picture, as a browser's "copy image" offers them.
QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes;
}

QImage Plain(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

TEST_F(ReadDlg, CtrlVCutsTheClipboardsPictureForTheFocusedOrTheFirstMissingSize) {
  CBMPReadDlg dlg(services);
  RunModal<CBMPReadDlg>(dlg, [&](CBMPReadDlg& d) {
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto paste = [&d] { QTest::keyClick(d.focusWidget(), Qt::Key_V, Qt::ControlModifier); };

    // Nothing on the clipboard, or no picture: nothing opens.
    {
      kaocg_test::ModalCloser<CBMPCutDlg> noCut;
      clipboard->clear();
      paste();
      clipboard->setText(QStringLiteral("顔"));
      paste();
      EXPECT_EQ(noCut.count, 0);
    }
    EXPECT_TRUE(messages.isEmpty());

    // A picture with the medium size's 読込 focused: the medium face.
    clipboard->setImage(Plain(300, 200, kTopRight));
    Button(d, kRead[kFaceMedium])->setFocus();
    WhenModal<CBMPCutDlg>([](CBMPCutDlg& c) {
      EXPECT_EQ(c.Model().TargetWidth(), 96);
      EXPECT_EQ(c.Model().Selection(), (CDIBRect{70, 0, 230, 200}));
      Decide(c);
    });
    paste();
    ASSERT_TRUE(d.HasFace(kFaceMedium));
    EXPECT_EQ(Rgb(d.Face(kFaceMedium), 40, 50), kTopRight & 0xFFFFFF);

    // PNG bytes with 中止 focused: the first size without a face, large.
    QImage gradientImage(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x) gradientImage.setPixel(x, y, qRgb(0x80, y, x));
    auto* png = new QMimeData;
    png->setData(QStringLiteral("image/png"), Encoded(gradientImage, "PNG"));
    clipboard->setMimeData(png);
    Button(d, kCancel)->setFocus();
    EXPECT_EQ(d.PasteSize(), kFaceLarge);
    WhenModal<CBMPCutDlg>([](CBMPCutDlg& c) {
      EXPECT_EQ(c.Model().TargetWidth(), 240);
      EXPECT_EQ(c.Model().Selection(), (CDIBRect{0, 0, 240, 240}));  // smaller than the face
      Decide(c);
    });
    paste();
    ASSERT_TRUE(d.HasFace(kFaceLarge));
    EXPECT_EQ(Rgb(d.Face(kFaceLarge), 0, 0), Rgb(gradient, 0, 0));
    EXPECT_EQ(Rgb(d.Face(kFaceLarge), 199, 149), Rgb(gradient, 199, 149));
    EXPECT_EQ(Rgb(d.Face(kFaceLarge), 200, 10), 0u);  // past the picture
    EXPECT_EQ(d.PasteSize(), kFaceSmall);

    // Bytes the readers refuse, with no picture beside them: the reader's
    // message, named as a pasted picture.
    auto* bad = new QMimeData;
    bad->setData(QStringLiteral("image/jpeg"), QByteArray("no picture at all"));
    clipboard->setMimeData(bad);
    {
      kaocg_test::ModalCloser<CBMPCutDlg> noCut;
      EXPECT_FALSE(d.Paste());
      EXPECT_EQ(noCut.count, 0);
    }
    EXPECT_EQ(messages, QStringList{QStringLiteral("貼り付けた画像\nこの形式の画像ファイルには対応していません。")});
    EXPECT_FALSE(d.HasFace(kFaceSmall));
    clipboard->clear();
    d.close();
  });
}

TEST_F(ReadDlg, APictureDroppedFromABrowserIsReadAndItsAddressNeverFetched) {
  CBMPReadDlg dlg(services);
  dlg.Create();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  const QPoint small = dlg.GetDlgItem(kFace[kFaceSmall])->geometry().center();
  // The address and the bytes, as a browser drags a picture.
  auto data = std::make_unique<QMimeData>();
  data->setUrls({QUrl(QStringLiteral("https://example.org/face.png"))});
  data->setData(QStringLiteral("image/png"), Encoded(Plain(80, 60, kBottomLeft), "PNG"));
  WhenModal<CBMPCutDlg>([](CBMPCutDlg& c) {
    EXPECT_EQ(c.Model().Selection(), (CDIBRect{10, 0, 70, 60}));
    Decide(c);
  });
  EXPECT_TRUE(kaocg_test::SendDrop(&dlg, small, data.get()));
  ASSERT_TRUE(kaocg_test::WaitFor([&] { return dlg.HasFace(kFaceSmall); }));
  EXPECT_EQ(Rgb(dlg.Face(kFaceSmall), 30, 30), kBottomLeft & 0xFFFFFF);
  // A decoded picture alone is taken as well.
  auto image = std::make_unique<QMimeData>();
  image->setImageData(Plain(60, 60, kTopLeft));
  WhenModal<CBMPCutDlg>(Decide);
  EXPECT_TRUE(kaocg_test::SendDrop(&dlg, small, image.get()));
  ASSERT_TRUE(kaocg_test::WaitFor([&] { return Rgb(dlg.Face(kFaceSmall), 0, 0) == (kTopLeft & 0xFFFFFF); }));
  EXPECT_TRUE(messages.isEmpty());
  dlg.close();
}

// The open dialog offers every format the readers take: all of them in the
// first filter, each alone after it, and every file last.
TEST(PictureFileDialog, FiltersListEveryFormatRead) {
  const QStringList filters = kaocg_ui::PictureFileFilters();
  ASSERT_GE(filters.size(), 3);
  EXPECT_TRUE(filters.front().startsWith(QStringLiteral("Image Files (")));
  EXPECT_EQ(filters.back(), QStringLiteral("All Files (*)"));
  QStringList wanted = {QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                        QStringLiteral("*.png"), QStringLiteral("*.gif"), QStringLiteral("*.webp")};
  if (PictureFormatReadable(PictureFormat::kHeic)) wanted << QStringLiteral("*.heic") << QStringLiteral("*.avif");
  for (const QString& pattern : wanted) {
    EXPECT_TRUE(filters.front().contains(pattern)) << pattern.toStdString();
    int alone = 0;
    for (const QString& f : filters.mid(1, filters.size() - 2)) alone += f.contains(pattern) ? 1 : 0;
    EXPECT_EQ(alone, 1) << pattern.toStdString();
  }
  EXPECT_FALSE(filters.join(QLatin1Char(' ')).contains(QStringLiteral("tif"))) << "TIFF is not read";
}

}  // namespace
