#pragma once
// Controller of the single main window: the header with the display name
// and the body that hosts the current page.

#include <QObject>
#include <QPointer>

class QLabel;
class QMainWindow;
class QMenuBar;
class QWidget;

class MainWindowCtrl : public QObject {
  Q_OBJECT

 public:
  MainWindowCtrl();
  ~MainWindowCtrl() override;

  QMainWindow* window() const;
  // The body box: its content is the current page's view.
  QWidget* bodyView() const;

  void setWindowTitle(const QString& title);
  // Hands the main menu to the window (the window owns it afterwards).
  void setMainMenu(QMenuBar* menuBar);

  // Work still running on a page; no page reports any yet.
  bool isHasTask() const;
  bool isHasDVDBurnTask() const;
  bool isScreenRecording() const;

 private:
  void setupWindowTitle();

  QPointer<QMainWindow> window_;
  QWidget* headerView_ = nullptr;
  QLabel* lblWinTitle_ = nullptr;
  QWidget* boxWinBody_ = nullptr;
};
