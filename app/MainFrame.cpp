#include "app/MainFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QUndoStack>

#include <algorithm>

#include "app/startup/LanguageChoice.h"
#include "app/WindowPlacement.h"
#include "res/strings.h"
#include "res/templates.h"
#include "ui/CGDialogBar.h"
#include "ui/DialogTemplate.h"
#include "ui/QtTranslations.h"
#include "ui/S13KaoCgEditView.h"

namespace {

// The status bar's prompt for each command (string ids equal command ids).
struct CommandPrompt {
  int command;
  int prompt;
};
constexpr CommandPrompt kPrompts[] = {
    {res::ID_IMPORT_PICTURE, res::IDS_PROMPT_IMPORT_PICTURE},
    {res::ID_CHANGE_FACE, res::IDS_PROMPT_CHANGE_FACE},
    {res::ID_FILE_SAVE, res::IDS_PROMPT_FILE_SAVE},
    {res::ID_RESET_ALL, res::IDS_PROMPT_RESET_ALL},
    {res::ID_FIND_OFFICER, res::IDS_PROMPT_FIND_OFFICER},
    {res::ID_UNDO_STEP, res::IDS_PROMPT_UNDO_STEP},
    {res::ID_REDO_STEP, res::IDS_PROMPT_REDO_STEP},
    {res::ID_APP_ABOUT, res::IDS_PROMPT_APP_ABOUT},
    {res::ID_APP_EXIT, res::IDS_PROMPT_APP_EXIT},
    {res::ID_LANGUAGE_JAPANESE, res::IDS_PROMPT_LANGUAGE_JAPANESE},
    {res::ID_LANGUAGE_ENGLISH, res::IDS_PROMPT_LANGUAGE_ENGLISH},
};

// The language each item of the 言語 / Language drop-down chooses.
struct LanguageCommand {
  int command;
  res::Language language;
};
constexpr LanguageCommand kLanguageCommands[] = {
    {res::ID_LANGUAGE_JAPANESE, res::Language::Japanese},
    {res::ID_LANGUAGE_ENGLISH, res::Language::English},
};

constexpr int kIndicators[] = {res::IDS_INDICATOR_CAPS, res::IDS_INDICATOR_NUM,
                               res::IDS_INDICATOR_SCRL};

int PromptOf(int command) {
  for (const CommandPrompt& p : kPrompts)
    if (p.command == command) return p.prompt;
  return 0;
}

std::function<bool(int)>& LockKeyQuery() {
  static std::function<bool(int)> query = [](int) { return false; };
  return query;
}

// The main frame's window is an overlapped window: caption and sizing frame.
constexpr unsigned kFrameStyle = kaocg_ui::kStyleCaption | kaocg_ui::kStyleThickFrame;

}  // namespace

QString ComposeMainTitle(bool modified) {
  QString t = kaocg_ui::LoadQString(res::IDS_MAIN_WINDOW_TITLE);
  if (modified) t += kaocg_ui::LoadQString(res::IDS_MODIFIED_MARK);
  return t;
}

