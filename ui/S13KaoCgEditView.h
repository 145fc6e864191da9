// CS13KaoCgEditView: the editor's single view, every officer of the roster
// as a 60 x 60 thumbnail with the name underneath, in roster order. A left
// click shows the officer in the preview bar; the menu commands of the face
// data land here too, and the view owns the search dialog that walks it.
// The view reaches the document, the faces and the thumbnails through the
// ViewServices it is made with, and asks for the preview and for the
// frame's title and menu through its signals.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVector>

#include <utility>
#include <vector>

#include "facedata/Bushou.h"
#include "ui/RetrieveDlg.h"
#include "ui/ViewServices.h"

class CBMPReadDlg;

// The list's items: text and thumbnail index are what was put in the item
// (a fill or a rewrite), the colour is taken from the officer when drawn. A
// face not decoded yet shows as a grey picture; the whole name is the
// item's tool tip.
class COfficerListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  struct Item {
    QString text;
    int image = -1;
    bushou* officer = nullptr;
  };

  // thumbnails: the pictures the items' thumbnail indexes name, borrowed.
  explicit COfficerListModel(const kaocg_ui::CThumbnailList* thumbnails, QObject* parent = nullptr)
      : QAbstractListModel(parent), m_thumbnails(thumbnails) {}

  void SetRoster(const bushou_manager* roster) { m_roster = roster; }
  void InsertItem(const Item& item);
  // Every item at once, in place of those there were: the list lays out
  // once, not once per item.
  void SetItems(QVector<Item> items);
  // Rewrites one item's text and picture.
  void SetItem(int row, const QString& text, int image);
  const Item* GetItem(int row) const;
  int GetItemCount() const { return static_cast<int>(m_items.size()); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Red for an officer whose face is not its shipped one, black otherwise.
  static QColor TextColour(const bushou_manager* roster, int row);

 private:
  const kaocg_ui::CThumbnailList* m_thumbnails;
  const bushou_manager* m_roster = nullptr;
  QVector<Item> m_items;
  QPixmap m_pending;
};

// Draws every item in one cell of the grid, so the list never measures a
// name: the thumbnail on top, the name under it on one line, cut with an
// ellipsis at the cell's width. The selected item shows its whole name,
// wrapped within its own cell (in smaller type when two lines are not
// enough), so the next row never covers it.
class COfficerItemDelegate : public QStyledItemDelegate {
 public:
  COfficerItemDelegate(QSize cell, QObject* parent) : QStyledItemDelegate(parent), m_cell(cell) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The name as an unselected item shows it in a cell of that width.
  static QString ShownName(const QFontMetrics& metrics, const QString& name, int width);
  // The font the selected item's whole name is drawn in: the item's own, or
  // smaller until the wrapped name fits into the text part of the cell.
  static QFont WholeNameFont(const QFont& font, const QString& name, QSize textArea);
  static QRect TextArea(const QRect& cell);

 private:
  QSize m_cell;
};

class CS13KaoCgEditView : public QListView, public kaocg_ui::IOfficerSearchTarget {
  Q_OBJECT

 public:
  explicit CS13KaoCgEditView(const kaocg_ui::ViewServices& services, QWidget* parent = nullptr);
  ~CS13KaoCgEditView() override;

  const kaocg_ui::ViewServices& Services() const { return m_services; }

  // The document's list font for the view and its children, then the
  // hidden search dialog (in its own font), then a redraw.
  void OnInitialUpdate();

  // Rebuilds every item from the roster, selects and previews item 0 and
  // asks for the title and menu to follow.
  void FillOfficerList();

  // Asks for the officer to be shown in the preview bar (the search dialog
  // and the commands use it as well).
  void ShowInPreview(bushou* officer);

  COfficerListModel* Items() const { return m_model; }
  // The officer of the first selected item, or null.
  bushou* SelectedOfficer() const;
  int SelectedRow() const;
  void SelectRow(int row);

  // The menu commands of the face data (the frame forwards them).
  void OnCommand(int id);

  // The search dialog, made by the initial update; null before it.
  CRetrieveDlg* RetrieveDlg() const { return m_retrieveDlg; }

  // Whether the list was painted with its visible rows' faces since the
  // last fill (visibleFacesPainted has been sent).
  bool PaintedWithFaces() const { return m_paintedWithFaces; }

  // Thumbnail indexes of the rows visible now whose faces are not decoded.
  std::vector<int> UndecodedVisibleThumbnails();

  // IOfficerSearchTarget: the search walks the list's items.
  bool HasDocument() const override;
  int ItemCount() const override;
  int SelectedPosition() const override;
  std::u16string_view NameAt(int position) const override;
  void ShowFoundItem(int position) override;

  // 画像取込: a picture cut into the three faces and registered in the user
  // slot the user picks; every officer using that slot shows it at once.
  void OnImportPicture();

  // The document changed these officers' faces (roster positions) outside
  // the view's own commands: a step walked back or forth, or taken
  // elsewhere. Their items follow; a single officer is selected and shown
  // in the preview bar, otherwise the bar follows when it shows one of
  // them; then the title and menu.
  void OnFacesChanged(const QList<int>& officers);

  // The names' marks and the preview in the language now in force.
  void OnLanguageChanged();

 signals:
  // Show this officer in the preview bar.
  void previewRequested(bushou* officer);
  // The roster may have changed: the frame's title and menu should follow.
  void titleAndMenuRefreshRequested();
  // The list has been painted for the first time since a fill with the
  // faces of every visible row.
  void visibleFacesPainted();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  // The visible rows' faces are decoded ahead of the rest and waited for a
  // little; the rest is decoded once the list has been painted.
  void paintEvent(QPaintEvent* e) override;

 private:
  bushou_manager* Roster() const;
  // The item's thumbnail index for the officer's face now.
  int ThumbnailOf(const bushou& officer) const;
  // The row of the officer at that roster position, -1 when not listed.
  int RowOfOfficer(int position) const;
  int RosterPositionOf(int row) const;
  // Asks the document for one step; the view shows its result itself.
  void ApplyOwnStep(const std::vector<std::pair<int, int>>& officerAndFace, int stepTextId, const QString& name = {});

  // The command handlers, one per menu command.
  struct CommandEntry {
    int id;
    void (CS13KaoCgEditView::*handler)();
  };
  static const CommandEntry kCommands[];
  void OnChangeFace();
  void OnFileSave();
  void OnResetAll();
  void OnFindOfficer();

  // Writes the import dialog's faces into user slot k, then shows what the
  // slot holds on disk; false when a write failed.
  bool RegisterImportedFaces(const CBMPReadDlg& faces, int k);

  kaocg_ui::ViewServices m_services;
  COfficerListModel* m_model;
  bool m_painting = false;
  bool m_paintedWithFaces = false;
  // The last paint left placeholders in visible rows.
  bool m_facesMissing = false;
  QPointer<CRetrieveDlg> m_retrieveDlg;
  // The officer last asked into the preview bar; only compared, never
  // followed, unless it is still the roster's.
  const bushou* m_previewed = nullptr;
  // A step of the view's own command is being taken.
  bool m_takingStep = false;
  // Where the next import's file dialog opens: the folder of the last
  // picture picked.
  QString m_importFolder;
};
