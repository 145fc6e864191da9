// CS13KaoCgEditDoc: the editor's single document. It owns the officer
// roster and the two fonts that the windows share, loads all face data at
// start-up (with the first-run copies of the editable archives), saves the
// assignments and decides whether the editor may close with unsaved changes.
// Every change of the assignments is a step on its undo stack, so that the
// windows only ask for a change and show what the roster holds.
// It works on the installation and the services it is made with; the
// frame asks it through IMainFrameDocument, the windows through
// kaocg_ui::IViewDocument, and it tells the list of a finished load by its
// signal.
#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QUndoStack>

#include <memory>
#include <utility>
#include <vector>

#include "app/MainFrame.h"
#include "facedata/Installation.h"
#include "ui/ViewServices.h"

class bushou_manager;

// What the document uses besides its installation.
struct DocumentServices {
  kaocg_ui::IMessageBoxes* messages = nullptr;
  kaocg_ui::IProgress* progress = nullptr;
  kaocg_func::IFaceStore* faces = nullptr;
  kaocg_ui::CThumbnailList* thumbnails = nullptr;
};

class CS13KaoCgEditDoc : public QObject, public IMainFrameDocument, public kaocg_ui::IViewDocument {
  Q_OBJECT

 public:
  CS13KaoCgEditDoc(kaocg::Installation installation, const DocumentServices& services);
  ~CS13KaoCgEditDoc() override;

  const kaocg::Installation& Installation() const { return m_installation; }
  bool FontsReleased() const { return m_fontsReleased; }

  // Gives the document a roster loaded elsewhere (the tests).
  void AdoptRoster(std::unique_ptr<bushou_manager> roster);

  // The start-up load under the progress window (43 steps); false ends the
  // program, after its message.
  bool LoadDocument();

  // IViewDocument
  bushou_manager* Roster() const override { return m_roster.get(); }
  const QFont& ListFont() const override { return m_listFont; }
  const QFont& NameFont() const override { return m_nameFont; }
  // A successful save is the stack's clean point.
  bool SaveDocument() override;
  void ApplyFaceAssignments(const std::vector<std::pair<int, int>>& officerAndFace,
                            const QString& stepText) override;
  int LastCategoryPosition() const override { return m_lastCategoryPosition; }
  void SetLastCategoryPosition(int position) override { m_lastCategoryPosition = position; }
  std::uint32_t ReadGuideSetting(int guide) override;
  void WriteGuideSetting(int guide, std::uint32_t value) override;

  // IMainFrameDocument
  bool HasRoster() const override { return m_roster != nullptr; }
  // Unsaved: an officer's face is not its saved one, or the steps stand
  // elsewhere than at the last save.
  bool IsModified() const override;
  bool DiffersFromDefault() const override;
  bool CanCloseFrame() override;
  void OnCloseDocument() override;
  QUndoStack* UndoStack() override { return &m_steps; }

 signals:
  // The load has made the roster and the thumbnails: the list fills now.
  void rosterLoaded();
  // A step was taken, undone or redone: these officers (roster positions)
  // have another face now. Sent once the stack stands at its new place, so
  // that IsModified answers for it.
  void facesChanged(const QList<int>& officers);

 private:
  // One step: every officer it changes with its face before and after.
  struct FaceChange {
    int officer;
    int before;
    int after;
  };
  class FaceStep;
  // Puts the faces of one side of a step into the roster.
  void PutFaces(const std::vector<FaceChange>& changes, bool after);
  void OnStepsMoved();

  kaocg::Installation m_installation;
  DocumentServices m_services;
  std::unique_ptr<bushou_manager> m_roster;
  QFont m_listFont;
  QFont m_nameFont;
  bool m_fontsReleased = false;
  int m_lastCategoryPosition = 0;
  QUndoStack m_steps;
  // The officers the stack's last move changed, told once it has moved.
  QList<int> m_changedOfficers;
};

// Shown when the roster cannot be made; it has no string id.
inline constexpr const char* kRosterCreateError = "Create error. [bushoumanager]";