CMainFrame::CMainFrame(const kaocg_ui::ViewServices& preview, QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(ComposeMainTitle(false));
  setWindowIcon(kaocg_ui::ApplicationIcon());

  // Menu 300: the 編集 drop-down, then the commands of the bar itself.
  QMenuBar* bar = menuBar();
  for (const res::MenuItem& item : res::MainMenu()) {
    if (item.dropDown.empty()) {
      AddCommand(bar->addAction(QString()), item.command, item.text);
      continue;
    }
    QMenu* menu = bar->addMenu(QString::fromUtf8(item.text));
    for (const res::MenuCommand& c : item.dropDown) AddCommand(menu->addAction(QString()), c.command, c.text);
    connect(menu, &QMenu::hovered, this, &CMainFrame::ShowPrompt);
    connect(menu, &QMenu::aboutToHide, this, &CMainFrame::ShowIdle);
  }
  // Of the old accelerators only Ctrl+S leads to a command of the editor's
  // own; Ctrl+Z walks the steps back, Ctrl+Y and Ctrl+Shift+Z forward.
  const struct {
    int command;
    QList<QKeySequence> keys;
  } shortcuts[] = {
      {res::ID_FILE_SAVE, {QKeySequence(Qt::CTRL | Qt::Key_S)}},
      {res::ID_UNDO_STEP, {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
      {res::ID_REDO_STEP, {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
  };
  for (const auto& s : shortcuts) {
    m_actions.value(s.command)->setShortcuts(s.keys);
    m_actions.value(s.command)->setShortcutContext(Qt::WindowShortcut);
  }
  // The language items: one checked, the one in force.
  auto* languages = new QActionGroup(this);
  for (const LanguageCommand& l : kLanguageCommands) {
    QAction* a = m_actions.value(l.command);
    a->setCheckable(true);
    languages->addAction(a);
  }
  CheckCurrentLanguage();
  RefreshStepItems();
  connect(bar, &QMenuBar::hovered, this, &CMainFrame::ShowPrompt);
  bar->installEventFilter(this);

  // Status bar: the message pane, then CAP, NUM and SCRL.
  QStatusBar* status = statusBar();
  status->setObjectName(QStringLiteral("59393"));
  status->setSizeGripEnabled(true);
  m_messagePane = new QLabel(status);
  status->addWidget(m_messagePane, 1);
  for (int id : kIndicators) {
    auto* pane = new QLabel(status);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    const QString text = kaocg_ui::LoadQString(id);
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 8);
    status->addPermanentWidget(pane);
    m_indicators.insert(id, pane);
  }
  ShowIdle();
  UpdateIndicators();
  qApp->installEventFilter(this);

  // The preview bar, docked on the left.
  m_previewBar = new CCGDialogBar(preview);
  m_previewDock = new QDockWidget(this);
  m_previewDock->setObjectName(QStringLiteral("208"));
  m_previewDock->setWidget(m_previewBar);
  m_previewDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  m_previewDock->setAllowedAreas(Qt::AllDockWidgetAreas);
  m_previewDock->setWindowTitle(QString());
  addDockWidget(Qt::LeftDockWidgetArea, m_previewDock);

  // 800 x 600 at start, never smaller than 400 x 600 (window sizes with
  // their frame). The menu and status bars take their height out of ours,
  // not out of the frame's as on the window system the sizes were made
  // for, so the start is as high as the preview bar needs to show all three
  // faces whole.
  const int ncw = kaocg_ui::NonClientWidth(kFrameStyle);
  const int nch = kaocg_ui::NonClientHeight(kFrameStyle);
  setMinimumSize(400 - ncw, 600 - nch);
  resize(800 - ncw, std::max(600 - nch, sizeHint().height()));
}

CMainFrame::~CMainFrame() {
  qApp->removeEventFilter(this);
}

QAction* CMainFrame::AddCommand(QAction* a, int id, const char* text) {
  m_texts.insert(id, QString::fromUtf8(text));
  a->setText(m_texts.value(id));
  a->setData(id);
  a->setStatusTip(kaocg_ui::LoadQString(PromptOf(id)));
  connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  m_actions.insert(id, a);
  return a;
}

void CMainFrame::CheckCurrentLanguage() {
  for (const LanguageCommand& l : kLanguageCommands)
    if (QAction* a = m_actions.value(l.command)) a->setChecked(l.language == res::CurrentLanguage());
}

void CMainFrame::ChooseLanguage(int command) {
  for (const LanguageCommand& l : kLanguageCommands) {
    if (l.command != command) continue;
    // Stored even when it is the language in force: the user chose it, and
    // a later change of the system's language must not undo that.
    kaocg::StoreLanguageChoice(l.language);
    if (l.language != res::CurrentLanguage()) {
      res::SetLanguage(l.language);
      kaocg_ui::UseQtTranslations(l.language);
      RetranslateUi();
    }
  }
  CheckCurrentLanguage();
}

void CMainFrame::RetranslateUi() {
  // The menu of the new language has the same entries in the same order.
  const std::span<const res::MenuItem> menu = res::MainMenu();
  const QList<QAction*> entries = menuBar()->actions();
  std::size_t next = 0;
  for (QAction* entry : entries) {
    // Entries others added (the face packs' without a 編集 drop-down) keep
    // their own text source below.
    if (next >= menu.size()) break;
    const res::MenuItem& item = menu[next];
    if (entry->menu() ? item.dropDown.empty() : entry->data().toInt() != item.command) continue;
    ++next;
    if (!entry->menu()) {
      m_texts.insert(item.command, QString::fromUtf8(item.text));
      continue;
    }
    entry->setText(QString::fromUtf8(item.text));
    for (const res::MenuCommand& c : item.dropDown) m_texts.insert(c.command, QString::fromUtf8(c.text));
  }
  // Every command: its text and its prompt; an action another part added
  // names its string ids itself.
  const QList<QAction*> actions = findChildren<QAction*>();
  for (QAction* a : actions) {
    const int id = a->data().toInt();
    if (const QVariant text = a->property(kaocg_ui::kTextIdProperty); text.isValid()) {
      a->setText(kaocg_ui::LoadQString(text.toInt()));
      a->setStatusTip(kaocg_ui::LoadQString(a->property(kaocg_ui::kPromptIdProperty).toInt()));
      continue;
    }
    if (!m_texts.contains(id) || m_actions.value(id) != a) continue;
    a->setText(m_texts.value(id));
    a->setStatusTip(kaocg_ui::LoadQString(PromptOf(id)));
  }
  RefreshStepItems();
  const bool modified = m_document && m_document->HasRoster() && m_document->IsModified();
  setWindowTitle(ComposeMainTitle(modified));
  ShowIdle();
  UpdateIndicators();
  if (m_previewBar) m_previewBar->Retranslate();
  CheckCurrentLanguage();
  emit languageChanged();
}

void CMainFrame::SetActiveDocument(IMainFrameDocument* doc) {
  for (const QMetaObject::Connection& c : std::as_const(m_stepConnections)) disconnect(c);
  m_stepConnections.clear();
  m_document = doc;
  if (QUndoStack* steps = doc ? doc->UndoStack() : nullptr) {
    // The stack tells of every step taken or walked and of a new clean
    // point, after it has moved.
    m_stepConnections << connect(steps, &QUndoStack::indexChanged, this, &CMainFrame::RefreshTitleAndMenu)
                      << connect(steps, &QUndoStack::cleanChanged, this, &CMainFrame::RefreshTitleAndMenu);
  }
  RefreshStepItems();
}

void CMainFrame::RefreshStepItems() {
  QUndoStack* steps = m_document ? m_document->UndoStack() : nullptr;
  const struct {
    int command;
    bool can;
    QString step;
  } items[] = {
      {res::ID_UNDO_STEP, steps && steps->canUndo(), steps ? steps->undoText() : QString()},
      {res::ID_REDO_STEP, steps && steps->canRedo(), steps ? steps->redoText() : QString()},
  };
  for (const auto& item : items) {
    QAction* a = m_actions.value(item.command);
    if (!a) continue;
    QString text = m_texts.value(item.command);
    // A name with '&' in it shows the character, not a mnemonic.
    if (item.can && !item.step.isEmpty())
      text = kaocg_ui::LoadQString(res::IDS_MENU_NAMED_STEP).arg(text, QString(item.step).replace('&', "&&"));
    a->setText(text);
    a->setEnabled(item.can);
  }
}

void CMainFrame::RefreshTitleAndMenu() {
  if (!menuBar() || m_actions.isEmpty()) return;
  RefreshStepItems();
  if (!m_document || !m_document->HasRoster()) return;
  const bool m = m_document->IsModified();
  const bool d = m_document->DiffersFromDefault();
  m_actions.value(res::ID_FILE_SAVE)->setEnabled(m);
  m_actions.value(res::ID_RESET_ALL)->setEnabled(d);
  setWindowTitle(ComposeMainTitle(m));
  menuBar()->update();
}

QString CMainFrame::MessagePaneText() const { return m_messagePane->text(); }

void CMainFrame::SetLockKeyQuery(std::function<bool(int)> query) {
  LockKeyQuery() = std::move(query);
}

void CMainFrame::UpdateIndicators() {
  for (auto it = m_indicators.begin(); it != m_indicators.end(); ++it)
    it.value()->setText(LockKeyQuery()(it.key()) ? kaocg_ui::LoadQString(it.key()) : QString());
}

void CMainFrame::ShowPrompt(QAction* action) {
  if (action) m_messagePane->setText(action->statusTip());
}

void CMainFrame::ShowIdle() { m_messagePane->setText(kaocg_ui::LoadQString(res::IDS_READY)); }

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
  if (watched == menuBar() && e->type() == QEvent::Leave) ShowIdle();
  if (e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_CapsLock || k->key() == Qt::Key_NumLock || k->key() == Qt::Key_ScrollLock)
      UpdateIndicators();
  }
  return QMainWindow::eventFilter(watched, e);
}

void CMainFrame::OnCommand(int id) {
  ShowIdle();
  switch (id) {
    case res::ID_APP_ABOUT: {
      CAboutDlg dlg(this, m_installationNote);
      dlg.exec();
      break;
    }
    case res::ID_APP_EXIT:
      close();
      break;
    case res::ID_LANGUAGE_JAPANESE:
    case res::ID_LANGUAGE_ENGLISH:
      ChooseLanguage(id);
      break;
    case res::ID_UNDO_STEP:
    case res::ID_REDO_STEP:
      // The document's steps; the windows follow what the document tells.
      if (QUndoStack* steps = m_document ? m_document->UndoStack() : nullptr) {
        if (id == res::ID_UNDO_STEP)
          steps->undo();
        else
          steps->redo();
      }
      break;
    default:
      if (m_commandHandler) m_commandHandler(id);
      break;
  }
  emit commandTriggered(id);
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  if (m_document && !m_document->CanCloseFrame()) {
    e->ignore();
    return;
  }
  SaveWindowPlacement();
  if (m_document) m_document->OnCloseDocument();
  e->accept();
}

namespace {

QList<QRect> AvailableScreens() {
  QList<QRect> screens;
  if (QScreen* primary = QGuiApplication::primaryScreen()) screens << primary->availableGeometry();
  for (QScreen* s : QGuiApplication::screens())
    if (s != QGuiApplication::primaryScreen()) screens << s->availableGeometry();
  return screens;
}

}  // namespace

void CMainFrame::ShowRestored() {
  const WindowPlacement p = ReadWindowPlacement();
  if (!p.valid) {
    show();
    return;
  }
  setGeometry(KeepOnScreens(p.normal, AvailableScreens()));
  if (p.maximized) showMaximized();
  else show();
}

void CMainFrame::RestoreListPosition() {
  auto* list = qobject_cast<CS13KaoCgEditView*>(centralWidget());
  const WindowPlacement p = ReadWindowPlacement();
  if (!list || !p.valid) return;
  if (p.selectedRow >= 0 && p.selectedRow < list->ItemCount()) list->ShowFoundItem(p.selectedRow);
  list->horizontalScrollBar()->setValue(p.scrollX);
  list->verticalScrollBar()->setValue(p.scrollY);
}

void CMainFrame::SaveWindowPlacement() {
  WindowPlacement p;
  p.valid = true;
  p.maximized = isMaximized();
  p.normal = p.maximized ? normalGeometry() : geometry();
  if (auto* list = qobject_cast<CS13KaoCgEditView*>(centralWidget())) {
    p.selectedRow = list->SelectedRow();
    p.scrollX = list->horizontalScrollBar()->value();
    p.scrollY = list->verticalScrollBar()->value();
  }
  WriteWindowPlacement(p);
}

CAboutDlg::CAboutDlg(QWidget* parent, const QStringList& note) : QDialog(parent) {
  const res::DlgTemplate* t = res::FindDialogTemplate(res::IDD_ABOUTBOX);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(t->caption));
  setFont(kaocg_ui::TemplateFont(*t));
  const kaocg_ui::ControlMap controls = kaocg_ui::CreateTemplateControls(this, *t);
  int width = kaocg_ui::DluToPixelsX(*t, t->cx);
  if (auto* ok = qobject_cast<QPushButton*>(controls.value(res::IDOK))) {
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
    // The installed font is wider than the template's: the texts get the
    // room they need and the button moves right by as much.
    int overflow = 0;
    for (QLabel* l : findChildren<QLabel*>()) {
      if (l->text().isEmpty()) continue;
      l->resize(std::max(l->width(), l->sizeHint().width()), l->height());
      overflow = std::max(overflow, l->geometry().right() + 8 - ok->x());
    }
    if (overflow > 0) {
      ok->move(ok->x() + overflow, ok->y());
      width += overflow;
    }
  }
  int height = kaocg_ui::DluToPixelsY(*t, t->cy);
  // The note goes under the template's controls, as wide as the dialog.
  const int margin = kaocg_ui::DluToPixelsX(*t, 7);
  for (const QString& line : note) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("installationNote"));
    const int room = width - 2 * margin;
    label->setText(label->fontMetrics().elidedText(line, Qt::ElideMiddle, room));
    label->setToolTip(line);
    label->setGeometry(margin, height, room, label->sizeHint().height());
    height += label->height() + 2;
  }
  if (!note.isEmpty()) height += margin;
  setFixedSize(width, height);
}
