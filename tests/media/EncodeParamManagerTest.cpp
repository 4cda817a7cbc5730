// The encode parameter manager over the shipped catalogue with a fake
// settings window; the picker's entry helpers and the sharing-site formats.

#include "EnCodecParamsManager.h"
#include "EncFormatMgr.h"
#include "EncFormatMgrSocialNetworks.h"
#include "FormatCategory.h"
#include "FileReplacementCounter.h"
#include "FormatItemFormatSelector.h"
#include "Paths.h"
#include "TestSupport.h"
#include "PropertyList.h"
#include "UserDefaults.h"
#include "VuvavadorFunctions.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

const QString kB = QStringLiteral("Razodev");

std::unique_ptr<tagEncodeParamEx> zeroRecord() {
  auto r = std::make_unique<tagEncodeParamEx>();
  std::memset(static_cast<void*>(r.get()), 0, sizeof(tagEncodeParamEx));
  return r;
}

// A settings window that does what the test says.
struct WindowScript {
  int code = EncodeSettingsWindow::kStopCode;
  QString title;
  bool customInput = false;
  bool askDelegate = false;           // Create/Save: ask willDoneIfContinue first
  std::function<void(tagEncodeParamEx*)> edit;
  // What happened.
  int created = 0;
  bool delegateAnswer = false;
  FormatItemPtr shownItem;
};

class FakeWindow : public EncodeSettingsWindow {
 public:
  explicit FakeWindow(WindowScript* s) : s_(s), record_(zeroRecord()) { ++s_->created; }
  void setDelegate(EncodeSettingsWindowDelegate* d) override { delegate_ = d; }
  void setFormatItem(const FormatItemPtr& item, const tagEncodeParamEx* param) override {
    if (!item || !param) return;
    item_ = item;
    *record_ = *param;
    s_->shownItem = item;
  }
  int runModal() override {
    if (s_->edit) s_->edit(record_.get());
    if (s_->askDelegate) {
      bool ok = false;
      if (delegate_) delegate_->willDoneIfContinue(&ok);
      s_->delegateAnswer = ok;
      hasCustom_ = ok && s_->customInput;
      return ok ? kStopCode : kAbortCode;
    }
    hasCustom_ = s_->customInput;
    return s_->code;
  }
  bool hasCustomInput() const override { return hasCustom_; }
  QString title() const override { return s_->title; }
  const tagEncodeParamEx* encodeParam() const override { return record_.get(); }
  FormatItemPtr curFormatItem() const override { return item_; }
  QRect frame() const override { return QRect(10, 20, 540, 498); }

 private:
  WindowScript* s_;
  std::unique_ptr<tagEncodeParamEx> record_;
  EncodeSettingsWindowDelegate* delegate_ = nullptr;
  FormatItemPtr item_;
  bool hasCustom_ = false;
};

struct RecordingDelegate : EnCodecParamsManagerDelegate {
  QStringList calls;
  QString videoFourCC, audioFourCC;   // null: answer nothing
  bool answersSuccess = true;
  QList<int> recentAtSuccess;
  EncFormatMgr* catalogue = nullptr;
  void beginAddCustomFormat() override { calls << "begin"; }
  void endAddCustomFormat() override { calls << "end"; }
  QString defaultVideoFourCC() override { return videoFourCC; }
  QString defaultAudeoFourCC() override { return audioFourCC; }
  void changedCurrentForamt(const FormatItemPtr& item) override {
    calls << QStringLiteral("format %1").arg(item ? item->iD() : -1);
  }
  void changedCurrentParam(const FormatItemPtr& item) override {
    calls << QStringLiteral("param %1").arg(item ? item->iD() : -1);
  }
  bool answersAddCustomFormatSuccessed() const override { return answersSuccess; }
  void addCustomFormatSuccessed(int id) override {
    calls << QStringLiteral("added %1").arg(id);
    if (catalogue)
      for (const auto& item : catalogue->recently()) recentAtSuccess << item->iD();
  }
};

class EncodeParamManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString folder = testsupport::homeDir() + "/params-" +
                           QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QDir().mkpath(folder);
    catalogue_ = EncFormatMgr::loadManager(testsupport::sourceDir() + "/resources/Format.pro",
                                           folder + "/CustomFormat2.pro");
    ASSERT_TRUE(catalogue_->isLoaded());
    auto& defaults = platform::UserDefaults::standard();
    for (const QString& key : defaults.persistentDomain().keys()) defaults.removeObjectForKey(key);
    EnCodecParamsManager::setSettingsWindowFactory([this] { return std::make_unique<FakeWindow>(&script_); });
    EnCodecParamsManager::setMessageHook([this](const QString& text, const QRect& frame) {
      messages_ << text;
      messageFrame_ = frame;
    });
    delegate_.catalogue = catalogue_.get();
  }
  void TearDown() override {
    EnCodecParamsManager::setSettingsWindowFactory(nullptr);
    EnCodecParamsManager::setMessageHook(nullptr);
  }
  std::unique_ptr<EnCodecParamsManager> makeManager() {
    auto m = std::make_unique<EnCodecParamsManager>(catalogue_.get());
    m->setDelegate(&delegate_);
    return m;
  }
  FormatItemPtr entry(const QString& sub, const QString& title) const {
    for (const auto& top : catalogue_->formatCategorys())
      for (const auto& c : top->subCategories())
        if (c->title() == sub)
          for (const auto& item : c->formatItems())
            if (item->title() == title) return item;
    return nullptr;
  }
  static qint64 stored(const QString& key) { return platform::UserDefaults::standard().integerForKey(key); }

  std::unique_ptr<EncFormatMgr> catalogue_;
  WindowScript script_;
  RecordingDelegate delegate_;
  QStringList messages_;
  QRect messageFrame_;
};

TEST_F(EncodeParamManagerTest, StartTakesTheStoredFormatOrTheDefault) {
  auto m = makeManager();
  EXPECT_EQ(m->currentFormatID(), 47);
  EXPECT_EQ(m->defaultFormatID(), 47);
  EXPECT_EQ(m->defaultCategoryID(), 7);
  EXPECT_EQ(m->currentCategoryID(), 7);
  auto expected = zeroRecord();
  expected->video.nResizeStyle = 1;
  catalogue_->formatItemForID(47)->getDefaultSettings(expected.get());
  EXPECT_EQ(std::memcmp(m->currntEncodeParam(), expected.get(), sizeof(tagEncodeParamEx)), 0);
  EXPECT_TRUE(m->currentFormatName().isNull());
  EXPECT_TRUE(m->currentDeviceName().isNull());

  platform::UserDefaults::standard().setInteger(69, kB + "/LastUsedFormatID");
  auto audio = makeManager();
  EXPECT_EQ(audio->currentFormatID(), 69);
  EXPECT_NE(audio->currntEncodeParam()->bVideoDisable, 0);
  EXPECT_EQ(audio->currntEncodeParam()->video.nResizeStyle, 1);

  platform::UserDefaults::standard().setInteger(424242, kB + "/LastUsedFormatID");
  EXPECT_EQ(makeManager()->currentFormatID(), 47) << "a deleted custom format falls back to the default";
}

TEST_F(EncodeParamManagerTest, SelectingAFormatStoresTheLastUsedSettings) {
  auto m = makeManager();
  m->selectedFormatForID(100062);
  EXPECT_EQ(m->currentFormatID(), 100062);
  EXPECT_EQ(delegate_.calls, QStringList{"format 100062"});
  EXPECT_EQ(stored(kB + "/LastUsedFormatID"), 100062);
  EXPECT_EQ(stored(kB + "LastUsedEnc/VideoWidth"), 1920);
  EXPECT_EQ(stored(kB + "LastUsedEnc/VideoHeight"), 1080);
  EXPECT_EQ(stored(kB + "LastUsedEnc/FourCC"), qint64(StringToFourCC("MMP4")));
  EXPECT_EQ(stored(kB + "LastUsedEnc/VideoFourCC"), qint64(StringToFourCC("H264")));
  EXPECT_EQ(stored(kB + "LastUsedEnc/AudioChnanel"), 2);
  EXPECT_EQ(stored(kB + "LastUsedEnc/AudioBitrate"), 192000);
  EXPECT_EQ(stored(kB + "LastUsedEnc/EncAutoFlag"), 4);

  // The same, a negative or an unknown id changes nothing.
  for (int id : {100062, -3, 123456}) m->selectedFormatForID(id);
  EXPECT_EQ(m->currentFormatID(), 100062);
  EXPECT_EQ(delegate_.calls.size(), 1);
  EXPECT_EQ(makeManager()->currentFormatID(), 100062);

  auto& defaults = platform::UserDefaults::standard();
  for (auto [rate, expected] : {std::pair{30000.0 / 1001, 29.97}, {29.97002997, 29.97}, {23.976, 23.97}, {25.0, 25.0}}) {
    m->currntEncodeParam()->video.dFrameRate = rate;
    m->saveUserDefineEncodeParam();
    EXPECT_DOUBLE_EQ(defaults.doubleForKey(kB + "LastUsedEnc/VideoFramerate"), expected) << rate;
  }
}

