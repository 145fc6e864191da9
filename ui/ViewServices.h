// What the editor's views and dialogs are given when they are made: small
// interfaces over the document, the stored faces, the thumbnails, the
// message boxes, the game-running check, the progress window and the
// picture file dialog. The
// application fills one ViewServices and hands it to every window it makes;
// a test fills it with fakes. No window looks anything up by itself.
#pragma once

#include <QString>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

class QFont;
class QWidget;
class bushou_manager;

namespace kaocg_func {
class IFaceStore;
}

namespace kaocg_ui {

class CThumbnailList;

// What the windows ask of the document.
class IViewDocument {
 public:
  virtual ~IViewDocument() = default;
  // The roster of the installed edition (its GetEdition() is the
  // installation's), or null before the load.
  virtual bushou_manager* Roster() const = 0;
  // The two fonts the windows borrow: the list font of the lists and the
  // progress window, the bold name font of the preview bar.
  virtual const QFont& ListFont() const = 0;
  virtual const QFont& NameFont() const = 0;
  // Writes the assignments and tells the user how it went.
  virtual bool SaveDocument() = 0;
  // Gives each officer (roster position) its face as one step that the
  // user can take back, named stepText; an officer named twice gets the
  // last face. Officers with a fixed face keep it, and a change that
  // changes nothing is no step.
  virtual void ApplyFaceAssignments(const std::vector<std::pair<int, int>>& officerAndFace,
                                    const QString& stepText) = 0;
  // The combo position last chosen in the face selection dialog.
  virtual int LastCategoryPosition() const = 0;
  virtual void SetLastCategoryPosition(int position) = 0;
  // The guide values of the settings store, "GUIDE_MSG_0" (guide 0) and
  // "GUIDE_MSG_1" (guide 1): 0 (also when missing or unreadable) means the
  // guide is shown. A failed write is ignored.
  virtual std::uint32_t ReadGuideSetting(int guide) = 0;
  virtual void WriteGuideSetting(int guide, std::uint32_t value) = 0;
};

// The user's message boxes.
class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // A plain message box with the application's title and one OK button:
  // the start-up, load and picture-read failures.
  virtual void ShowPlain(const QString& text) = 0;
  // The confirmation dialog (CMessageDlg) with button set 0 to 3; with
  // dontShowAgain it also shows the do-not-show-again box and stores its
  // final state (0 or 1) there. Returns the button set's result code.
  virtual int Ask(int buttonSet, const QString& text, int* dontShowAgain = nullptr) = 0;
};

// The guard of the commands that write while the game might run.
class IGameCheck {
 public:
  virtual ~IGameCheck() = default;
  // True when the game is not running; otherwise message 421 has been
  // shown and the command stops.
  virtual bool CheckGameNotRunning() = 0;
};

// The progress window of long work (the load, the reset of all faces).
class IProgress {
 public:
  virtual ~IProgress() = default;
  // Opens the progress window over the main window; one already open stays
  // as it is.
  virtual void Open(const QString& text, int range) = 0;
  // The same for work that is often over at once: the window shows only
  // when the work still runs showAfterMs after the open.
  virtual void OpenUnlessQuick(const QString& text, int range, int showAfterMs) {
    (void)showAfterMs;
    Open(text, range);
  }
  // One step; nothing without an open window.
  virtual void Step() = 0;
  // count steps at once, shown once.
  virtual void StepBy(int count) {
    for (int i = 0; i < count; ++i) Step();
  }
  virtual void Close() = 0;
};

// The open dialog of the picture import.
class IPictureFileDialog {
 public:
  virtual ~IPictureFileDialog() = default;
  // The picture file of one face, asked over parent, opening in folder
  // (empty: where the toolkit likes); an empty string when the user
  // cancelled.
  virtual QString AskPictureFile(QWidget* parent, const QString& folder) = 0;
};

// The list that the officer search walks: the officer list view.
class IOfficerSearchTarget {
 public:
  virtual ~IOfficerSearchTarget() = default;
  // False while there is no document to search; the search then does
  // nothing.
  virtual bool HasDocument() const = 0;
  virtual int ItemCount() const = 0;
  // The first selected position, -1 when none.
  virtual int SelectedPosition() const = 0;
  // The name of the item's officer (without the changed mark); empty when
  // the item holds no valid officer. Must stay valid until the next call.
  virtual std::u16string_view NameAt(int position) const = 0;
  // Selects and focuses the item, scrolls it fully into view and shows its
  // officer in the preview bar.
  virtual void ShowFoundItem(int position) = 0;
};

// Everything a window may use; each window takes the members it needs and
// does without a missing one.
struct ViewServices {
  IViewDocument* document = nullptr;
  kaocg_func::IFaceStore* faces = nullptr;
  CThumbnailList* thumbnails = nullptr;
  IMessageBoxes* messages = nullptr;
  IGameCheck* game = nullptr;
  IProgress* progress = nullptr;
  // Null: the toolkit's open dialog.
  IPictureFileDialog* pictureFiles = nullptr;
};

}  // namespace kaocg_ui
