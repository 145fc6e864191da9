#include "res/templates.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "res/Version.h"

namespace res {
namespace {

constexpr DlgControl kAboutControls[] = {
    {IDC_STATIC, ControlKind::Icon, "", {11, 17, 20, 20}},
    {IDC_STATIC, ControlKind::Text, "『セルヴァリン』 顔変更エディタ Version " KAOCG_VERSION, {40, 10, 138, 8}},
    {IDC_STATIC, ControlKind::Text, "顔CGの閲覧と差し替えのためのツールです。", {40, 25, 159, 8}},
    {IDOK, ControlKind::DefPushButton, "OK", {202, 7, 50, 16}},
};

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

constexpr DlgControl kRetrieveControls[] = {
    {IDC_FIND_TEXT, ControlKind::Edit, "", {7, 7, 77, 12}},
    {IDC_FIND_UP, ControlKind::RadioButton, "上方向", {7, 29, 40, 10}},
    {IDC_FIND_DOWN, ControlKind::RadioButton, "下方向", {45, 29, 40, 10}},
    {IDC_FIND_NEXT, ControlKind::PushButton, "次を検索(&\r&F)", {94, 7, 50, 14}},
    {IDC_FIND_CANCEL, ControlKind::PushButton, "キャンセル", {94, 25, 50, 14}},
};

constexpr DlgControl kProgressControls[] = {
    {IDC_PROGRESS_TEXT, ControlKind::CenteredText, "しばらくお待ちください", {7, 7, 336, 26}},
    {IDC_PROGRESS_BAR, ControlKind::ProgressBar, "", {7, 37, 336, 14}},
};

constexpr DlgControl kKaoSelectControls[] = {
    {IDC_FACE_CATEGORY_LABEL, ControlKind::Text, "顔ＣＧ種類", {157, 11, 37, 8}},
    {IDC_FACE_CATEGORY, ControlKind::ComboBox, "", {204, 9, 93, 81}},
    {IDC_FACE_LIST, ControlKind::IconList, "", {7, 28, 422, 272}},
    {IDOK, ControlKind::DefPushButton, "確定", {316, 308, 50, 14}},
    {IDCANCEL, ControlKind::PushButton, "中止", {379, 308, 50, 14}},
};

constexpr DlgControl kMessageControls[] = {
    {IDC_MSG_TEXT, ControlKind::Text, "スタティック", {7, 30, 370, 45}},
    {IDC_MSG_DONT_SHOW, ControlKind::CheckBox, "今後、このメッセージを表示しない。", {33, 110, 126, 10}},
    {IDC_MSG_BTN1, ControlKind::PushButton, "BTN1", {7, 134, 50, 14}},
    {IDC_MSG_BTN2, ControlKind::PushButton, "BTN2", {87, 134, 50, 14}},
    {IDC_MSG_BTN3, ControlKind::PushButton, "BTN3", {165, 134, 50, 14}},
    {IDC_MSG_BTN4, ControlKind::PushButton, "BTN4", {245, 134, 50, 14}},
    {IDC_MSG_BTN5, ControlKind::PushButton, "BTN5", {327, 134, 50, 14}},
};

constexpr DlgControl kPreviewBarControls[] = {
    {IDC_BAR_NAME, ControlKind::Text, "", {1, 3, 139, 15}},
    {IDC_BAR_LARGE_CAPTION, ControlKind::Text, "大サイズ", {1, 21, 24, 8}},
    {IDC_BAR_LARGE, ControlKind::Bitmap, "", {1, 29, 13, 14}},
    {IDC_BAR_MEDIUM_CAPTION, ControlKind::Text, "中サイズ", {1, 201, 24, 8}},
    {IDC_BAR_MEDIUM, ControlKind::Bitmap, "", {1, 209, 13, 14}},
    {IDC_BAR_SMALL_CAPTION, ControlKind::Text, "小サイズ", {1, 295, 24, 8}},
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

// Its texts are the plain ones; while there is a step to walk, the item
// names it.
constexpr MenuCommand kEditMenu[] = {
    {"元に戻す", ID_UNDO_STEP},
    {"やり直し", ID_REDO_STEP},
};

// 編集 stands first, where the edit menu of a desktop program is looked for
// (there is no file menu before it).
constexpr MenuItem kMainMenu[] = {
    {"編集(&E)", 0, kEditMenu},
    {"画像取込(&R)", ID_IMPORT_PICTURE},
    {"画像変更(&C)", ID_CHANGE_FACE},
    {"上書き保存(&S)", ID_FILE_SAVE},
    {"全初期化(&I)", ID_RESET_ALL},
    {"武将検索(&F)", ID_FIND_OFFICER},
    {"バージョン情報(&A)", ID_APP_ABOUT},
    {"終了(&X)", ID_APP_EXIT},
};
constexpr bool SortedById() {
  for (std::size_t i = 1; i < std::size(kTemplates); ++i)
    if (kTemplates[i - 1].id >= kTemplates[i].id) return false;
  return true;
}
static_assert(SortedById(), "FindDialogTemplate searches the templates by id");

static_assert(std::size(kMainMenu) == 8, "menu 300 holds 編集 and seven commands");

}  // namespace

const DlgTemplate* FindDialogTemplate(int id) {
  auto it = std::lower_bound(std::begin(kTemplates), std::end(kTemplates), id,
                             [](const DlgTemplate& t, int v) { return t.id < v; });
  return (it != std::end(kTemplates) && it->id == id) ? &*it : nullptr;
}

const DlgControl* FindControl(const DlgTemplate& t, int id) {
  for (const DlgControl& c : t.controls)
    if (c.id == id) return &c;
  return nullptr;
}

std::span<const MenuItem> MainMenu() { return kMainMenu; }

}  // namespace res