TEST_F(EncodeParamManagerTest, AFormatPickWritesThePreferencesOnce) {
  auto& defaults = platform::UserDefaults::standard();
  auto m = makeManager();
  ASSERT_TRUE(defaults.synchronize());
  const QString file = defaults.filePath();
  ASSERT_TRUE(QDir().mkpath(platform::Paths::preferences()));
  testsupport::FileReplacementCounter writes(file);
  ASSERT_TRUE(writes.isValid());

  QElapsedTimer timer;
  timer.start();
  m->selectedFormatForID(100062);
  const qint64 pickUs = timer.nsecsElapsed() / 1000;
  // Every setting of the pick is there at once; the file has not been
  // rewritten for each of them.
  EXPECT_EQ(stored(kB + "/LastUsedFormatID"), 100062);
  EXPECT_EQ(stored(kB + "LastUsedEnc/EncAutoFlag"), 4);
  const int duringPick = writes.count();
  ASSERT_TRUE(defaults.synchronize());
  const int afterSynchronize = writes.count();
  std::printf("one format pick: %lld us, %d file writes during it, %d once synchronized\n",
              static_cast<long long>(pickUs), duringPick, afterSynchronize);
  EXPECT_EQ(duringPick, 0);
  EXPECT_EQ(afterSynchronize, 1);
  const QVariantMap onDisk = platform::PropertyList::readFile(file).value_or(QVariant()).toMap();
  EXPECT_EQ(onDisk.value(kB + "/LastUsedFormatID"), QVariant(qint64(100062)));
  EXPECT_EQ(onDisk.value(kB + "LastUsedEnc/VideoWidth"), QVariant(qint64(1920)));
}

TEST_F(EncodeParamManagerTest, WebAndDeviceQuestions) {
  auto m = makeManager();
  struct Case { int id; bool http; };
  const int hdMp4 = catalogue_->formatItemForTitle("HD MP4")->iD();
  for (const Case& c : {Case{84, true}, Case{86, true}, Case{100061, false}, Case{hdMp4, true}, Case{69, false}}) {
    m->selectedFormatForID(c.id);
    EXPECT_EQ(m->currentFormatIsHttpMP4(), c.http) << c.id;
  }
  const FormatItemPtr tv = catalogue_->formatItemForTitle("The new Apple TV");
  ASSERT_NE(tv, nullptr);
  m->selectedFormatForID(tv->iD());
  EXPECT_EQ(m->currentCategoryID(), 1);
  EXPECT_EQ(m->currentFormatName(), "appletv-thenewappletv");
  EXPECT_EQ(m->currentDeviceName(), "thenewappletv");
}

