/*
 * Keeps the counts of finished and total tasks and mirrors them on the window icon and, over
 * D-Bus, on a launcher entry. The counting methods change the numbers and then call
 * changeDockIconWithNowNumber(), which draws the badge and publishes the signal; dockEndConvert()
 * takes both back. A run must be readied, directly or by a first dockAddNumber(), before finished
 * tasks count. The remembered icon and the badge's cache key tie the start of a run to its end.
 */
#include "DockProcessSetter.h"

#include "ImageNamed.h"

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusError>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QVariantMap>
#include <QtDebug>

#include <algorithm>

namespace {

constexpr qreal kTextAreaHeight = 50;
constexpr qreal kTextBottom = 25;

// The instance may be a plain QCoreApplication or not exist yet; the cast gives null in both
// cases, and the icon work is skipped.
bool haveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

QFont badgeFont() {
  QFont font = QGuiApplication::font();
  font.setPixelSize(30);  // 30 points: pixels at 1x
  return font;
}

QString badgeText(int now, int total) { return QStringLiteral("%1/%2").arg(now).arg(total); }

// The scale the badge is drawn at: the highest of the application's screens.
qreal applicationScale() {
  return haveGuiApplication() ? std::max<qreal>(1, qGuiApp->devicePixelRatio()) : 1;
}

}  // namespace

DockProcessSetter& DockProcessSetter::sharedDockProcessSetter() {
  static DockProcessSetter setter;
  return setter;
}

DockProcessSetter::DockProcessSetter() = default;

DockProcessSetter::~DockProcessSetter() {
  if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

void DockProcessSetter::dockReadyWithTotalTaskNumber(int n) {
  totalNumber_ = n;
  nowNumber_ = 0;
  isReady_ = true;
  // With n = 0 the run is ready but nothing is drawn or published; the first badge comes with a
  // later dockAddNumber() that raises the total.
  changeDockIconWithNowNumber(0, n);
}

void DockProcessSetter::dockAddNumber(int n) {
  if (!isReady_) {
    dockReadyWithTotalTaskNumber(n);
    return;
  }
  totalNumber_ += n;
  changeDockIconWithNowNumber(nowNumber_, totalNumber_);
}

void DockProcessSetter::dockFinishOneTask() {
  if (!isReady_) return;
  // Stops at the total: at 3 of 3 a further call leaves 3 and redraws the same badge.
  nowNumber_ = nowNumber_ < totalNumber_ ? nowNumber_ + 1 : totalNumber_;
  changeDockIconWithNowNumber(nowNumber_, totalNumber_);
}

void DockProcessSetter::dockFinishOneWithEndWhenAllFinished() {
  if (!isReady_) return;
  dockFinishOneTask();
  // With a total of 0 both counts are equal at once, so the first call ends the run.
  if (nowNumber_ == totalNumber_) dockEndConvert();
}

void DockProcessSetter::dockFinishAllTask() {
  if (!isReady_) return;
  nowNumber_ = totalNumber_;
  changeDockIconWithNowNumber(totalNumber_, totalNumber_);
}

void DockProcessSetter::dockEndConvert() {
  totalNumber_ = 0;
  nowNumber_ = 0;
  isReady_ = false;
  if (badgeShown_ && haveGuiApplication()) {
    // Back to the icon the application had before; an icon someone else set
    // meanwhile is theirs and stays.
    if (QGuiApplication::windowIcon().cacheKey() == installedKey_) {
      const QImage own = platform::imageNamed(QStringLiteral("NSApplicationIcon"));
      QGuiApplication::setWindowIcon(own.isNull() ? plainIcon_ : QIcon(QPixmap::fromImage(own)));
    }
  }
  badgeShown_ = false;
  installedKey_ = 0;
  // launcherShown_ is set once a visible update has been sent, so a run that did not reach the bus
  // sends no hide signal either.
  if (launcherShown_) publishLauncherEntry(0, 0, false);
}

void DockProcessSetter::rememberPlainIcon() {
  if (!haveGuiApplication()) return;
  const QIcon current = QGuiApplication::windowIcon();
  // Our own badge is not the application's icon.
  if (!badgeShown_ || current.cacheKey() != installedKey_) plainIcon_ = current;
}

QImage DockProcessSetter::applicationIcon() const {
  const QImage own = platform::imageNamed(QStringLiteral("NSApplicationIcon"));
  if (!own.isNull()) return own;
  if (plainIcon_.isNull()) return QImage();
  const qreal scale = applicationScale();
  return plainIcon_.pixmap(QSize(kIconSize, kIconSize), scale).toImage();
}

void DockProcessSetter::changeDockIconWithNowNumber(int now, int total) {
  if (total == 0) return;
  if (haveGuiApplication()) {
    // Must run before setWindowIcon(): afterwards the window icon is the badge, and the icon to
    // restore could no longer be read.
    rememberPlainIcon();
    const QImage picture = badgeImage(now, total, applicationIcon(), applicationScale());
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(picture)));
    // Read back from the application, the same place the later comparisons read, so that an
    // unchanged badge gives an equal key.
    installedKey_ = QGuiApplication::windowIcon().cacheKey();
    badgeShown_ = true;
  }
  publishLauncherEntry(now, total, true);
}

