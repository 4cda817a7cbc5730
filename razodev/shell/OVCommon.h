#pragma once
// Keeps the display awake during playback and styles menu titles.

#include "AttributedString.h"

#include <QColor>
#include <QFont>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

class QMenu;

namespace platform {
class PowerBackend;
}

class OVCommon {
 public:
  static OVCommon& share();

  // true: lets the display sleep again (releases a held lock). false: keeps
  // the display awake ("Player is in playback.") until called with true;
  // calling it again while the lock is held keeps the one lock.
  void enablePowerSave(bool enable);
  // The id of the held display-sleep lock; 0 when none is held.
  quint64 nonSleepHandler() const;

  // Every item's title gets the colour, the alignment and tail truncation
  // (and the font). The colour is set on the menu's palette and on each
  // action as the property "titleColor"; alignment and truncation, which a
  // standard menu cannot show, are set on each action as the properties
  // "titleAlignment" and "titleElideMode" for menus that draw their items.
  void setMenu(QMenu* menu, const QColor& color, Qt::Alignment alignment);
  void setMenu(QMenu* menu, const QColor& color, const QFont& titleFont, Qt::Alignment alignment);

  AttributedString attributedStringWithText(const QString& text, const QFont& font,
                                            const QColor& color,
                                            const std::optional<ParagraphStyle>& paragraph) const;
  AttributedString attributedStringWithText(const QString& text, const QColor& color,
                                            const std::optional<ParagraphStyle>& paragraph) const;
  // The same colour as an RGB colour with its four components.
  QColor CGColorCreateDeviceRGBFromNSColor(const QColor& color) const;

  OVCommon();
  ~OVCommon();  // releases a held lock
  OVCommon(const OVCommon&) = delete;
  OVCommon& operator=(const OVCommon&) = delete;

 private:
  void styleMenu(QMenu* menu, const QColor& color, const std::optional<QFont>& font,
                 Qt::Alignment alignment);

  mutable QMutex mutex_;
  quint64 nonSleepHandler_ = 0;
  std::shared_ptr<platform::PowerBackend> lockBackend_;  // the back end that holds the lock
};
