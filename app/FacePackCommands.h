// The editor's face pack commands, 顔パック書出 and 顔パック読込: the
// file dialogs and messages around the Qt-free export and import of
// facedata/FacePackTransfer.h. The import's registration runs with the
// archives to itself (the thumbnail worker waits), its faces' thumbnails are
// reloaded, and its assignments reach the document as one step, unsaved.
#pragma once

#include <QString>

#include <functional>

#include "ui/ViewServices.h"

class CMainFrame;
class CS13KaoCgEditDoc;
class QWidget;

class CFacePackCommands {
 public:
  // listChanged: the officer list is refilled (it refreshes the title and
  // the menu as well).
  CFacePackCommands(CS13KaoCgEditDoc& document, const kaocg_ui::ViewServices& services, QWidget* parent,
                    std::function<void()> listChanged);

  // The file dialogs: given the toolkit's save or open dialog's caption
  // and filter, the chosen path or an empty text. Null: the toolkit's own.
  std::function<QString(bool save, const QString& filter)> chooseFile;

  // Adds 顔パック書出 and 顔パック読込 to the frame's menu bar, before 終了.
  void AddToMenu(CMainFrame& frame);

  void Export();
  void Import();

 private:
  QString Choose(bool save);

  CS13KaoCgEditDoc& m_document;
  kaocg_ui::ViewServices m_services;
  QWidget* m_parent;
  std::function<void()> m_listChanged;
};
