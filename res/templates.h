// The editor's menu, command ids and dialog templates: the layouts and texts
// that a Windows build keeps in its resource script, as data the window side
// builds its widgets from. Positions and sizes are in dialog units of the
// template's font.
#pragma once

#include <span>

#include "res/Language.h"

namespace res {

// Command ids of menu 300 and of the class library commands it uses.
enum CommandId : int {
  ID_IMPORT_PICTURE = 32782,
  ID_CHANGE_FACE = 32783,
  ID_RESET_ALL = 32784,
  ID_FIND_OFFICER = 32787,
  // 編集: walk the steps of the face assignments back and forth.
  ID_UNDO_STEP = 32800,
  ID_REDO_STEP = 32801,
  ID_PACK_EXPORT = 32820,
  ID_PACK_IMPORT = 32821,
  // 言語 / Language: the language of every text, at once.
  ID_LANGUAGE_JAPANESE = 32830,
  ID_LANGUAGE_ENGLISH = 32831,
  ID_FILE_SAVE = 57603,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
};

// Template and resource ids.
enum ResourceId : int {
  IDD_ABOUTBOX = 200,
  IDD_BMP_CUT = 202,
  IDD_BMP_READ = 203,
  IDD_RETRIEVE = 204,
  IDD_PROGRESS = 205,
  IDD_KAO_SELECT = 206,
  IDD_MESSAGE = 207,
  IDD_PREVIEW_BAR = 208,
  IDR_MAINFRAME = 300,
};

// Control ids used by the templates below.
enum ControlId : int {
  IDC_STATIC = -1,
  IDOK = 1,
  IDCANCEL = 2,
  IDC_PROGRESS_TEXT = 1000,
  IDC_PROGRESS_BAR = 1001,
  IDC_FIND_NEXT = 1002,
  IDC_FIND_TEXT = 1003,
  IDC_FIND_UP = 1004,
  IDC_FIND_DOWN = 1005,
  IDC_FIND_CANCEL = 1006,
  IDC_BAR_NAME = 1007,
  IDC_BAR_LARGE_CAPTION = 1008,
  IDC_BAR_MEDIUM_CAPTION = 1009,
  IDC_BAR_LARGE = 1010,
  IDC_BAR_MEDIUM = 1011,
  IDC_BAR_SMALL = 1012,
  IDC_READ_LARGE = 1013,
  IDC_READ_MEDIUM = 1014,
  IDC_READ_SMALL = 1015,
  IDC_READ_SMALL_CAPTION = 1016,
  IDC_READ_MEDIUM_CAPTION = 1017,
  IDC_READ_LARGE_CAPTION = 1018,
  IDC_READ_LARGE_BLANK = 1019,
  IDC_READ_MEDIUM_BLANK = 1020,
  IDC_READ_SMALL_BLANK = 1021,
  IDC_READ_LARGE_FACE = 1022,
  IDC_READ_MEDIUM_FACE = 1023,
  IDC_READ_SMALL_FACE = 1024,
  IDC_BAR_SMALL_CAPTION = 1025,
  IDC_CUT_VSCROLL = 1026,
  IDC_CUT_HSCROLL = 1027,
  IDC_FACE_LIST = 1029,
  IDC_FACE_CATEGORY_LABEL = 1030,
  IDC_FACE_CATEGORY = 1031,
  IDC_READ_GROUP = 1033,
  IDC_MSG_BTN1 = 1036,
  IDC_MSG_BTN2 = 1037,
  IDC_MSG_BTN3 = 1038,
  IDC_MSG_BTN4 = 1039,
  IDC_MSG_BTN5 = 1040,
  IDC_MSG_DONT_SHOW = 1041,
  IDC_MSG_TEXT = 1042,
};

enum class ControlKind {
  Text,           // STATIC, left aligned
  CenteredText,   // STATIC, centred both ways
  Icon,           // STATIC with an icon
  Bitmap,         // STATIC that takes the size of its bitmap
  PushButton,
  DefPushButton,
  CheckBox,       // automatic check box
  ProgressBar,
  Edit,           // one line, bordered, scrolling horizontally
  RadioButton,    // automatic; the radio buttons of a template form one group
  ComboBox,       // drop-down with an edit field; the height includes the list
  IconList,       // list control in icon view, single selection
  GroupBox,
  BlackRect,      // STATIC filled black
  VScrollBar,     // SCROLLBAR, vertical, disabled until given a range
  HScrollBar,     // SCROLLBAR, horizontal, the same
};

struct DlgRect {
  int x, y, cx, cy;
};

struct DlgControl {
  int id;
  ControlKind kind;
  const char* text;  // UTF-8
  DlgRect rect;
};

struct DlgTemplate {
  int id;
  const char* caption;  // empty: no caption bar
  const char* font;
  int pointSize;
  int cx, cy;
  std::span<const DlgControl> controls;
};

// The template of that id in the current language, or null. The Japanese
// templates are the editor's own layouts; the English ones hold the same
// controls, grown where an English text needs more room.
const DlgTemplate* FindDialogTemplate(int id);
const DlgTemplate* FindDialogTemplate(int id, Language language);
// Every template of a language, by id.
std::span<const DlgTemplate> DialogTemplates(Language language);

// The control of that id inside a template, or null (IDC_STATIC matches the
// first unnamed control).
const DlgControl* FindControl(const DlgTemplate& t, int id);

// A command of a drop-down menu.
struct MenuCommand {
  const char* text;
  int command;
};

// An entry of the menu bar: a command of its own, or (command 0) a
// drop-down holding dropDown.
struct MenuItem {
  const char* text;  // with its mnemonic marked by '&'
  int command;
  std::span<const MenuCommand> dropDown = {};
};

// Menu 300 in the current language: the bar in display order, the 編集
// drop-down first, then the commands of the bar itself, and last the
// 言語 / Language drop-down.
std::span<const MenuItem> MainMenu();
std::span<const MenuItem> MainMenu(Language language);

}  // namespace res