TEST_F(EncodeParamManagerTest, EditingRunsTheWindowAndKeepsItsRecord) {
  auto m = makeManager();
  script_.code = EncodeSettingsWindow::kStopCode;
  script_.edit = [](tagEncodeParamEx* r) {
    r->video.nWidth = 1280;
    r->video.nHeight = 720;
  };
  m->editFormatForID(47, false);
  EXPECT_EQ(script_.created, 1);
  EXPECT_EQ(script_.shownItem, catalogue_->formatItemForID(47));
  EXPECT_EQ(m->currntEncodeParam()->video.nWidth, 1280);
  EXPECT_EQ(stored(kB + "LastUsedEnc/VideoWidth"), 1280);
  EXPECT_EQ(delegate_.calls, (QStringList{"begin", "param 47", "end"}));

  // Cancel keeps the manager's record.
  delegate_.calls.clear();
  script_.code = EncodeSettingsWindow::kAbortCode;
  script_.edit = [](tagEncodeParamEx* r) { r->video.nWidth = 640; };
  m->editFormatForID(47, false);
  EXPECT_EQ(m->currntEncodeParam()->video.nWidth, 1280);
  EXPECT_EQ(delegate_.calls, (QStringList{"begin", "end"}));

  // Another format becomes current first (its defaults replace the preset codecs).
  delegate_.calls.clear();
  delegate_.videoFourCC = "HEVC";
  script_.code = EncodeSettingsWindow::kStopCode;
  script_.edit = nullptr;
  m->editFormatForID(100061, false);
  EXPECT_EQ(m->currentFormatID(), 100061);
  EXPECT_EQ(FourCCToString(m->currntEncodeParam()->video.dwFourCC), "H264");
  EXPECT_EQ(delegate_.calls, (QStringList{"begin", "format 100061", "param 100061", "end"}));

  // An unknown id opens nothing but still presets the delegate's codecs.
  delegate_.calls.clear();
  delegate_.audioFourCC = "AC3 ";
  m->editFormatForID(999999, true);
  EXPECT_EQ(script_.created, 3);
  EXPECT_EQ(m->currentFormatID(), 100061);
  EXPECT_EQ(FourCCToString(m->currntEncodeParam()->video.dwFourCC), "HEVC");
  EXPECT_EQ(FourCCToString(m->currntEncodeParam()->audio.dwFourCC), "AC3 ");
  EXPECT_EQ(delegate_.calls, (QStringList{"begin", "end"}));
  delegate_.calls.clear();
  m->editFormatForID(-1, false);
  EXPECT_TRUE(delegate_.calls.isEmpty());
}

TEST_F(EncodeParamManagerTest, CreatingACustomFormatThroughTheWindow) {
  auto m = makeManager();
  const FormatItemPtr base = entry("MP4", "HD 1080P");
  ASSERT_NE(base, nullptr);
  script_.askDelegate = true;
  script_.customInput = true;
  script_.title = "MP4-custom0";
  script_.edit = [](tagEncodeParamEx* r) { r->video.nBitrate = 2500000; };
  m->editFormatForID(base->iD(), false);
  ASSERT_TRUE(script_.delegateAnswer);
  const FormatItemPtr added = catalogue_->formatItemForTitle("MP4-custom0");
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->isCustomFormat());
  EXPECT_EQ(m->currentFormatID(), added->iD());
  EXPECT_EQ(stored(kB + "/LastUsedFormatID"), added->iD());
  EXPECT_EQ(added->videoBitrate(), 2500);
  const QString addedId = QString::number(added->iD());
  EXPECT_EQ(delegate_.calls, (QStringList{"begin", QString("format %1").arg(base->iD()), "added " + addedId,
                                          "format " + addedId, "end"}));
  EXPECT_EQ(delegate_.recentAtSuccess.value(0), added->iD()) << "marked recent before the delegate hears of it";
  EXPECT_TRUE(messages_.isEmpty());

  // Saving the custom format under its own name is accepted; under another entry's name refused.
  script_.title = "MP4-custom0";
  script_.edit = [](tagEncodeParamEx* r) { r->video.nBitrate = 2000000; };
  m->editFormatForID(added->iD(), false);
  EXPECT_TRUE(script_.delegateAnswer);
  EXPECT_TRUE(messages_.isEmpty());

  script_.title = "HD 720P";
  m->editFormatForID(added->iD(), false);
  EXPECT_FALSE(script_.delegateAnswer);
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_.first(), "An item with the same name already exists, please use a different name.");
  EXPECT_EQ(messageFrame_, QRect(10, 20, 540, 498));

  m->deleteCustomFormatForID(added->iD());
  EXPECT_EQ(catalogue_->formatItemForID(added->iD()), nullptr);
}

TEST_F(EncodeParamManagerTest, ClosingCheckRefusesEmptyAndDuplicateNames) {
  auto m = makeManager();
  script_.askDelegate = true;
  script_.customInput = true;
  struct Case { const char* title; bool accepted; int messages; };
  for (const Case& c : {Case{"", false, 0}, Case{"HD 1080P", false, 1}, Case{"YouTube", false, 2},
                        Case{"My phone format", true, 2}}) {
    script_.title = c.title;
    m->editFormatForID(47, false);
    EXPECT_EQ(script_.delegateAnswer, c.accepted) << c.title;
    EXPECT_EQ(messages_.size(), c.messages) << c.title;
  }
  EXPECT_NE(catalogue_->formatItemForTitle("My phone format"), nullptr);
  // Without a window the check has no title: refused.
  bool ok = true;
  m->willDoneIfContinue(&ok);
  EXPECT_FALSE(ok);
  m->willDoneIfContinue(nullptr);
}

