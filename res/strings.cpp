#include "res/strings.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace res {
namespace {

struct Entry {
  int id;
  const char* text;
};

// Sorted by id; LoadString searches it.
constexpr Entry kStrings[] = {
    {IDS_OLE_INIT_FAILED, "OLE の初期化に失敗しました。OLE ライブラリのバージョンが正しいことを確認してください。"},
    {IDS_READ_FAILED, "ファイルの読み込みに失敗しました。"},
    {IDS_GAME_RUNNING_AT_START, "『セルヴァリン』、または『セルヴァリン ヴェルタ』を終了してから、起動させてください。"},
    {IDS_INIT_INSTANCE_FAILED, "InitInstanceに失敗しました。"},
    {IDS_DISPLAY_TOO_SMALL, "800×600ピクセル以上、HighColor表示可能なディスプレイが必要です。"},
    {IDS_LOADING, "データを読み込んでいます。しばらくお待ちください。"},
    {IDS_GUIDE_REGISTER, "取り込んだ画像を顔CGとして登録します。\n割り当てる場所を選んでください。"},
    {IDS_BMP_COMPRESSED, "圧縮形式のBMPファイルには対応していません。"},
    {IDS_BMP_UNSUPPORTED_FORMAT, "このBMPファイル形式には対応していません。"},
    {IDS_BMP_BAD_COLOR_COUNT, "色数が正しくありません。"},
    {IDS_JPEG_HEADER_FAILED, "JPEGデータのヘッダ解析に失敗しました。"},
    {IDS_JPEG_DECODE_FAILED, "JPEGデータの復号に失敗しました。"},
    {IDS_OFFICER_NOT_FOUND, "武将が見つかりません。"},
    {IDS_GUIDE_REGISTERED, "取り込んだ画像を顔ＣＧとして登録しました。\n「画像変更」で登録した画像を選択すると、\n武将の顔ＣＧとして使用することができます。"},
    {IDS_PNG_READ_FAILED, "PNGデータの読み込みに失敗しました。"},
    {IDS_RESET_CONFIRM, "顔データを出荷時の状態に戻します。\nこれまでの変更は全て破棄されますが、よろしいですか？"},
    {IDS_CLOSE_UNSAVED, "顔データが変更されています。\n保存せずに終了しますが、よろしいですか？"},
    {IDS_GAME_RUNNING, "『セルヴァリン』、または『セルヴァリン ヴェルタ』を終了してから、実行してください。"},
    {IDS_RESETTING, "初期化しています。しばらくお待ちください。"},
    {IDS_CLOSE_GAME_RUNNING, "『セルヴァリン』、または『セルヴァリン ヴェルタ』が起動中のため、保存できません。\n保存せずに終了してよろしいですか？"},
    {IDS_SAVE_FAILED, "データを正しく保存できませんでした。"},
    {IDS_SAVE_DONE, "データの保存が終了しました。"},
    {IDS_NOT_INSTALLED, "『セルヴァリン』、または『セルヴァリン ヴェルタ』がインストールされていません。"},
    {IDS_FACE_DATA_MISSING, "『セルヴァリン』、または『セルヴァリン ヴェルタ』の顔データが見つかりません。"},
    {IDS_EDITOR_RUNNING, "『セルヴァリン』 顔変更エディタを終了してから、実行してください。"},
    {IDS_IN_USE_BY_ANOTHER_USER, "このアプリケーションは別のユーザーが使っています"},
    {IDS_NOT_INSTALLED_IN_WINE_PREFIX, "Wine の環境も調べましたが、インストール情報を読み取れませんでした。"},
    {IDS_PICTURE_FORMAT_UNKNOWN, "この形式の画像ファイルには対応していません。"},
    // %s is the format's name.
    {IDS_PICTURE_FORMAT_UNSUPPORTED, "%s形式の画像ファイルには対応していません。"},
    {IDS_GIF_READ_FAILED, "GIFデータの読み込みに失敗しました。"},
    {IDS_WEBP_READ_FAILED, "WebPデータの読み込みに失敗しました。"},
    {IDS_HEIC_READ_FAILED, "HEICデータの読み込みに失敗しました。"},
    {IDS_AVIF_READ_FAILED, "AVIFデータの読み込みに失敗しました。"},
    {IDS_CUT_PREVIEW, "切り出し結果"},
    {IDS_CUT_ZOOM, "表示倍率 %1%"},
    {IDS_PASTED_PICTURE, "貼り付けた画像"},
    {IDS_PROMPT_UNDO_STEP, "直前の顔の変更を元に戻します"},
    {IDS_PROMPT_REDO_STEP, "元に戻した顔の変更をやり直します"},
    // %1 is the menu item's own text, %2 the name of the step it walks.
    {IDS_MENU_NAMED_STEP, "%1: %2"},
    // %1 is the officer's name.
    {IDS_STEP_CHANGE_FACE, "顔の変更 %1"},
    {IDS_STEP_RESET_ALL, "全初期化"},
    {IDS_PACK_EXPORT_MENU, "顔パック書出(&E)"},
    {IDS_PACK_IMPORT_MENU, "顔パック読込(&L)"},
    {IDS_PROMPT_PACK_EXPORT, "登録した顔CGを顔パックに書き出します"},
    {IDS_PROMPT_PACK_IMPORT, "顔パックの顔CGを登録し、武将の顔を割り当てます"},
    {IDS_PACK_FILE_FILTER, "顔パック (*.kaopack)"},
    // %1 the file, %2 the number of faces, %3 the number of assignments.
    {IDS_PACK_EXPORTED, "顔パックを書き出しました。\n%1\n顔CG %2個、割り当て %3件"},
    // %1 the file, %2 the reason.
    {IDS_PACK_EXPORT_FAILED, "顔パックを書き出せませんでした。\n%1\n%2"},
    {IDS_PACK_REFUSED, "顔パックを読み込めませんでした。何も変更していません。\n%1\n%2"},
    // %1 new faces, %2 faces already registered, %3 assignments.
    {IDS_PACK_IMPORTED, "顔パックを読み込みました。\n新しく登録した顔CG %1個、登録済みの顔CG %2個、割り当て %3件\n割り当ては保存するまで反映されません。"},
    // %1 one line per assignment.
    {IDS_PACK_NOT_APPLIED, "次の割り当ては行いませんでした。\n%1"},
    {IDS_PACK_ASK_ASSIGNMENTS, "変更した武将の顔の割り当ても書き出しますか？"},
    {IDS_PACK_IMPORT_STEP, "顔パック読込"},
    // %1 the file, %2 the reason.
    {IDS_PACK_REGISTER_FAILED, "顔パックの顔CGを登録できませんでした。何も変更していません。\n%1\n%2"},
    {IDS_INSTALLATIONS_FOUND, "インストールが%1か所見つかりました。使用中：%2"},
    {IDS_INSTALLATION_PREFIX, "Wine の環境：%1（%2）"},
    {IDS_INSTALLATION_REGISTRY, "（レジストリに登録されたインストール）"},
    {IDS_PROMPT_IMPORT_PICTURE, "画像を取り込みます"},
    {IDS_PROMPT_CHANGE_FACE, "武将の顔を変更します"},
    {IDS_PROMPT_RESET_ALL, "顔CGデータを初期化します"},
    {IDS_PROMPT_FIND_OFFICER, "検索します"},
    {IDS_APP_TITLE, "S13KaoCgEdit"},
    {IDS_READY, "レディ"},
    {IDS_PROMPT_FILE_SAVE, "作業中のドキュメントを上書きして保存します"},
    {IDS_PROMPT_APP_ABOUT, "プログラム情報、バージョン、著作権を表示します"},
    {IDS_PROMPT_APP_EXIT, "アプリケーションを終了し、ドキュメントの保存を指示します"},
    {IDS_INDICATOR_CAPS, "CAP"},
    {IDS_INDICATOR_NUM, "NUM"},
    {IDS_INDICATOR_SCRL, "SCRL"},
};

constexpr bool IsSorted() {
  for (std::size_t i = 1; i < std::size(kStrings); ++i)
    if (kStrings[i - 1].id >= kStrings[i].id) return false;
  return true;
}
static_assert(IsSorted(), "the string table must stay sorted by id");

}  // namespace

const char* LoadString(int id) {
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const Entry& e, int v) { return e.id < v; });
  return (it != std::end(kStrings) && it->id == id) ? it->text : "";
}

}  // namespace res
