#include "OVCommon.h"

#include "IM_Logger.h"
#include "SystemPower.h"

#include <QAction>
#include <QMenu>
#include <QMutexLocker>
#include <QPalette>

namespace {
// Keeping the display awake means holding off the idle action.
const char kDisplaySleepLock[] = "idle";
const char kLockOwner[] = "Razodev";
const char kPlaybackReason[] = "Player is in playback.";
}  // namespace

OVCommon& OVCommon::share() {
  static OVCommon instance;
  return instance;
}

OVCommon::OVCommon() = default;

OVCommon::~OVCommon() { enablePowerSave(true); }

void OVCommon::enablePowerSave(bool enable) {
  QMutexLocker lock(&mutex_);
  if (enable) {
    if (nonSleepHandler_ != 0 && lockBackend_) lockBackend_->release(nonSleepHandler_);
    nonSleepHandler_ = 0;
    lockBackend_.reset();
    return;
  }
  if (nonSleepHandler_ != 0) return;
  std::shared_ptr<platform::PowerBackend> backend = platform::SystemPower::share().backend();
  QString error;
  const quint64 handle =
      backend ? backend->inhibit(QLatin1String(kDisplaySleepLock), QLatin1String(kLockOwner),
                                 QLatin1String(kPlaybackReason), &error)
              : 0;
  if (handle == 0) {
    IM_Logger::share().error(QStringLiteral("Can't disable powersave %1").arg(error).trimmed());
    return;
  }
  nonSleepHandler_ = handle;
  lockBackend_ = std::move(backend);
}

quint64 OVCommon::nonSleepHandler() const {
  QMutexLocker lock(&mutex_);
  return nonSleepHandler_;
}

void OVCommon::styleMenu(QMenu* menu, const QColor& color, const std::optional<QFont>& font,
                         Qt::Alignment alignment) {
  if (!menu) return;
  QPalette pal = menu->palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    pal.setColor(role, color);
  menu->setPalette(pal);
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    action->setProperty("titleColor", color);
    action->setProperty("titleAlignment", static_cast<int>(alignment));
    action->setProperty("titleElideMode", static_cast<int>(Qt::ElideRight));
    if (font) action->setFont(*font);
  }
}

void OVCommon::setMenu(QMenu* menu, const QColor& color, Qt::Alignment alignment) {
  styleMenu(menu, color, std::nullopt, alignment);
}

void OVCommon::setMenu(QMenu* menu, const QColor& color, const QFont& titleFont,
                       Qt::Alignment alignment) {
  styleMenu(menu, color, titleFont, alignment);
}

AttributedString OVCommon::attributedStringWithText(const QString& text, const QFont& font,
                                                    const QColor& color,
                                                    const std::optional<ParagraphStyle>& paragraph) const {
  AttributedString s = attributedStringWithText(text, color, paragraph);
  s.attributes.font = font;
  return s;
}

AttributedString OVCommon::attributedStringWithText(const QString& text, const QColor& color,
                                                    const std::optional<ParagraphStyle>& paragraph) const {
  AttributedString s;
  s.text = text;
  if (color.isValid()) s.attributes.color = color;
  s.attributes.paragraph = paragraph;
  return s;
}

QColor OVCommon::CGColorCreateDeviceRGBFromNSColor(const QColor& color) const {
  return color.toRgb();
}