QRectF DockProcessSetter::textRect(const QString& text) {
  const QFontMetricsF metrics(badgeFont());
  // For a text measured 60 by 36 the result is x = (128 - 60) * 0.5 = 34 and y = 128 - 25 - 36 =
  // 67, which puts its bottom edge at 103.
  const QSizeF size = metrics
                          .boundingRect(QRectF(0, 0, kIconSize, kTextAreaHeight),
                                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, text)
                          .size();
  // The Part's geometry has its origin at the bottom left; the text's bottom
  // edge lies kTextBottom above the picture's bottom edge.
  return QRectF((kIconSize - size.width()) * 0.5, kIconSize - kTextBottom - size.height(), size.width(),
                size.height());
}

int DockProcessSetter::barFillWidth(int now, int total) {
  if (total == 0) return 0;
  // Multiplying before dividing keeps the fraction: 2 of 7 gives 240 / 7 = 34. The product is
  // taken in 64 bits because now * 120 would overflow an int above about 17.9 million.
  const qint64 width = qint64(now) * 120 / qint64(total);
  return int(std::clamp<qint64>(width, 0, 120));
}

QImage DockProcessSetter::badgeImage(int now, int total, const QImage& appIcon, qreal scale) {
  if (scale <= 0) scale = 1;
  const int side = qRound(kIconSize * scale);
  QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  // Set before the painter opens, so that all drawing below stays in points from 0 to 128 while
  // the image holds, at scale 2, 256 pixels a side.
  picture.setDevicePixelRatio(scale);
  if (total == 0) return picture;

  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!appIcon.isNull()) {
    // Source copies the icon's pixels with their alpha instead of blending. The mode has to return
    // to SourceOver, or the smoothed edges of the text would replace the icon beneath them with
    // translucent pixels.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRectF(0, 0, kIconSize, kIconSize), appIcon);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  // The Part's rectangles are measured from the bottom edge; here y grows
  // downwards, so a rectangle at y with height h starts at 128 - y - h.
  const QString text = badgeText(now, total);
  p.setFont(badgeFont());
  p.setPen(textColor());
  p.drawText(textRect(text), Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, text);

  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(4, kIconSize - 5 - 15, 120, 15));

  const int fill = barFillWidth(now, total);
  // The frame spans y 108 to 123 and the bar y 109 to 122, one point inside it at top and bottom.
  if (fill > 0) p.fillRect(QRectF(5, kIconSize - 6 - 13, fill, 13), barColor());
  return picture;
}

void DockProcessSetter::setLauncherBusAddress(const QString& address) {
  if (address == busAddress_) return;
  if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
  connectionName_.clear();
  busAddress_ = address;
  // The new bus has seen no entry yet, so there is nothing to hide on it. The connection itself is
  // made by the next publishLauncherEntry().
  launcherShown_ = false;
}

void DockProcessSetter::publishLauncherEntry(int now, int total, bool visible) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!busAddress_.isEmpty()) {
    if (connectionName_.isEmpty()) {
      // QtDBus keeps connections by name, and connecting under a name in use returns the existing
      // connection; the counter gives each new address a fresh one.
      static QAtomicInteger<int> counter;
      connectionName_ = QStringLiteral("razodev-launcher-entry-%1").arg(counter.fetchAndAddRelaxed(1));
      QDBusConnection::connectToBus(busAddress_, connectionName_);
    }
    bus = QDBusConnection(connectionName_);
  }
  if (!bus.isConnected()) return;  // no session bus: the icon alone shows the run

  QVariantMap properties;
  // The explicit qint64 fixes the D-Bus type as a 64-bit integer; a plain int would travel as a
  // 32-bit one.
  properties.insert(QStringLiteral("count"), QVariant::fromValue<qint64>(visible ? now : 0));
  properties.insert(QStringLiteral("count-visible"), visible);
  const double progress = visible && total != 0 ? std::clamp(double(now) / double(total), 0.0, 1.0) : 0.0;
  properties.insert(QStringLiteral("progress"), progress);
  properties.insert(QStringLiteral("progress-visible"), visible);
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kLauncherEntryPath),
                                                   QString::fromLatin1(kLauncherEntryInterface),
                                                   QString::fromLatin1(kLauncherEntrySignal));
  signal << QString::fromLatin1(kLauncherEntryAppUri) << properties;
  if (bus.send(signal))
    launcherShown_ = visible;
  else
    qWarning("DockProcessSetter: the launcher entry update was not sent: %s",
             qUtf8Printable(bus.lastError().message()));
}
