#pragma once
// Answers an open panel (QFileDialog) as a user would: the whole path pasted
// into the name field, then the Open button.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ModalWatch.h"
#include "TestSupport.h"

namespace edittest {

inline void chooseFileInPanel(QFileDialog* panel, const QString& file) {
  auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_TRUE(name);
  name->clear();
  QGuiApplication::clipboard()->setText(file);
  QTest::keySequence(name, QKeySequence::Paste);
  ASSERT_TRUE(testsupport::waitFor([&] { return panel->selectedFiles() == QStringList{file}; }));
  auto* buttons = panel->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_TRUE(buttons);
  QPushButton* open = buttons->button(QDialogButtonBox::Open);
  ASSERT_TRUE(open);
  ASSERT_TRUE(testsupport::waitFor([open] { return open->isEnabled(); }));
  QTest::mouseClick(open, Qt::LeftButton);
}

// Chooses `file` in the next open panel; *shown tells whether one came up.
inline void whenOpenPanelShows(const QString& file, bool* shown) {
  testsupport::whenModalShows<QFileDialog>([file, shown](QFileDialog* panel) {
    *shown = true;
    chooseFileInPanel(panel, file);
    if (panel->isVisible()) panel->reject();  // a failed step must not hang the run
  });
}

}  // namespace edittest
