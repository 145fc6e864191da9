// Building widgets from the dialog templates of res/templates.h, with the
// pixel geometry a Windows dialog of the same template gets.
#pragma once

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QRect>
#include <QSize>
#include <QString>

#include "res/templates.h"

class QWidget;

class bushou;

namespace kaocg_ui {

// Window style bits whose frames the Win32 layouts take into account.
enum WindowStyleBits : unsigned {
  kStyleBorder = 0x00800000u,     // WS_BORDER
  kStyleDlgFrame = 0x00400000u,   // WS_DLGFRAME
  kStyleCaption = 0x00C00000u,    // WS_CAPTION = WS_BORDER | WS_DLGFRAME
  kStyleThickFrame = 0x00040000u, // WS_THICKFRAME
};

// The system metrics the pixel layouts were designed against (96 dpi,
// standard theme). Window sizes in the layouts include these frames; the
// widgets here get the client area that remains.
struct FrameMetrics {
  int cyCaption = 22;
  int cxFrame = 4, cyFrame = 4;
  int cxDlgFrame = 3, cyDlgFrame = 3;
  int cxBorder = 1, cyBorder = 1;
};
inline constexpr FrameMetrics kFrameMetrics{};

// Height above the client area (caption and top frames) for a window style.
int NonClientTop(unsigned style);
// Width and height a window of that style spends on caption and frames.
int NonClientWidth(unsigned style);
int NonClientHeight(unsigned style);

// Dialog units to pixels through the template font's base units.
QRect DluToPixels(const res::DlgTemplate& t, const res::DlgRect& r);
int DluToPixelsX(const res::DlgTemplate& t, int x);
int DluToPixelsY(const res::DlgTemplate& t, int y);

// The Japanese fonts the editor asks for by their Windows names, mapped to
// installed ones. Called once before the first widget is made.
void InstallFontSubstitutions();

// The application's own font for every text without a font of its own (the
// menus, the status bar): one Japanese family that has every glyph the
// interface shows, so that no text is pieced together from fallback fonts,
// which fontconfig is slow to find. Nothing changes when the family is not
// installed.
void UseJapaneseApplicationFont();

// The editor's own icon (resource 300 of the templates), every size drawn
// for it: the main window's, the version dialog's and every dialog's.
QIcon ApplicationIcon();

// The platform's own style, with the icons of widgets that are seldom shown
// taken from it only when they are drawn. Before the first window.
void UseEditorStyle();

// The template's own font.
QFont TemplateFont(const res::DlgTemplate& t);

// The two fonts the document shares with the windows: the list font
// ("ＭＳ ゴシック", 16 pixels) and the bold name font (18 pixels).
QFont MakeListFont();
QFont MakeNameFont();

// The font a plain device context measures with (the system font): half
// width characters 8 and full width characters 16 pixels wide, 16 high.
QFont SystemMeasureFont();

// Widgets made from a template, by control id (unnamed controls are not
// kept).
using ControlMap = QHash<int, QWidget*>;

// Creates every control of the template as a child of parent, in template
// order (the Tab order), at its pixel position, with its text and the
// template's font; returns them by id. A combo box gets the height of an
// edit field: its template height counts the drop-down list too.
ControlMap CreateTemplateControls(QWidget* parent, const res::DlgTemplate& t);

// A button caption as shown: a carriage return that a caption carries after
// a mnemonic marker is left out with the marker, so the mnemonic that
// follows is the button's.
QString ButtonCaption(const QString& templateText);

// The client area of a dialog made from t, in pixels.
QSize DialogClientSize(const res::DlgTemplate& t);

// Moves window so that it is centred over `over` (its parent window when
// null, the screen when it has none), kept inside the screen's work area,
// without resizing it.
void CenterOverWindow(QWidget* window, QWidget* over);

// Gives the named controls of a dialog made from a template the texts and
// places of t, the same dialog's template in another language.
void ApplyTemplateTexts(const ControlMap& controls, const res::DlgTemplate& t);

// Text from the UTF-8 string table, in the current language.
QString LoadQString(int id);

// The name an officer is listed and previewed under: the name, marked in
// the current language while the face differs from the saved one. Empty
// for an officer that is not valid.
QString OfficerDisplayName(const bushou& officer);

// Properties of a menu action whose text and status prompt are string ids,
// so that the frame shows them anew when the language changes.
inline constexpr char kTextIdProperty[] = "kaocgTextId";
inline constexpr char kPromptIdProperty[] = "kaocgPromptId";

}  // namespace kaocg_ui
