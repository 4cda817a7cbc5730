// A downloaded file's conversion keeps the system awake while it runs.
#include <gtest/gtest.h>

#include <memory>

#include "DownloadedItem.h"
#include "MacOSXManager.h"
#include "SystemPower.h"

TEST(DownloadedItemAwakeTest, AConversionHoldsTheSystemAwakeUntilItEndsOrTheRecordGoes) {
  auto power = std::make_shared<platform::RecordingPowerBackend>();
  platform::SystemPower::share().setBackend(power);
  auto item = DownloadedItem::create();
  item->mediaConvertStartTask(nullptr);
  EXPECT_TRUE(MacOSXManager::isKeepingAwake());
  EXPECT_EQ(power->heldCount(), 1);
  item->mediaConvertEndTask(nullptr);
  EXPECT_FALSE(MacOSXManager::isKeepingAwake());
  EXPECT_EQ(power->heldCount(), 0);

  // A record that goes away mid-conversion lets go too.
  item->mediaConvertStartTask(nullptr);
  EXPECT_EQ(power->heldCount(), 1);
  item.reset();
  EXPECT_FALSE(MacOSXManager::isKeepingAwake());
  EXPECT_EQ(power->heldCount(), 0);
  platform::SystemPower::share().setBackend(std::make_shared<platform::RecordingPowerBackend>());
}
