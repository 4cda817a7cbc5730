#include "MacOSXManager.h"

#include "SystemPower.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class MacOSXManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = std::make_shared<platform::RecordingPowerBackend>();
    platform::SystemPower::share().setBackend(backend);
    MacOSXManager::enabledPowersave(true);
    backend->clearCalls();
  }
  void TearDown() override {
    MacOSXManager::enabledPowersave(true);
    // Stay on a recording back end: tests never talk to the real service.
    platform::SystemPower::share().setBackend(std::make_shared<platform::RecordingPowerBackend>());
  }
  std::shared_ptr<platform::RecordingPowerBackend> backend;
};

TEST_F(MacOSXManagerTest, KeepsTheSystemAwakeUntilPowerSavingIsAllowed) {
  EXPECT_TRUE(MacOSXManager::enabledPowersave(false));
  EXPECT_TRUE(MacOSXManager::isKeepingAwake());
  ASSERT_EQ(backend->calls().size(), 1);
  EXPECT_TRUE(backend->calls()[0].startsWith("inhibit(idle:sleep|Razodev|")) << backend->calls()[0].toStdString();
  EXPECT_EQ(backend->heldCount(), 1);

  // A second "keep awake" keeps the one lock.
  EXPECT_TRUE(MacOSXManager::enabledPowersave(false));
  EXPECT_EQ(backend->calls().size(), 1);
  EXPECT_EQ(backend->heldCount(), 1);

  EXPECT_TRUE(MacOSXManager::enabledPowersave(true));
  EXPECT_FALSE(MacOSXManager::isKeepingAwake());
  EXPECT_EQ(backend->heldCount(), 0);
  EXPECT_EQ(backend->calls().last(), "release(1)");
  // Allowing it again releases nothing more.
  EXPECT_TRUE(MacOSXManager::enabledPowersave(true));
  EXPECT_EQ(backend->calls().size(), 2);
}

TEST_F(MacOSXManagerTest, RefusedLockIsReportedNotPretended) {
  backend->setFailure("Access denied");
  EXPECT_FALSE(MacOSXManager::enabledPowersave(false));
  EXPECT_FALSE(MacOSXManager::isKeepingAwake());
  EXPECT_EQ(backend->heldCount(), 0);
  // Once the service accepts, the next request takes the lock.
  backend->setFailure(QString());
  EXPECT_TRUE(MacOSXManager::enabledPowersave(false));
  EXPECT_EQ(backend->heldCount(), 1);
}

TEST_F(MacOSXManagerTest, LockIsReleasedThroughTheBackEndThatGaveIt) {
  ASSERT_TRUE(MacOSXManager::enabledPowersave(false));
  auto other = std::make_shared<platform::RecordingPowerBackend>();
  platform::SystemPower::share().setBackend(other);
  MacOSXManager::enabledPowersave(true);
  EXPECT_EQ(backend->heldCount(), 0);
  EXPECT_TRUE(other->calls().isEmpty());
}

TEST_F(MacOSXManagerTest, OneLockServesEveryHolderUntilTheLastLetsGo) {
  int convertList = 0, editList = 0;
  EXPECT_TRUE(MacOSXManager::keepAwake(&convertList, true));
  EXPECT_TRUE(MacOSXManager::keepAwake(&editList, true));
  EXPECT_TRUE(MacOSXManager::enabledPowersave(false));
  EXPECT_EQ(backend->heldCount(), 1);
  EXPECT_EQ(backend->calls().size(), 1);

  // Whoever ends first, the others keep the lock.
  MacOSXManager::keepAwake(&convertList, false);
  EXPECT_TRUE(MacOSXManager::isKeepingAwake());
  EXPECT_TRUE(MacOSXManager::enabledPowersave(true));
  EXPECT_TRUE(MacOSXManager::isKeepingAwake())
      << "allowing power saving dropped a running list's hold";
  EXPECT_TRUE(MacOSXManager::isHolding(&editList));
  EXPECT_FALSE(MacOSXManager::isHolding(&convertList));
  MacOSXManager::keepAwake(&convertList, false);  // twice: nothing more
  EXPECT_TRUE(MacOSXManager::isKeepingAwake());

  MacOSXManager::keepAwake(&editList, false);
  EXPECT_FALSE(MacOSXManager::isKeepingAwake());
  EXPECT_EQ(backend->heldCount(), 0);
  EXPECT_EQ(backend->calls(), QStringList({backend->calls().value(0), "release(1)"}));
}

TEST(MacOSXManagerVersionTest, EverySwitchedBehaviourIsAvailable) {
  for (const char* v : {"10.12.0", "10.9", "11.0", "99.0.0", ""}) EXPECT_TRUE(MacOSXManager::isOsGreaterthanOrEqual(v)) << v;
}

}  // namespace
