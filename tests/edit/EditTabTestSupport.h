#pragma once
// The Watermark and Subtitle tabs over a real edit-mode preview: the tabs'
// engine calls go to the effect player, which writes the item's records.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstring>

#include "../spoolview/IM_PlayerTestKit.h"
#include "IM_EffectPlayer.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "ModalWatch.h"
#include "PlayerViewController.h"

namespace edittabtest {

// An edit-mode preview (two panes), shown offscreen.
struct PreviewStage {
  PlayerViewController ctrl;
  PreviewStage() {
    ctrl.resize(640, 300);
    ctrl.show();
    ctrl.initPlayerWithOptionHeight(30, false);
  }
  IM_EffectPlayer* engine() { return ctrl.effectPlayer(); }
  // Puts the item on show (the engine holds it at once; no playback).
  void load(const IM_MediaItemPtr& item) { ctrl.resetMediaItem(item); }
};

template <typename T>
bool sameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Types the whole path into the dialog's name field (selectFile() leaves
// a focused field alone) and waits until the dialog means that file.
inline bool chooseFile(QFileDialog* panel, const QString& file) {
  auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!name) return false;
  name->setText(file);
  return testsupport::waitFor([panel, file] { return panel->selectedFiles() == QStringList{file}; },
                              5000);
}

// Answers the next open dialog with `file` (or cancels it when empty).
inline void answerFileDialog(const QString& file) {
  testsupport::whenModalShows<QFileDialog>([file](QFileDialog* panel) {
    if (file.isEmpty()) {
      panel->reject();
      return;
    }
    const bool chosen = chooseFile(panel, file);
    EXPECT_TRUE(chosen) << file.toStdString();
    if (chosen) static_cast<QDialog*>(panel)->accept();
    if (panel->isVisible()) panel->reject();  // a failed step must not hang the test
  });
}

// Answers the next message box with its default button (or the other one)
// and keeps its message and note.
struct BoxAnswer {
  bool shown = false;
  QString message;
  QString note;
};
inline void answerBox(bool defaultButton, BoxAnswer* seen) {
  testsupport::whenModalShows<MGMessageBox>([defaultButton, seen](MGMessageBox* box) {
    if (seen) {
      seen->shown = true;
      seen->message = box->messageTextField()->text();
      seen->note = box->noteTextField() ? box->noteTextField()->text() : QString();
    }
    box->clickButton(defaultButton ? box->defaultButtion() : box->otherButton());
  });
}

}  // namespace edittabtest
