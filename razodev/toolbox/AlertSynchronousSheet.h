#pragma once
// Runs a message box as a sheet of a window (a window-modal dialog) and
// waits for it like a modal dialog, answering the pressed button: 1000 plus
// its index among the box's buttons in the order they were added (the first
// gives 1000). A box closed without a button answers kAlertSheetClosed.
//
// The box is run on the main thread; from another thread the call hands it
// there and waits, so it must not be made from a thread the main thread
// waits for.

#include <QMessageBox>

class QWidget;

constexpr int kAlertFirstButtonReturn = 1000;
constexpr int kAlertSheetClosed = -1000;

// The box's buttons in the order they were added.
QList<QAbstractButton*> alertButtonsInOrder(const QMessageBox& alert);

int runModalSheetForWindow(QMessageBox& alert, QWidget* window);
// The same on the application's main window (the active window, else the
// first top-level window shown; without one the box runs on its own).
int runModalSheet(QMessageBox& alert);
