// CBMPCutDlg (範囲選択): shows an imported picture, a large one scaled to
// fit and zoomable up to 400 %, and lets the user place a selection of the
// face's aspect on it while a preview beside the buttons shows the face as
// it will be cut; 決定 cuts that part into the face picture at the face's
// size, 中止 leaves the face as it was. Where the selection lies, the zoom
// and how the mouse, the wheel, the keys and the bars move them are
// CBMPCutModel's rules; the window shows them and feeds them its input. The
// window can be made larger than its template; the picture area grows.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include "import/BMPCutModel.h"
#include "ui/GameDlg.h"

class CDIB;
class QLabel;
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
  bool HasPicture() const;

  const CBMPCutModel& Model() const { return m_model; }
  // The client rectangle that shows the picture.
  QRect PictureArea() const;
  QScrollBar* HorizontalBar() const;
  QScrollBar* VerticalBar() const;
  bool AutoScrollRunning() const { return m_autoScroll.isActive(); }
  // The face as the preview shows it, and whether it is the exact cut of
  // 決定 (while dragging it is cut by nearest pixel, exact once the
  // selection rests).
  const QImage& Preview() const { return m_preview; }
  bool PreviewExact() const { return m_previewExact; }
  // The zoom indicator beside the preview.
  QLabel* ZoomText() const { return m_zoomText; }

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
  // Every size is laid out again: the layout never resizes this dialog, so
  // the base's guard against its own resizes is not needed.
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void OnBarAction(bool vertical, int action);
  // Turns the wheel; overBar: the bar the pointer is on (vertical or
  // horizontal), or none for the picture area.
  void Wheel(QWheelEvent* e, const QScrollBar* overBar);
  void OnAutoScrollTick();
  // Shows the model's bars on the scroll bar controls.
  void SyncBars();
  // After the model's zoom changed: the display copy, the bars and the
  // indicator follow.
  void ZoomChanged();
  // The display copy for a zoom below 1:1, made once per zoom; at 1:1 and
  // above each paint converts the visible part only.
  void MakeDisplayCopy();
  // A changed selection: the preview follows by nearest pixel at once, and
  // exactly once the selection rests.
  void SelectionChanged();
  void MakePreview(bool exact);

  CBMPCutModel m_model;
  const CDIB& m_picture;
  CDIB& m_face;
  QImage m_shown;  // the whole picture at the zoom, below 1:1
  QImage m_preview;
  bool m_previewExact = false;
  QTimer m_exactPreview;
  QLabel* m_previewCaption = nullptr;
  QLabel* m_zoomText = nullptr;
  QTimer m_autoScroll;
  QPoint m_pointer;  // the last client position the mouse reported
};
