/*
 * Shows a frameless clock with a Stop button while its owner records. It keeps no time of its own:
 * the owner passes in the seconds, and both the button and a close of the window ask for the stop
 * through stop_. setStopping() disables the button, and closeEvent() reads that same state to tell
 * whether a stop is still to be asked for.
 */
#include "RecordControlWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "Bundle.h"

RecordControlWindow::RecordControlWindow(std::function<void()> stop)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      stop_(std::move(stop)) {
  setObjectName(QStringLiteral("RecordControlWindow"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0x26, 0x28, 0x2c));
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(10, 6, 6, 6);
  auto* dot = new QLabel(QStringLiteral("●"), this);
  dot->setStyleSheet(QStringLiteral("color: #e5383b;"));
  time_ = new QLabel(QStringLiteral("00:00:00"), this);
  time_->setObjectName(QStringLiteral("RecordElapsed"));
  QFont f = time_->font();
  f.setFamily(QStringLiteral("monospace"));
  time_->setFont(f);
  stopButton_ = new QPushButton(platform::LocalizedString(QStringLiteral("Stop")), this);
  stopButton_->setObjectName(QStringLiteral("RecordStop"));
  connect(stopButton_, &QPushButton::clicked, this, [this] {
    if (stop_) stop_();
  });
  box->addWidget(dot);
  box->addWidget(time_);
  box->addWidget(stopButton_);
  adjustSize();
}

void RecordControlWindow::showBeside(const QRect& area) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
  const qreal dpr = screen ? screen->devicePixelRatio() : 1.0;
  // Screen pixels become the points in which Qt places windows: at a ratio of 2, an area at (200,
  // 100) of 800 by 600 becomes (100, 50) and 400 by 300.
  const QRect logical = area.isEmpty()
                            ? QRect()
                            : QRect(qRound(area.x() / dpr), qRound(area.y() / dpr),
                                    qRound(area.width() / dpr), qRound(area.height() / dpr));
  const QSize s = sizeHint();
  const QPoint corners[] = {
      {avail.right() - s.width() - 12, avail.top() + 12},
      {avail.left() + 12, avail.top() + 12},
      {avail.right() - s.width() - 12, avail.bottom() - s.height() - 12},
      {avail.left() + 12, avail.bottom() - s.height() - 12},
  };
  QPoint where = corners[0];
  // The first corner where the control would not cover the area wins, top right before top left,
  // then the bottom ones. When the area reaches into all four, the top right one stays.
  for (const QPoint& c : corners) {
    if (logical.isEmpty() || !logical.intersects(QRect(c, s))) {
      where = c;
      break;
    }
  }
  move(where);
  show();
  raise();
}

void RecordControlWindow::setElapsedSeconds(qint64 seconds) {
  // 3725 seconds read 01:02:05. Hours do not wrap at a day: 360000 seconds read 100:00:00.
  time_->setText(QStringLiteral("%1:%2:%3")
                     .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                     .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

// To be called before the owner itself closes the window, or closeEvent() calls stop_ again.
void RecordControlWindow::setStopping() { stopButton_->setEnabled(false); }

void RecordControlWindow::closeEvent(QCloseEvent* event) {
  // Closing the control stops the recording rather than leaving it running
  // without a way to stop it.
  if (stopButton_->isEnabled() && stop_) stop_();
  event->accept();
}
