// CCGDialogBar: the bar docked on the left of the main window that shows the
// last picked officer's name and three faces, each at its stored size.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <array>

#include "ui/DialogTemplate.h"
#include "ui/ViewServices.h"

class QLabel;
class bushou;

class CCGDialogBar : public QWidget {
  Q_OBJECT

 public:
  // Reads the faces from services.faces, reports a failed read through
  // services.messages and writes the name in the document's name font.
  explicit CCGDialogBar(const kaocg_ui::ViewServices& services = {}, QWidget* parent = nullptr);
  ~CCGDialogBar() override;

  // Shows one officer, or clears the bar for none.
  void ShowOfficerFaces(bushou* officer);

  // The display side of ShowOfficerFaces: the name line in the given font
  // and the large, medium and small pictures (a null pixmap shows none).
  void ShowFaces(const QString& name, const QFont& nameFont,
                 const std::array<QPixmap, 3>& largeMediumSmall);
  void Clear();
  // The captions in the current language.
  void Retranslate();

  QString NameText() const;
  QFont NameFont() const;
  // The picture held for size 0 small, 1 medium, 2 large.
  const QPixmap& Face(int size) const { return m_faces[size]; }
  QLabel* Control(int id) const;

  // Its width, and the height that shows the small face whole at its stored
  // size: what the frame's starting size makes room for.
  QSize sizeHint() const override;

 private:
  void SetPicture(int controlId, const QPixmap& p);

  kaocg_ui::ViewServices m_services;
  // Small, medium, large, owned by the bar.
  std::array<QPixmap, 3> m_faces;
  kaocg_ui::ControlMap m_controls;
};