TEST_F(EncodeParamManagerTest, SharingSiteFormats) {
  const int table[3][4] = {{84, 100063, 100061, 100062}, {85, 100066, 100064, 100065}, {86, 100069, 100067, 100068}};
  for (int site = 0; site < 3; ++site) {
    EXPECT_EQ(socialNetworksFormat(*catalogue_, site), table[site][0]);
    for (int q = 0; q < 3; ++q) {
      const int id = socialNetworksFormat(*catalogue_, site, q);
      EXPECT_EQ(id, table[site][q + 1]);
      EXPECT_NE(catalogue_->formatItemForID(id), nullptr) << id;
    }
  }
  EXPECT_EQ(socialNetworksFormat(*catalogue_, 1, 2), 100065);
  EXPECT_EQ(socialNetworksFormat(*catalogue_, 1, 3), -1);
  EXPECT_EQ(socialNetworksFormat(*catalogue_, 1, -1), -1);
  EXPECT_EQ(socialNetworksFormat(*catalogue_, 3), -1);
  EXPECT_EQ(socialNetworksFormat(*catalogue_, -1, 0), -1);
}

TEST_F(EncodeParamManagerTest, EntryHelpersAndDisplayNames) {
  struct Case { QString sub; QString title; QString name; };
  for (const Case& c : {Case{"MP4", "Same as source", "MP4"}, Case{"MP4", "HD 1080P", "MP4-HD 1080P"},
                        Case{"FLAC", "Lossless Quality", "FLAC-Lossless Quality"},
                        Case{"MP3", "High Quality", "MP3-High Quality"}, Case{"YouTube", "HD 720P", "YouTube"},
                        Case{"VR", "HTC Vive", "HTC Vive"}}) {
    const FormatItemPtr item = entry(c.sub, c.title);
    ASSERT_NE(item, nullptr) << c.title.toStdString();
    EXPECT_EQ(displayName(*item), c.name);
  }
  // A lossless entry of an audio group titled "Audio"; an entry without a category.
  auto tab = std::make_shared<FormatCategory>();
  tab->setCID(8);
  auto group = std::make_shared<FormatCategory>();
  group->setTitle("Audio");
  group->setCategory(tab);
  FormatItem lossless;
  lossless.setTitle("Best");
  lossless.setCategory(group);
  lossless.setAttributes({{"lossless", 1}});
  EXPECT_EQ(displayName(lossless), "Audio-Lossless Quality");
  FormatItem mp3;
  mp3.setTitle("MP3");
  mp3.setCategory(group);
  EXPECT_EQ(displayName(mp3), "Audio-MP3");
  FormatItem loose;
  loose.setTitle("Loose");
  EXPECT_EQ(displayName(loose), "Loose");

  const FormatItemPtr surround = entry("AC3", "5.1 Surround");
  const FormatItemPtr small = entry("MP3", "Small Size");
  ASSERT_TRUE(surround && small);
  EXPECT_EQ(defaultChannel(*surround), "5.1 Surround");
  EXPECT_EQ(defaultChannel(*catalogue_->formatItemForID(47)), "Stereo");
  EXPECT_EQ(defaultChannel(*small), "Mono");
  EXPECT_EQ(defaultChannel(loose), "Unknow");
  EXPECT_EQ(defaultBitRate(*entry("MP3", "High Quality")), 320);
  EXPECT_TRUE(hasDisableVideo(*catalogue_->formatItemForID(69)));
  EXPECT_FALSE(hasDisableVideo(*catalogue_->formatItemForID(47)));
  EXPECT_TRUE(isSameAsSource(*catalogue_->formatItemForID(47)));
  EXPECT_FALSE(isSameAsSource(*entry("MP4", "HD 1080P")));
  EXPECT_TRUE(isLossless(*entry("WAV", "Lossless Quality")));
  EXPECT_TRUE(isOpen4K(*entry("MP4", "4K Video")));
  EXPECT_FALSE(isOpen4K(*entry("MP4", "HD 720P")));
  EXPECT_TRUE(exitLegalRisk(*entry("MP4", "HEVC 1080P")));
  EXPECT_FALSE(exitLegalRisk(*entry("MP4", "HD 720P")));
}

}  // namespace
