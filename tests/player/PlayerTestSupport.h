#pragma once
// Shared pieces of the player window tests: a list delegate that records
// what the window asks, and a fixture holding one window with the recording
// power back end.

#include "MediaFixtures.h"
#include "MediaPlayerListDelegate.h"
#include "MediaPlayerWinCtrl.h"
#include "OVUltraPlayer.h"
#include "SystemPower.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <memory>

namespace playertest {

// Hands out its requests in order, wrapping round like the pages do, and
// records every question.
class RecordingListDelegate : public MediaPlayerListDelegate {
 public:
  MediaPlayerItemPtr nextPlayItem() override {
    calls << QStringLiteral("nextPlayItem");
    if (items.isEmpty()) return nullptr;
    index = (index + 1) % int(items.size());
    return items.at(index);
  }
  MediaPlayerItemPtr previousItem() override {
    calls << QStringLiteral("previousItem");
    if (items.isEmpty()) return nullptr;
    index = (index - 1 + int(items.size())) % int(items.size());
    return items.at(index);
  }
  bool nextPlayItemEnabled() override {
    calls << QStringLiteral("nextPlayItemEnabled");
    return enabled;
  }

  QList<MediaPlayerItemPtr> items;
  int index = 0;
  bool enabled = false;
  QStringList calls;
};

class PlayerWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("SPOOLVIEW_AO")) qputenv("SPOOLVIEW_AO", "null");
    power = std::make_shared<platform::RecordingPowerBackend>();
    platform::SystemPower::share().setBackend(power);
    ctrl = std::make_unique<MediaPlayerWinCtrl>();
    ctrl->setListDelegate(&list);
  }
  void TearDown() override {
    if (ctrl) ctrl->setListDelegate(nullptr);
    ctrl.reset();
    platform::SystemPower::share().setBackend(std::make_shared<platform::RecordingPowerBackend>());
  }

  OVUltraPlayer* engine() const { return ctrl->ultraPlayer(); }
  int status() const { return engine() ? engine()->playStatus() : -1; }

  // Plays `path` as the downloaded-files page does and waits for playback.
  bool playAndWait(const QString& path, int timeoutMs = 15000) {
    ctrl->playItem(MediaPlayerItem::playItemWithFilePath(path));
    return waitPlaying(timeoutMs);
  }
  bool waitPlaying(int timeoutMs = 15000) {
    return testsupport::waitFor(
        [this] { return status() == OVUltraPlayer::kStatusPlaying && !ctrl->playButtonInPlayState(); }, timeoutMs);
  }

  std::shared_ptr<platform::RecordingPowerBackend> power;
  RecordingListDelegate list;
  std::unique_ptr<MediaPlayerWinCtrl> ctrl;
};

}  // namespace playertest
