#include "TimingAlertWnd.h"

#include "Bundle.h"
#include "MGHoverButton.h"

#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace {

QString localized(const QString& text) { return platform::Bundle::main().localizedString(text); }

// Fills a translated format's "%@" and "%d" in the order they come.
QString fillFormat(QString format, const QString& object, int number) {
  const qsizetype at = format.indexOf(QLatin1String("%@"));
  if (at >= 0 && !object.isNull()) format.replace(at, 2, object);
  const qsizetype d = format.indexOf(QLatin1String("%d"));
  if (d >= 0) format.replace(d, 2, QString::number(number));
  return format;
}

constexpr int kButtonWidth = 112;
constexpr int kButtonHeight = 28;
constexpr int kMargin = 20;

}  // namespace

TimingAlertWnd::TimingAlertWnd(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(false);
  timer_.setInterval(tickIntervalMs_);
  connect(&timer_, &QTimer::timeout, this, &TimingAlertWnd::startCountingDown);
  loadWindow();
}

TimingAlertWnd::~TimingAlertWnd() {
  timer_.stop();
  delete window_.data();
}

void TimingAlertWnd::setTickInterval(int milliseconds) {
  tickIntervalMs_ = milliseconds < 0 ? 0 : milliseconds;
}

QDialog* TimingAlertWnd::window() {
  if (!window_) loadWindow();
  return window_;
}

void TimingAlertWnd::loadWindow() {
  auto* dialog = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  dialog->setObjectName(QStringLiteral("TimingAlertWnd"));
  dialog->setFixedSize(kWidth, kHeight);
  window_ = dialog;

  lblTiming_ = new QLabel(dialog);
  lblTiming_->setGeometry(kMargin, 18, kWidth - 2 * kMargin, 36);
  lblTiming_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  lblTiming_->setWordWrap(true);

  btnCommitNow_ = new MGHoverButton(dialog);
  btnCommitNow_->setGeometry(kWidth - kMargin - kButtonWidth, kHeight - 18 - kButtonHeight, kButtonWidth,
                             kButtonHeight);
  btnCommitNow_->setAction([this](QObject* sender) { clickNowButton(sender); });

  btnCancel_ = new MGHoverButton(dialog);
  btnCancel_->setGeometry(kWidth - kMargin - 2 * kButtonWidth - 12, kHeight - 18 - kButtonHeight, kButtonWidth,
                          kButtonHeight);
  btnCancel_->setAction([this](QObject* sender) { clickCancelButton(sender); });

  // Escape and the close box cancel, as the Cancel button does.
  connect(dialog, &QDialog::rejected, this, &TimingAlertWnd::rejectedByUser);
  // The window goes with the window it was a sheet of: the count stops with
  // it, and the next countdown makes a new window.
  connect(dialog, &QObject::destroyed, this, [this] {
    timer_.stop();
    lblTiming_ = nullptr;
    btnCancel_ = nullptr;
    btnCommitNow_ = nullptr;
  });
  windowDidLoad();
}

void TimingAlertWnd::windowDidLoad() {
  window_->setAutoFillBackground(true);
  QPalette background = window_->palette();
  background.setColor(QPalette::Window, QColor(221, 221, 221));
  window_->setPalette(background);

  QPalette text = lblTiming_->palette();
  text.setColor(QPalette::WindowText, QColor(52, 49, 58));
  lblTiming_->setPalette(text);
  QFont font = QGuiApplication::font();
  font.setPixelSize(14);
  lblTiming_->setFont(font);

  btnCancel_->setButtonDisplayType(3);
  btnCommitNow_->setButtonDisplayType(3);
  btnCancel_->setTitle(localized(QStringLiteral("Cancel")));
}

QString TimingAlertWnd::timingText(int code, int seconds) {
  switch (code) {
    case 4:
      return fillFormat(localized(QStringLiteral("Quit %@ in %d seconds.")), QStringLiteral("Razodev"), seconds);
    case 3:
      return fillFormat(localized(QStringLiteral("Sleep in %d seconds.")), QString(), seconds);
    case 2:
      return fillFormat(localized(QStringLiteral("Shutdown in %d seconds.")), QString(), seconds);
    default:
      return QString();
  }
}

QString TimingAlertWnd::commitTitle(int code) {
  switch (code) {
    case 2: return localized(QStringLiteral("Shutdown Now"));
    case 3: return localized(QStringLiteral("Sleep Now"));
    case 4: return localized(QStringLiteral("Quit Now"));
    default: return QString();
  }
}

void TimingAlertWnd::countDownByCode(int code, int duration, QWidget* forWindow) {
  // A countdown still running ends here, without a word to the delegate.
  timer_.stop();
  if (window_ && window_->isVisible()) endSheet();
  window();  // made again if its parent window took it along

  nCode_ = code;
  nDuration_ = duration;
  btnCommitNow_->setTitle(commitTitle(code));
  btnCancel_->setTitle(localized(QStringLiteral("Cancel")));
  // Before the first tick the sheet shows the whole count.
  const QString text = timingText(code, duration);
  if (!text.isNull()) lblTiming_->setText(text);

  timer_.setInterval(tickIntervalMs_);
  timer_.start();
  beginSheet(forWindow);
}

void TimingAlertWnd::beginSheet(QWidget* forWindow) {
  QWidget* parent = forWindow ? forWindow->window() : nullptr;
  if (window_->parentWidget() != parent) window_->setParent(parent, window_->windowFlags());
  if (parent) {
    // Dropped from the top of the parent window, centred across it.
    const QRect pf = parent->geometry();
    window_->move(pf.x() + (pf.width() - kWidth) / 2, pf.y());
  }
  window_->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void TimingAlertWnd::endSheet() {
  if (window_) window_->hide();
}

void TimingAlertWnd::startCountingDown() {
  // One second off the count per tick, whatever the tick interval.
  nDuration_ = nDuration_ - 1;
  if (nDuration_ >= 0) {
    const QString text = timingText(nCode_, nDuration_);
    if (!text.isNull() && lblTiming_) lblTiming_->setText(text);
    return;
  }
  clickNowButton(nullptr);
}

void TimingAlertWnd::clickNowButton(QObject* sender) {
  (void)sender;
  timer_.stop();
  endSheet();
  if (delegate_) delegate_->excuteTaskRightNowByCode(nCode_);
}

void TimingAlertWnd::clickCancelButton(QObject* sender) {
  (void)sender;
  timer_.stop();
  endSheet();
  if (delegate_) delegate_->cancelTimingTask();
}

void TimingAlertWnd::rejectedByUser() {
  // Escape or the close box: the sheet is already hidden.
  if (timer_.isActive()) clickCancelButton(nullptr);
}
