/*
 * Holds the editor's dialog layouts and main menu as constant tables, in a Japanese and an English
 * form each, and hands out the form of the asked-for or current language. Templates are found by
 * id through binary search, and controls within one by a linear scan. Compile-time checks keep the
 * Japanese templates sorted by id and make each English template and menu mirror its Japanese one
 * in ids, kinds and commands, so code that looks up a control or command works alike in either
 * language.
 */
#include "res/templates.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "res/Version.h"

namespace res {
namespace {

// KAOCG_VERSION is joined to the neighbouring literal at compile time, so it must expand to a
// string literal.
constexpr DlgControl kAboutControls[] = {
    {IDC_STATIC, ControlKind::Icon, "", {11, 17, 20, 20}},
    {IDC_STATIC, ControlKind::Text, "『セルヴァリン』 顔変更エディタ Version " KAOCG_VERSION, {40, 10, 138, 8}},
    {IDC_STATIC, ControlKind::Text, "顔CGの閲覧と差し替えのためのツールです。", {40, 25, 159, 8}},
    {IDOK, ControlKind::DefPushButton, "OK", {202, 7, 50, 16}},
};

// A row holds id, kind, text and four layout numbers. SameDialogs compares only the first two, so
// texts and numbers may differ between languages, but rows may not be reordered in one form alone.
constexpr DlgControl kBmpCutControls[] = {
    {IDC_CUT_VSCROLL, ControlKind::VScrollBar, "", {312, 0, 12, 312}},
    {IDC_CUT_HSCROLL, ControlKind::HScrollBar, "", {0, 312, 312, 12}},
    {IDOK, ControlKind::DefPushButton, "決定", {335, 6, 50, 14}},
    {IDCANCEL, ControlKind::PushButton, "中止", {335, 27, 50, 14}},
};

// Each face's black rectangle comes after its picture, so it covers the
// picture's place until the picture exists.
constexpr DlgControl kBmpReadControls[] = {
    {IDC_READ_GROUP, ControlKind::GroupBox, "", {7, 7, 382, 197}},
    {IDC_READ_LARGE_CAPTION, ControlKind::CenteredText, "大サイズ", {77, 20, 28, 8}},
    {IDC_READ_LARGE_FACE, ControlKind::Bitmap, "", {28, 39, 15, 13}},
    {IDC_READ_LARGE_BLANK, ControlKind::BlackRect, "", {28, 38, 144, 144}},
    {IDC_READ_LARGE, ControlKind::PushButton, "読込", {63, 189, 43, 14}},
    {IDC_READ_MEDIUM_CAPTION, ControlKind::CenteredText, "中サイズ", {215, 87, 28, 8}},
    {IDC_READ_MEDIUM_FACE, ControlKind::Bitmap, "", {199, 105, 15, 13}},
    {IDC_READ_MEDIUM_BLANK, ControlKind::BlackRect, "", {199, 105, 65, 76}},
    {IDC_READ_MEDIUM, ControlKind::PushButton, "読込", {209, 186, 43, 14}},
    {IDC_READ_SMALL_CAPTION, ControlKind::CenteredText, "小サイズ", {317, 119, 28, 8}},
    {IDC_READ_SMALL_FACE, ControlKind::Bitmap, "", {313, 136, 15, 13}},
    {IDC_READ_SMALL_BLANK, ControlKind::BlackRect, "", {313, 136, 37, 47}},
    {IDC_READ_SMALL, ControlKind::PushButton, "読込", {313, 186, 43, 14}},
    {IDOK, ControlKind::DefPushButton, "確定", {277, 208, 50, 14}},
    {IDCANCEL, ControlKind::PushButton, "中止", {339, 208, 50, 14}},
};

// Its buttons carry their own ids rather than IDOK and IDCANCEL, so code reaching them must ask
// for IDC_FIND_NEXT and IDC_FIND_CANCEL.
constexpr DlgControl kRetrieveControls[] = {
    {IDC_FIND_TEXT, ControlKind::Edit, "", {7, 7, 77, 12}},
    {IDC_FIND_UP, ControlKind::RadioButton, "上方向", {7, 29, 40, 10}},
    {IDC_FIND_DOWN, ControlKind::RadioButton, "下方向", {45, 29, 40, 10}},
    {IDC_FIND_NEXT, ControlKind::PushButton, "次を検索(&\r&F)", {94, 7, 50, 14}},
    {IDC_FIND_CANCEL, ControlKind::PushButton, "キャンセル", {94, 25, 50, 14}},
};

// The progress dialog holds no button, and its template caption is empty in both languages.
constexpr DlgControl kProgressControls[] = {
    {IDC_PROGRESS_TEXT, ControlKind::CenteredText, "しばらくお待ちください", {7, 7, 336, 26}},
    {IDC_PROGRESS_BAR, ControlKind::ProgressBar, "", {7, 37, 336, 14}},
};

// OK and Cancel use the standard IDOK and IDCANCEL ids, as in the cut and import dialogs.
constexpr DlgControl kKaoSelectControls[] = {
    {IDC_FACE_CATEGORY_LABEL, ControlKind::Text, "顔ＣＧ種類", {157, 11, 37, 8}},
    {IDC_FACE_CATEGORY, ControlKind::ComboBox, "", {204, 9, 93, 81}},
    {IDC_FACE_LIST, ControlKind::IconList, "", {7, 28, 422, 272}},
    {IDOK, ControlKind::DefPushButton, "確定", {316, 308, 50, 14}},
    {IDCANCEL, ControlKind::PushButton, "中止", {379, 308, 50, 14}},
};

// The texts BTN1 to BTN5 are identical in both forms; only the message text and the check box
// differ.
constexpr DlgControl kMessageControls[] = {
    {IDC_MSG_TEXT, ControlKind::Text, "スタティック", {7, 30, 370, 45}},
    {IDC_MSG_DONT_SHOW, ControlKind::CheckBox, "今後、このメッセージを表示しない。", {33, 110, 126, 10}},
    {IDC_MSG_BTN1, ControlKind::PushButton, "BTN1", {7, 134, 50, 14}},
    {IDC_MSG_BTN2, ControlKind::PushButton, "BTN2", {87, 134, 50, 14}},
    {IDC_MSG_BTN3, ControlKind::PushButton, "BTN3", {165, 134, 50, 14}},
    {IDC_MSG_BTN4, ControlKind::PushButton, "BTN4", {245, 134, 50, 14}},
    {IDC_MSG_BTN5, ControlKind::PushButton, "BTN5", {327, 134, 50, 14}},
};

// Its captions are plain Text here but CenteredText in the import dialog; kinds must match between
// languages, not between dialogs.
constexpr DlgControl kPreviewBarControls[] = {
    {IDC_BAR_NAME, ControlKind::Text, "", {1, 3, 139, 15}},
    {IDC_BAR_LARGE_CAPTION, ControlKind::Text, "大サイズ", {1, 21, 24, 8}},
    {IDC_BAR_LARGE, ControlKind::Bitmap, "", {1, 29, 13, 14}},
    {IDC_BAR_MEDIUM_CAPTION, ControlKind::Text, "中サイズ", {1, 201, 24, 8}},
    {IDC_BAR_MEDIUM, ControlKind::Bitmap, "", {1, 209, 13, 14}},
    {IDC_BAR_SMALL_CAPTION, ControlKind::Text, "小サイズ", {1, 295, 24, 8}},
    {IDC_BAR_SMALL, ControlKind::Bitmap, "", {1, 303, 13, 14}},
};

// The English forms: the same controls in the same order and places, grown
// where the English text is longer (kept centred where the text is).
constexpr DlgControl kAboutControlsEn[] = {
    {IDC_STATIC, ControlKind::Icon, "", {11, 17, 20, 20}},
    {IDC_STATIC, ControlKind::Text, "Velmora 13 Face Editor Version " KAOCG_VERSION, {40, 9, 138, 10}},
    {IDC_STATIC, ControlKind::Text, "A tool for viewing and replacing the faces.", {40, 24, 159, 10}},
    {IDOK, ControlKind::DefPushButton, "OK", {202, 7, 50, 16}},
};

// Only the two button texts change: 決定 and 中止 become OK and Cancel, in the same places.
constexpr DlgControl kBmpCutControlsEn[] = {
    {IDC_CUT_VSCROLL, ControlKind::VScrollBar, "", {312, 0, 12, 312}},
    {IDC_CUT_HSCROLL, ControlKind::HScrollBar, "", {0, 312, 312, 12}},
    {IDOK, ControlKind::DefPushButton, "OK", {335, 6, 50, 14}},
    {IDCANCEL, ControlKind::PushButton, "Cancel", {335, 27, 50, 14}},
};

// The button texts become Open... and Register, keeping the same layout numbers as the Japanese
// rows.
constexpr DlgControl kBmpReadControlsEn[] = {
    {IDC_READ_GROUP, ControlKind::GroupBox, "", {7, 7, 382, 197}},
    {IDC_READ_LARGE_CAPTION, ControlKind::CenteredText, "Large", {77, 20, 28, 8}},
    {IDC_READ_LARGE_FACE, ControlKind::Bitmap, "", {28, 39, 15, 13}},
    {IDC_READ_LARGE_BLANK, ControlKind::BlackRect, "", {28, 38, 144, 144}},
    {IDC_READ_LARGE, ControlKind::PushButton, "Open...", {63, 189, 43, 14}},
    {IDC_READ_MEDIUM_CAPTION, ControlKind::CenteredText, "Medium", {215, 87, 28, 8}},
    {IDC_READ_MEDIUM_FACE, ControlKind::Bitmap, "", {199, 105, 15, 13}},
    {IDC_READ_MEDIUM_BLANK, ControlKind::BlackRect, "", {199, 105, 65, 76}},
    {IDC_READ_MEDIUM, ControlKind::PushButton, "Open...", {209, 186, 43, 14}},
    {IDC_READ_SMALL_CAPTION, ControlKind::CenteredText, "Small", {317, 119, 28, 8}},
    {IDC_READ_SMALL_FACE, ControlKind::Bitmap, "", {313, 136, 15, 13}},
    {IDC_READ_SMALL_BLANK, ControlKind::BlackRect, "", {313, 136, 37, 47}},
    {IDC_READ_SMALL, ControlKind::PushButton, "Open...", {313, 186, 43, 14}},
    {IDOK, ControlKind::DefPushButton, "Register", {277, 208, 50, 14}},
    {IDCANCEL, ControlKind::PushButton, "Cancel", {339, 208, 50, 14}},
};

// In the English find button, the & marks F as the access key.
constexpr DlgControl kRetrieveControlsEn[] = {
    {IDC_FIND_TEXT, ControlKind::Edit, "", {7, 7, 77, 12}},
    {IDC_FIND_UP, ControlKind::RadioButton, "Up", {7, 29, 40, 10}},
    {IDC_FIND_DOWN, ControlKind::RadioButton, "Down", {45, 29, 40, 10}},
    {IDC_FIND_NEXT, ControlKind::PushButton, "&Find Next", {94, 7, 50, 14}},
    {IDC_FIND_CANCEL, ControlKind::PushButton, "Cancel", {94, 25, 50, 14}},
};

constexpr DlgControl kProgressControlsEn[] = {
    {IDC_PROGRESS_TEXT, ControlKind::CenteredText, "Please wait", {7, 7, 336, 26}},
    {IDC_PROGRESS_BAR, ControlKind::ProgressBar, "", {7, 37, 336, 14}},
};

constexpr DlgControl kKaoSelectControlsEn[] = {
    {IDC_FACE_CATEGORY_LABEL, ControlKind::Text, "Face type", {157, 11, 37, 8}},
    {IDC_FACE_CATEGORY, ControlKind::ComboBox, "", {204, 9, 93, 81}},
    {IDC_FACE_LIST, ControlKind::IconList, "", {7, 28, 422, 272}},
    {IDOK, ControlKind::DefPushButton, "OK", {316, 308, 50, 14}},
    {IDCANCEL, ControlKind::PushButton, "Cancel", {379, 308, 50, 14}},
};

constexpr DlgControl kMessageControlsEn[] = {
    {IDC_MSG_TEXT, ControlKind::Text, "Static", {7, 30, 370, 45}},
    {IDC_MSG_DONT_SHOW, ControlKind::CheckBox, "Do not show this message again.", {33, 110, 126, 10}},
    {IDC_MSG_BTN1, ControlKind::PushButton, "BTN1", {7, 134, 50, 14}},
    {IDC_MSG_BTN2, ControlKind::PushButton, "BTN2", {87, 134, 50, 14}},
    {IDC_MSG_BTN3, ControlKind::PushButton, "BTN3", {165, 134, 50, 14}},
    {IDC_MSG_BTN4, ControlKind::PushButton, "BTN4", {245, 134, 50, 14}},
    {IDC_MSG_BTN5, ControlKind::PushButton, "BTN5", {327, 134, 50, 14}},
};

// The name row has no text in either form, and the captions become Large, Medium and Small.
constexpr DlgControl kPreviewBarControlsEn[] = {
    {IDC_BAR_NAME, ControlKind::Text, "", {1, 3, 139, 15}},
    {IDC_BAR_LARGE_CAPTION, ControlKind::Text, "Large", {1, 21, 24, 8}},
    {IDC_BAR_LARGE, ControlKind::Bitmap, "", {1, 29, 13, 14}},
    {IDC_BAR_MEDIUM_CAPTION, ControlKind::Text, "Medium", {1, 201, 24, 8}},
    {IDC_BAR_MEDIUM, ControlKind::Bitmap, "", {1, 209, 13, 14}},
    {IDC_BAR_SMALL_CAPTION, ControlKind::Text, "Small", {1, 295, 24, 8}},
    {IDC_BAR_SMALL, ControlKind::Bitmap, "", {1, 303, 13, 14}},
};

// Sorted by id.
constexpr DlgTemplate kTemplates[] = {
    {IDD_ABOUTBOX, "バージョン情報『セルヴァリン』顔変更エディタ", "MS UI Gothic", 9, 259, 56, kAboutControls},
    {IDD_BMP_CUT, "範囲選択", "MS Shell Dlg", 8, 392, 273, kBmpCutControls},
    {IDD_BMP_READ, "画像取込", "MS Shell Dlg", 8, 396, 230, kBmpReadControls},
    {IDD_RETRIEVE, "文字列検索", "MS Shell Dlg", 8, 151, 46, kRetrieveControls},
    {IDD_PROGRESS, "", "MS Shell Dlg", 8, 350, 58, kProgressControls},
    {IDD_KAO_SELECT, "顔ＣＧ選択", "MS Shell Dlg", 8, 436, 329, kKaoSelectControls},
    {IDD_MESSAGE, "確認", "MS Shell Dlg", 8, 382, 154, kMessageControls},
    {IDD_PREVIEW_BAR, "", "MS UI Gothic", 9, 141, 481, kPreviewBarControls},
};

// Same ids in the same order as kTemplates, which SameDialogs checks index by index. Captions
// change, while fonts and the remaining numbers stay equal to the Japanese rows.
constexpr DlgTemplate kTemplatesEn[] = {
    {IDD_ABOUTBOX, "About Velmora 13 Face Editor", "MS UI Gothic", 9, 259, 56, kAboutControlsEn},
    {IDD_BMP_CUT, "Select Range", "MS Shell Dlg", 8, 392, 273, kBmpCutControlsEn},
    {IDD_BMP_READ, "Import Picture", "MS Shell Dlg", 8, 396, 230, kBmpReadControlsEn},
    {IDD_RETRIEVE, "Find Officer", "MS Shell Dlg", 8, 151, 46, kRetrieveControlsEn},
    {IDD_PROGRESS, "", "MS Shell Dlg", 8, 350, 58, kProgressControlsEn},
    {IDD_KAO_SELECT, "Select Face", "MS Shell Dlg", 8, 436, 329, kKaoSelectControlsEn},
    {IDD_MESSAGE, "Confirm", "MS Shell Dlg", 8, 382, 154, kMessageControlsEn},
    {IDD_PREVIEW_BAR, "", "MS UI Gothic", 9, 141, 481, kPreviewBarControlsEn},
};

// Its texts are the plain ones; while there is a step to walk, the item
// names it.
constexpr MenuCommand kEditMenu[] = {
    {"元に戻す", ID_UNDO_STEP},
    {"やり直し", ID_REDO_STEP},
};
// Its commands match kEditMenu in order, which SameMenus checks.
constexpr MenuCommand kEditMenuEn[] = {
    {"Undo", ID_UNDO_STEP},
    {"Redo", ID_REDO_STEP},
};

// Each language by its own name, so that a user who reads neither finds
// theirs; the same in both menus.
constexpr MenuCommand kLanguageMenu[] = {
    {"日本語", ID_LANGUAGE_JAPANESE},
    {"English", ID_LANGUAGE_ENGLISH},
};

// 編集 stands first, where the edit menu of a desktop program is looked for
// (there is no file menu before it). 言語 / Language stands last, named in
// both languages, where a user who cannot read the other entries still
// finds it.
constexpr MenuItem kMainMenu[] = {
    {"編集(&E)", 0, kEditMenu},
    {"画像取込(&R)", ID_IMPORT_PICTURE},
    {"画像変更(&C)", ID_CHANGE_FACE},
    {"上書き保存(&S)", ID_FILE_SAVE},
    {"全初期化(&I)", ID_RESET_ALL},
    {"武将検索(&F)", ID_FIND_OFFICER},
    {"バージョン情報(&A)", ID_APP_ABOUT},
    {"終了(&X)", ID_APP_EXIT},
    {"言語 / Language(&L)", 0, kLanguageMenu},
};
// SameMenus compares commands only, so access keys may differ: Rese&t All takes T where 全初期化(&I)
// takes I. Both menus share kLanguageMenu, so its entries are identical.
constexpr MenuItem kMainMenuEn[] = {
    {"&Edit", 0, kEditMenuEn},
    {"Impo&rt Picture", ID_IMPORT_PICTURE},
    {"&Change Face", ID_CHANGE_FACE},
    {"&Save", ID_FILE_SAVE},
    {"Rese&t All", ID_RESET_ALL},
    {"&Find Officer", ID_FIND_OFFICER},
    {"&About", ID_APP_ABOUT},
    {"E&xit", ID_APP_EXIT},
    {"&Language / 言語", 0, kLanguageMenu},
};
// Ids must rise strictly: a repeated id fails as well as one out of place, since lower_bound in
// FindDialogTemplate would then find only one of the pair.
template <std::size_t N>
constexpr bool SortedById(const DlgTemplate (&templates)[N]) {
  for (std::size_t i = 1; i < N; ++i)
    if (templates[i - 1].id >= templates[i].id) return false;
  return true;
}
// kTemplatesEn needs no check of its own: SameDialogs demands the same id at each index, so it
// inherits this order.
static_assert(SortedById(kTemplates), "FindDialogTemplate searches the templates by id");

// The English form of a template is the same dialog: the same controls in
// the same order, only texts and sizes differ.
template <std::size_t N>
constexpr bool SameDialogs(const DlgTemplate (&a)[N], const DlgTemplate (&b)[N]) {
  // Both arrays share N through the parameter types, so arrays of different lengths cannot reach
  // this loop.
  for (std::size_t i = 0; i < N; ++i) {
    // Example: adding a button to kMessageControls alone changes its size from 7, and the build
    // fails here.
    if (a[i].id != b[i].id || a[i].controls.size() != b[i].controls.size()) return false;
    // Ids and kinds are compared at each index, never texts or layout numbers.
    for (std::size_t c = 0; c < a[i].controls.size(); ++c)
      if (a[i].controls[c].id != b[i].controls[c].id || a[i].controls[c].kind != b[i].controls[c].kind) return false;
  }
  return true;
}
static_assert(std::size(kTemplates) == std::size(kTemplatesEn) && SameDialogs(kTemplates, kTemplatesEn),
              "every template has an English form with the same controls");

// Compares commands level by level and never texts, so translated labels and moved access keys
// pass.
constexpr bool SameMenus(std::span<const MenuItem> a, std::span<const MenuItem> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // A submenu item carries command 0 in both tables, so its equality rests on the dropdown
    // comparison below.
    if (a[i].command != b[i].command || a[i].dropDown.size() != b[i].dropDown.size()) return false;
    for (std::size_t c = 0; c < a[i].dropDown.size(); ++c)
      if (a[i].dropDown[c].command != b[i].dropDown[c].command) return false;
  }
  return true;
}
// The count is fixed, so adding or removing a top-level item requires changing this number with
// it.
static_assert(std::size(kMainMenu) == 9, "menu 300 holds 編集, seven commands and 言語 / Language");
// kMainMenuEn is not counted separately, because SameMenus requires its size to equal kMainMenu's.
static_assert(SameMenus(kMainMenu, kMainMenuEn), "the English menu holds the same commands in the same order");

}  // namespace

