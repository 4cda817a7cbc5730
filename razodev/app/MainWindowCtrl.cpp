#include "MainWindowCtrl.h"

#include "CommonFunUI.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QVBoxLayout>

MainWindowCtrl::MainWindowCtrl() {
  window_ = new QMainWindow;
  window_->setObjectName(QStringLiteral("MainWindow"));
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  window_->resize(1000, 680);
  window_->setMinimumSize(900, 600);

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  headerView_ = new QWidget;
  headerView_->setObjectName(QStringLiteral("headerView"));
  headerView_->setFixedHeight(110);
  headerView_->setAutoFillBackground(true);
  lblWinTitle_ = new QLabel(headerView_);
  lblWinTitle_->setObjectName(QStringLiteral("lblWinTitle"));
  auto* headerLayout = new QVBoxLayout(headerView_);
  headerLayout->addWidget(lblWinTitle_, 0, Qt::AlignCenter);

  boxWinBody_ = new QWidget;
  boxWinBody_->setObjectName(QStringLiteral("boxWinBody"));

  layout->addWidget(headerView_);
  layout->addWidget(boxWinBody_, 1);
  window_->setCentralWidget(central);
  setupWindowTitle();
}

MainWindowCtrl::~MainWindowCtrl() { delete window_; }

void MainWindowCtrl::setupWindowTitle() {
  QPalette header = headerView_->palette();
  header.setColor(QPalette::Window, QColor(9, 141, 255));
  headerView_->setPalette(header);

  QFont font = lblWinTitle_->font();
  font.setPointSize(12);
  lblWinTitle_->setFont(font);
  QPalette title = lblWinTitle_->palette();
  title.setColor(QPalette::WindowText, Qt::white);
  lblWinTitle_->setPalette(title);

  const QString name = CommonFunUI::bundleDisplayName();
  lblWinTitle_->setText(name);
  window_->setWindowTitle(name);
}

QMainWindow* MainWindowCtrl::window() const { return window_; }
QWidget* MainWindowCtrl::bodyView() const { return boxWinBody_; }

void MainWindowCtrl::setWindowTitle(const QString& title) {
  if (title.isEmpty()) return;
  lblWinTitle_->setText(title);
  window_->setWindowTitle(title);
}

void MainWindowCtrl::setMainMenu(QMenuBar* menuBar) { window_->setMenuBar(menuBar); }

bool MainWindowCtrl::isHasTask() const { return false; }
bool MainWindowCtrl::isHasDVDBurnTask() const { return false; }
bool MainWindowCtrl::isScreenRecording() const { return false; }
