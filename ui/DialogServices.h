// What the face selection and search dialogs need from the rest of the
// editor, as small interfaces handed to them when they are made: the
// thumbnails, the user slots' pictures, the guide settings, the message
// dialog and the list that the search walks. The application implements
// them over its own objects; the tests substitute fakes.
#pragma once

#include <QPixmap>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class QWidget;

namespace kaocg_ui {

class CThumbnailList;

// The 60 x 60 face pictures by thumbnail index; the dialogs only borrow
// them.
class IThumbnailSource {
 public:
  virtual ~IThumbnailSource() = default;
  // A null pixmap for an index without a picture, negative ones included.
  virtual QPixmap Thumbnail(int index) const = 0;
};

// Whether a user slot (0 ... 999) holds a registered picture.
class IUserFaceSlots {
 public:
  virtual ~IUserFaceSlots() = default;
  virtual bool HasFaceImage(int slot) = 0;
};

// The two guide messages of registering a picture whose showing the user
// can turn off. The numbers are those of the settings values' names
// ("GUIDE_MSG_0", "GUIDE_MSG_1").
enum class GuideMessage : int {
  kChooseSlot = 0,  // message 407, before the slot is chosen
  kRegistered = 1,  // message 414, after it is confirmed
};

// The do-not-show-again values of the settings store.
class IGuideSettings {
 public:
  virtual ~IGuideSettings() = default;
  // The stored value; 0 when it was never written or cannot be read.
  virtual std::uint32_t ReadGuideSetting(GuideMessage guide) = 0;
  // False when it could not be stored (the message then keeps showing).
  virtual bool WriteGuideSetting(GuideMessage guide, std::uint32_t value) = 0;
};

// What the confirmation dialog reports when it ends.
struct PromptAnswer {
  int result = 0;         // the button set's result code
  int dontShowAgain = 0;  // the box's state, 0 or 1 (0 when it was not shown)
};

// The confirmation dialog: a notice or question with one of the four button
// sets, optionally with the do-not-show-again box; modal.
class IMessagePrompt {
 public:
  virtual ~IMessagePrompt() = default;
  // owner: the window it belongs to, or null for the main window.
  virtual PromptAnswer ShowMessage(QWidget* owner, int buttonSet, const QString& text, bool showBox) = 0;
};

// The list that the search dialog walks: the officer list view.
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

// The process-wide thumbnail list as an IThumbnailSource.
class CThumbnailListSource final : public IThumbnailSource {
 public:
  explicit CThumbnailListSource(const CThumbnailList& list) : m_list(list) {}
  QPixmap Thumbnail(int index) const override;

 private:
  const CThumbnailList& m_list;
};

// The editable archives of an installation's user folder.
class CArchiveUserFaceSlots final : public IUserFaceSlots {
 public:
  CArchiveUserFaceSlots(std::string userFolder, std::string dataFolder)
      : m_userFolder(std::move(userFolder)), m_dataFolder(std::move(dataFolder)) {}
  bool HasFaceImage(int slot) override;

 private:
  std::string m_userFolder;
  std::string m_dataFolder;
};

}  // namespace kaocg_ui