// Any language other than English gets the Japanese tables.
std::span<const DlgTemplate> DialogTemplates(Language language) {
  if (language == Language::English) return kTemplatesEn;
  return kTemplates;
}

// Reads the language current at the call; the pointer returned points into a constant table and
// stays valid for the whole run.
const DlgTemplate* FindDialogTemplate(int id) { return FindDialogTemplate(id, CurrentLanguage()); }

const DlgTemplate* FindDialogTemplate(int id, Language language) {
  const std::span<const DlgTemplate> templates = DialogTemplates(language);
  // Binary search by id, which relies on the sort order the static_asserts enforce; an id not in
  // the table yields nullptr.
  auto it = std::lower_bound(templates.begin(), templates.end(), id,
                             [](const DlgTemplate& t, int v) { return t.id < v; });
  return (it != templates.end() && it->id == id) ? &*it : nullptr;
}

// A linear scan that returns the first control with the id, or nullptr. Example: IDC_STATIC in the
// about dialog finds the icon, not either text.
const DlgControl* FindControl(const DlgTemplate& t, int id) {
  for (const DlgControl& c : t.controls)
    if (c.id == id) return &c;
  return nullptr;
}

// Dispatches like DialogTemplates: English gets kMainMenuEn, and every other language gets
// kMainMenu.
std::span<const MenuItem> MainMenu() { return MainMenu(CurrentLanguage()); }

std::span<const MenuItem> MainMenu(Language language) {
  if (language == Language::English) return kMainMenuEn;
  return kMainMenu;
}

}  // namespace res
