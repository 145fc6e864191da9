// CBMPCutDlg (範囲選択): shows an imported picture unscaled and lets the user
// place a selection of the face's aspect on it; 決定 cuts that part into the
// face picture at the face's size, 中止 leaves the face as it was. Where the
// selection lies and how the mouse, the wheel and the bars move it are
// CBMPCutModel's rules; the window shows them and feeds them its input.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include "import/BMPCutModel.h"
#include "ui/GameDlg.h"

class CDIB;
class QScrollBar;

class CBMPCutDlg : public CGameDlg {
  Q_OBJECT

 public:
  // Period of the timer that scrolls while the user drags past the area.
  static constexpr int kAutoScrollMs = 50;

  // target: (0, 0, face width, face height), the selection's first place.
  // picture is what the face is cut from and must outlive the dialog; face
  // is replaced on 決定 by a 24-bit bottom-up picture of the target size and
  // left alone otherwise.
  CBMPCutDlg(const CDIBRect& target, const CDIB& picture, CDIB& face, QWidget* parent = nullptr);
  ~CBMPCutDlg() override;

  // False when the picture could not be made ready for the screen (too big
  // for the memory left); such a dialog shows nothing worth running.
  bool HasPicture() const { return !m_shown.isNull(); }

  const CBMPCutModel& Model() const { return m_model; }
  // The client rectangle that shows the picture.
  QRect PictureArea() const;
  QScrollBar* HorizontalBar() const;
  QScrollBar* VerticalBar() const;
  bool AutoScrollRunning() const { return m_autoScroll.isActive(); }

 protected:
  // The dialog places its controls from its client rectangle.
  const GameDlgLayoutEntry* GetLayoutTable() const override { return nullptr; }
  void ApplyLayout() override;
  void OnOK() override;
  void OnCancel() override;

  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void OnBarAction(bool vertical, int action);
  // Turns the wheel; overBar: the bar the pointer is on (vertical or
  // horizontal), or none for the picture area.
  void Wheel(QWheelEvent* e, const QScrollBar* overBar);
  void OnAutoScrollTick();
  // Shows the model's bars on the scroll bar controls.
  void SyncBars();

  CBMPCutModel m_model;
  const CDIB& m_picture;
  CDIB& m_face;
  QImage m_shown;
  QTimer m_autoScroll;
  QPoint m_pointer;  // the last client position the mouse reported
};
