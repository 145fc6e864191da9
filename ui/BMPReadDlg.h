// CBMPReadDlg (画像取込): the dialog of the import command. For each face
// size the user picks a picture file (its 読込 button, or by dropping the
// file or a browser's picture on that size's part of the dialog), or pastes
// a picture (Ctrl+V); it is read into the work picture and the face is cut
// from it in the range selection dialog. 確定 becomes possible once all
// three faces exist and hands them to the caller.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <array>
#include <functional>
#include <string>

#include "import/DIB.h"
#include "import/PictureReader.h"
#include "ui/GameDlg.h"
#include "ui/ViewServices.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;

// A picture handed over without a file (the clipboard, a browser's drop):
// the encoded bytes of one picture type, or else a decoded picture.
struct HandedPicture {
  QByteArray bytes;
  QImage image;
  bool IsEmpty() const { return bytes.isEmpty() && image.isNull(); }
};
// What of a picture mime data carries: the bytes of the first picture type
// in the order PNG, JPEG, WebP, GIF, BMP, any other; without any, its
// decoded picture.
HandedPicture HandedPictureOf(const QMimeData* data);

class CBMPReadDlg : public CGameDlg {
  Q_OBJECT

 public:
  // Takes the message boxes (the readers' messages) and the picture file
  // dialog of services (the toolkit's when none is given). lastFolder:
  // where the first file dialog opens; the caller keeps LastFolder() for
  // the next import.
  explicit CBMPReadDlg(const kaocg_ui::ViewServices& services, QString lastFolder = {}, QWidget* parent = nullptr);
  ~CBMPReadDlg() override;

  // The cut face of a size (kaocg_func::kFaceSmall, kFaceMedium,
  // kFaceLarge): once HasFace, a 24-bit bottom-up picture of exactly that
  // face's size (60 × 60, 96 × 120, 240 × 240). After 確定 all three exist.
  const CDIB& Face(int size) const;
  bool HasFace(int size) const;

  // The folder of the last file picked or dropped.
  const QString& LastFolder() const { return m_lastFolder; }

  // The 読込 button of a size: asks for a file, reads it and lets the user
  // cut the face. True when the size got a new face; otherwise it keeps the
  // one it had.
  bool LoadPictureFor(int size);
  // The same with the file already chosen.
  bool LoadPictureFile(int size, const QString& path);

  // The same with a picture handed over; true when the size got a face.
  bool LoadPictureData(int size, const HandedPicture& picture);
  // Ctrl+V: the clipboard's picture for the size whose 読込 button has the
  // focus, else for the first size without a face (large, medium, small),
  // else the large. Nothing on the clipboard: a beep, false.
  bool Paste();
  // The size Paste works on now.
  int PasteSize() const;

  // The size whose part of the dialog (caption, face and 読込 button) holds
  // a client point, or -1.
  int SizeAt(const QPoint& p) const;

 protected:
  const GameDlgLayoutEntry* GetLayoutTable() const override;
  // The table holds the final positions.
  void AdjustLayoutRect(QRect&) const override {}
  void ApplyLayout() override;
  bool OnInitDialog() override;
  void OnOK() override;

  void keyPressEvent(QKeyEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // Reads the file into the work picture and runs the range selection on
  // it; true when the face of that size was cut.
  bool ReadAndCut(int size, const QString& path);
  // The same for any read into the work picture; name names the picture in
  // the messages.
  bool ReadAndCut(int size, const std::string& name,
                  const std::function<PictureReadResult(CDIB& work, std::string& message)>& read);
  void ShowFace(int size);
  void UpdateOkButton();
  void ShowMessage(const QString& text);

  kaocg_ui::IMessageBoxes* m_messages;
  kaocg_ui::IPictureFileDialog* m_files;
  QString m_lastFolder;
  // By face size (0 small, 1 medium, 2 large).
  std::array<bool, 3> m_loaded{};
  std::array<CDIB, 3> m_faces;
  std::array<QPixmap, 3> m_previews;
  // The picture as read from the last file.
  CDIB m_work;
  // A file step is running or a dropped file waits for its turn.
  bool m_busy = false;
};
