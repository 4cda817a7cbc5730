#include "CommonUtilities.h"

#include "Bundle.h"
#include "IM_Logger.h"
#include "PropertyList.h"
#include "SystemPower.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QGuiApplication>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <unistd.h>

static_assert(kAEShutDown == platform::SystemPower::ShutDownEvent && kAESleep == platform::SystemPower::SleepEvent);

bool MakeSureFolderExist(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo fi(path);
  if (fi.isDir()) return true;
  if (fi.exists() || fi.isSymLink()) return false;  // something else lies there
  return QDir().mkpath(path);
}

int getCPUNumber() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (n < 0) return -1;
  return n < 1 ? 1 : static_cast<int>(n);
}

QVariant ValueForKeyInInfoPlist(const QString& key) {
  if (key.isEmpty()) return {};
  return platform::Bundle::main().infoDictionary().value(key);
}

QVariant ValueForKeyInLocalizedInfoDictionary(const QString& key) {
  if (key.isEmpty()) return {};
  return platform::Bundle::main().localizedInfoDictionary().value(key);
}

int SendAppleEventToSystemProcess(std::uint32_t eventId) {
  if (eventId != kAEShutDown && eventId != kAESleep) {
    IM_Logger::share().error("SendAppleEventToSystemProcess: unknown event 0x%08x", eventId);
    return -1;
  }
  QString error;
  if (!platform::SystemPower::share().sendSystemEvent(eventId, &error)) {
    IM_Logger::share().error(QStringLiteral("SendAppleEventToSystemProcess: %1").arg(error));
    return -2;
  }
  return 0;
}

QString MD5String(const QString& path) {
  if (path.isEmpty()) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Md5);
  qint64 total = 0;
  char buffer[1 << 16];
  for (;;) {
    const qint64 n = file.read(buffer, sizeof buffer);
    if (n < 0) return {};
    if (n == 0) break;
    hash.addData(QByteArrayView(buffer, n));
    total += n;
  }
  if (total == 0) return {};
  return QString::fromLatin1(hash.result().toHex());
}

namespace {
// Window systems without a compositor for window opacity (the offscreen and
// minimal platforms) still get the fade's timing, only without the fading.
bool platformFadesWindows() {
  const QString name = QGuiApplication::platformName();
  return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}
}  // namespace

void fadeWindow(QWidget* showWindow, QWidget* hideWindow) {
  if (!showWindow && !hideWindow) return;
  constexpr int kDurationMs = 500;
  const bool fades = platformFadesWindows();
  QPointer<QWidget> toShow(showWindow), toHide(hideWindow);
  const double hideStart = (toHide && toHide->isVisible()) ? toHide->windowOpacity() : 0.0;
  if (toShow) {
    if (fades) toShow->setWindowOpacity(0.0);
    toShow->show();
  }
  QVariantAnimation fade;
  fade.setDuration(kDurationMs);
  fade.setStartValue(0.0);
  fade.setEndValue(1.0);
  QObject::connect(&fade, &QVariantAnimation::valueChanged, &fade, [&](const QVariant& v) {
    if (!fades) return;
    const double t = v.toDouble();
    if (toShow) toShow->setWindowOpacity(t);
    if (toHide && toHide->isVisible()) toHide->setWindowOpacity(hideStart * (1.0 - t));
  });
  // The fade runs to its end before the call returns; user input waits.
  QEventLoop loop;
  QObject::connect(&fade, &QAbstractAnimation::finished, &loop, &QEventLoop::quit);
  fade.start();
  if (fade.state() == QAbstractAnimation::Running) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (toHide) {
    toHide->hide();
    if (fades) toHide->setWindowOpacity(1.0);
  }
  if (toShow && fades) toShow->setWindowOpacity(1.0);
}

QStringList externalSubtitleLanguages() {
  static const QStringList languages = [] {
    QStringList list;
    const QString path = platform::Bundle::main().pathForResource(
        QStringLiteral("SubtitleLanguagesParam"), QStringLiteral("plist"));
    if (path.isEmpty()) return list;
    const std::optional<QVariant> root = platform::PropertyList::readFile(path);
    if (!root || root->typeId() != QMetaType::QVariantMap) {
      IM_Logger::share().error("SubtitleLanguagesParam.plist cannot be read");
      return list;
    }
    for (const QVariant& v : root->toMap().value(QStringLiteral("SupportLanguages")).toList())
      if (!v.toString().isEmpty()) list << v.toString();
    return list;
  }();
  return languages;
}

QImage getImageWithPicPath(const QString& path, double width, double height) {
  if (width <= 0 || height <= 0) {
    width = 108;
    height = 72;
  }
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QImage source = reader.read();
  if (source.isNull() || source.width() <= 0 || source.height() <= 0) return {};

  const double factor = std::max(source.width() / width, source.height() / height);
  const double w = source.width() / factor;
  const double h = source.height() / factor;

  QImage out(qRound(width), qRound(height), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::black);
  QPainter p(&out);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setOpacity(1.0);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF((width - w) * 0.5, (height - h) * 0.5, w, h), source,
              QRectF(0, 0, source.width(), source.height()));
  p.end();
  return out;
}

void setBtnTitleColorWithSize(QAbstractButton* button, const QColor& color, double size) {
  if (!button) return;
  QPalette pal = button->palette();
  for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
    pal.setColor(role, color);
  button->setPalette(pal);
  // Sizes are in the interface's logical pixels, as the skin's metrics are.
  QFont font = QApplication::font();
  if (size > 0) font.setPixelSize(std::max(1, qRound(size)));
  button->setFont(font);
}
