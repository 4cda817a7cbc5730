// The encoding settings window over the shipped catalogue, driven by clicks
// and typing: how it opens for video and audio-only formats, what each
// value list choice writes into its record, the custom boxes with their
// limits and the window width, the quality presets, the result codes, and
// Create/Save through the encode parameter manager.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>

#include "CMMenu.h"
#include "CMMenuItem.h"
#include "CMMenuWindow.h"
#include "DAZBox.h"
#include "EnCodecParamsManager.h"
#include "EncFormatMgr.h"
#include "EncSettingWindowCtl.h"
#include "EncodeParamAuto.h"
#include "FormatCategory.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPullDownButton.h"
#include "ModalWatch.h"
#include "QuestionMaskWndCtl.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "VuvavadorFunctions.h"
#include "WindowCommon.h"

namespace {

using testsupport::whenModalShows;

constexpr int kHD720 = 103;      // MP4 "HD 720P": H.264 1280*720, 4000 kbps, frame rate Smart Fit
constexpr int kM4AHigh = 310;    // M4A "High Quality": AAC or Apple Lossless, no video

std::unique_ptr<tagEncodeParamEx> zeroRecord() {
  auto r = std::make_unique<tagEncodeParamEx>();
  std::memset(static_cast<void*>(r.get()), 0, sizeof(tagEncodeParamEx));
  return r;
}

// Runs `act` on the menu's window once it is shown; cancels the menu when it
// does not come up, so a failing test cannot hang.
void whenMenuShown(const CMMenuPtr& menu, std::function<void(CMMenuWindow*)> act) {
  auto* timer = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  timer->setInterval(5);
  std::weak_ptr<CMMenu> weak = menu;
  QObject::connect(timer, &QTimer::timeout, [timer, weak, act, started] {
    auto m = weak.lock();
    if (m && m->isShown() && m->window() && m->window()->isVisible()) {
      timer->stop();
      timer->deleteLater();
      act(m->window());
    } else if (!m || started->elapsed() > 3000) {
      timer->stop();
      timer->deleteLater();
      if (m) m->cancelTracking();
    }
  });
  timer->start();
}

// Opens the pull-down with a click and clicks the row titled `title`.
void choose(MGPullDownButton* button, const QString& title) {
  ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
  CMMenuPtr menu = button->cmmenu();
  ASSERT_TRUE(menu);
  const int row = menu->indexOfItemWithTitle(title);
  ASSERT_GE(row, 0) << title.toStdString() << " in " << button->itemTitles().join('|').toStdString();
  bool clicked = false;
  whenMenuShown(menu, [&clicked, row](CMMenuWindow* w) {
    clicked = true;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rowRects().at(size_t(row)).center());
  });
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  EXPECT_TRUE(clicked) << title.toStdString();
  EXPECT_EQ(button->titleOfSelectedItem(), title);
}

// Types into a field and ends its editing with Return.
void type(QLineEdit* field, const QString& text) {
  ASSERT_TRUE(field->isVisible()) << field->objectName().toStdString();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Return);
}

void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }

QString smartFit() { return QStringLiteral("Smart Fit"); }

class EncSettingWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::homeDir() + "/encset-" +
              QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QDir().mkpath(folder_);
    catalogue_ = EncFormatMgr::loadManager(testsupport::sourceDir() + "/resources/Format.pro",
                                           folder_ + "/CustomFormat2.pro");
    ASSERT_TRUE(catalogue_->isLoaded());
    auto& defaults = platform::UserDefaults::standard();
    for (const QString& key : defaults.persistentDomain().keys()) defaults.removeObjectForKey(key);
    defaults.setBool(true, EncSettingWindowCtl::kSettingTipPopedKey);
    EnCodecParamsManager::setSettingsWindowFactory([] { return std::make_unique<EncSettingWindowCtl>(); });
    EnCodecParamsManager::setMessageHook([this](const QString& text, const QRect&) { warnings_ << text; });
  }
  void TearDown() override { EnCodecParamsManager::setMessageHook(nullptr); }

  FormatItemPtr item(int id) const { return catalogue_->formatItemForID(id); }
  std::unique_ptr<tagEncodeParamEx> defaultsOf(int id) const {
    auto r = zeroRecord();
    item(id)->getDefaultSettings(r.get());
    return r;
  }
  // A window for the entry and record, ready to be run.
  std::unique_ptr<EncSettingWindowCtl> open(int id, const tagEncodeParamEx* record) {
    auto w = std::make_unique<EncSettingWindowCtl>();
    w->setFormatItem(item(id), record);
    return w;
  }
  // Runs the window modally with `drive` acting inside the run.
  static int run(EncSettingWindowCtl* w, std::function<void(EncSettingWindowCtl*)> drive) {
    bool driven = false;
    whenModalShows<EncSettingWindowCtl>([&driven, drive](EncSettingWindowCtl* shown) {
      driven = true;
      drive(shown);
      // A drive that leaves the window open ends it with Cancel.
      if (shown->isVisible()) shown->clickBtnCancel();
    });
    const int code = w->runModal();
    EXPECT_TRUE(driven);
    return code;
  }

  QString folder_;
  std::unique_ptr<EncFormatMgr> catalogue_;
  QStringList warnings_;
};

}  // namespace

TEST_F(EncSettingWindowTest, BuiltInVideoFormatOpensWithQualityGroupAndItsOwnValues) {
  auto rec = defaultsOf(kHD720);
  auto w = open(kHD720, rec.get());
  EXPECT_EQ(w->frameHeight(), EncSettingWindowCtl::windowHeightForContentHeight(498));
  EXPECT_EQ(EncSettingWindowCtl::titleBarHeight(), 22);
  EXPECT_EQ(w->height(), 498 + 22);
  EXPECT_EQ(w->width(), 540);

  // Without a main window it opens on the screen.
  EXPECT_TRUE(mainScreenFrame().contains(windowFrame(w.get()))) << w->geometry().x() << "," << w->geometry().y();
  const QString sampleRate = QStringLiteral("%1 Hz").arg(rec->audio.nSampleRate);
  const QString audioRate = QStringLiteral("%1 kbps").arg(rec->audio.nBitrate / 1000);
  const int code = run(w.get(), [&](EncSettingWindowCtl* s) {
    EXPECT_TRUE(mainScreenFrame().contains(windowFrame(s)));
    EXPECT_TRUE(s->boxQuality()->isVisible());
    EXPECT_TRUE(s->boxVideo()->isVisible());
    EXPECT_EQ(s->boxAudio()->title(), "");
    EXPECT_TRUE(s->enableAudioCheckBtn()->isVisible());
    EXPECT_EQ(s->enableAudioCheckBtn()->state(), 1);
    EXPECT_EQ(s->btnCreateCustom()->title(), "Create");
    EXPECT_EQ(s->edtTitle()->text(), "MP4-custom0");
    EXPECT_EQ(s->lblTitle()->text(), "Create Custom");
    // "Custom" quality is on: it shows its chosen-segment slice, the others not.
    EXPECT_EQ(s->btnCustomized()->normalSliceName(), "window-278_");
    EXPECT_EQ(s->btnHighQuality()->normalSliceName(), "window-118_");
    EXPECT_EQ(s->btnSmallSize()->normalSliceName(), "window-129_");
    EXPECT_EQ(s->btnCustomized()->textColor(), QColor(61, 57, 58));
    EXPECT_EQ(s->btnSmallSize()->textColor(), QColor(52, 49, 58));
    EXPECT_EQ(s->pdbVideoEncoder()->titleOfSelectedItem(), "H.264");
    EXPECT_EQ(s->pdbVideoResolution()->titleOfSelectedItem(), "1280*720");
    EXPECT_EQ(s->pdbVideoFrameRate()->titleOfSelectedItem(), smartFit());
    EXPECT_EQ(s->pdbVideoBitRate()->titleOfSelectedItem(), "4000 kbps");
    EXPECT_TRUE(s->pdbProfile()->isVisible());
    EXPECT_TRUE(s->pdbLevel()->isVisible());
    EXPECT_FALSE(s->btnVEncAdvanced()->isVisible());
    EXPECT_EQ(s->pdbAudioEncoder()->titleOfSelectedItem(), "AAC");
    EXPECT_EQ(s->pdbAudioChannels()->titleOfSelectedItem(), "Stereo");
    EXPECT_EQ(s->pdbAudioSampleRate()->titleOfSelectedItem(), sampleRate);
    EXPECT_EQ(s->pdbAudioBitRate()->titleOfSelectedItem(), audioRate);
    // Items carry their list's key; "Smart Fit" is followed by a separator.
    const CMMenuPtr rates = s->pdbVideoResolution()->cmmenu();
    EXPECT_EQ(rates->itemAtIndex(0)->title(), smartFit());
    EXPECT_TRUE(rates->itemAtIndex(1)->isSeparatorItem());
    EXPECT_EQ(rates->itemAtIndex(2)->keyEquivalent(), "Resolution");
    EXPECT_EQ(rates->itemArray().back()->title(), "Custom");
    EXPECT_TRUE(rates->itemAtIndex(rates->numberOfItems() - 2)->isSeparatorItem());
    EXPECT_TRUE(s->pdbVideoFrameRate()->itemWithTitle("25 fps"));
    EXPECT_TRUE(s->pdbAudioSampleRate()->itemWithTitle("48000 Hz"));
    // Painted: the title strip is blue, the button bar white.
    const QImage img = s->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(270, 4)), QColor(9, 141, 255));
    EXPECT_EQ(QColor(img.pixel(200, s->height() - 3)), QColor(Qt::white));
    click(s->btnCancel());
  });
  EXPECT_EQ(code, EncodeSettingsWindow::kAbortCode);
}

TEST_F(EncSettingWindowTest, AudioOnlyFormatHidesVideoAndKeepsLosslessCodecsFreeOfBitRates) {
  auto rec = defaultsOf(kM4AHigh);
  ASSERT_NE(rec->bVideoDisable, 0);
  auto w = open(kM4AHigh, rec.get());
  EXPECT_EQ(w->height(), EncSettingWindowCtl::windowHeightForContentHeight(275));
  const int code = run(w.get(), [](EncSettingWindowCtl* s) {
    EXPECT_FALSE(s->boxVideo()->isVisible());
    EXPECT_FALSE(s->boxQuality()->isVisible());
    EXPECT_FALSE(s->enableAudioCheckBtn()->isVisible());
    EXPECT_EQ(s->boxAudio()->title(), "Audio");
    EXPECT_EQ(s->btnCreateCustom()->title(), "Create");
    EXPECT_EQ(s->edtTitle()->text(), "M4A-custom0");
    // Only the audio lists are filled and selected.
    EXPECT_EQ(s->pdbVideoResolution()->numberOfItems(), 0);
    EXPECT_EQ(s->pdbAudioEncoder()->titleOfSelectedItem(), "AAC");
    EXPECT_FALSE(s->pdbAudioBitRate()->titleOfSelectedItem().isEmpty());
    EXPECT_TRUE(s->pdbAudioBitRate()->isEnabled());

    // Apple Lossless has no bit rates: the list empties and turns off, and
    // no bit-rate box comes up for it.
    choose(s->pdbAudioEncoder(), "Apple Lossless");
    EXPECT_EQ(FourCCToString(s->encodeParam()->audio.dwFourCC), "ALAC");
    EXPECT_EQ(s->pdbAudioBitRate()->numberOfItems(), 0);
    EXPECT_FALSE(s->pdbAudioBitRate()->isEnabled());
    EXPECT_FALSE(s->isCustomInputBoxShown(EncSettingWindowCtl::kBoxAudioBitrate));
    EXPECT_EQ(s->width(), 540);
    EXPECT_TRUE(s->pdbAudioSampleRate()->itemWithTitle("96000 Hz"));

    // Back to AAC: the bit rates return.
    choose(s->pdbAudioEncoder(), "AAC");
    EXPECT_TRUE(s->pdbAudioBitRate()->isEnabled());
    EXPECT_GT(s->pdbAudioBitRate()->numberOfItems(), 3);
    choose(s->pdbAudioBitRate(), "256 kbps");
    click(s->btnOK());
  });
  EXPECT_EQ(code, EncodeSettingsWindow::kStopCode);
  EXPECT_EQ(FourCCToString(w->encodeParam()->audio.dwFourCC), "AAC ");
  EXPECT_EQ(w->encodeParam()->audio.nBitrate, 256000);
  EXPECT_NE(w->encodeParam()->bVideoDisable, 0);
}

TEST_F(EncSettingWindowTest, PlainSmartFitAndCustomChoicesWriteTheRecordWithTheirLimits) {
  auto rec = defaultsOf(kHD720);
  auto w = open(kHD720, rec.get());
  const int code = run(w.get(), [](EncSettingWindowCtl* s) {
    using W = EncSettingWindowCtl;
    const tagEncodeParamEx* r = s->encodeParam();

    // A plain resolution: both sizes, the automatic bit cleared.
    choose(s->pdbVideoResolution(), "1920*1080");
    EXPECT_EQ(r->video.nWidth, 1920);
    EXPECT_EQ(r->video.nHeight, 1080);
    EXPECT_FALSE(IsAutomaticOfEncParam(r, kEncAutoResolution));
    // Smart Fit only marks the setting automatic.
    choose(s->pdbVideoResolution(), smartFit());
    EXPECT_TRUE(IsAutomaticOfEncParam(r, kEncAutoResolution));
    EXPECT_EQ(r->video.nWidth, 1920);

    // Custom frame rate: its box shows inside the narrow window.
    choose(s->pdbVideoFrameRate(), "Custom");
    EXPECT_FALSE(IsAutomaticOfEncParam(r, kEncAutoFrameRate));
    EXPECT_TRUE(s->isCustomInputBoxShown(W::kBoxFrameRate));
    EXPECT_TRUE(s->frameRateTextField()->isVisible());
    EXPECT_EQ(s->width(), 540);
    type(s->frameRateTextField(), "75");   // above 60: lowered when editing ends
    EXPECT_EQ(s->frameRateTextField()->text(), "60");
    type(s->frameRateTextField(), "29.97");
    QTest::keyClicks(s->frameRateTextField(), ".");   // a second point is refused
    EXPECT_EQ(s->frameRateTextField()->text(), "29.97");

    // Custom video bit rate widens the window; typed above the limit.
    choose(s->pdbVideoBitRate(), "Custom");
    EXPECT_EQ(s->width(), 645);
    EXPECT_TRUE(s->videoBitrateTextField()->isVisible());
    type(s->videoBitrateTextField(), "200000");
    EXPECT_EQ(s->videoBitrateTextField()->text(), "128000");
    QTest::keyClicks(s->videoBitrateTextField(), "k");   // letters are refused
    EXPECT_EQ(s->videoBitrateTextField()->text(), "128000");

    // Custom resolution: the box stays when the bit rate goes back to a value.
    choose(s->pdbVideoResolution(), "Custom");
    EXPECT_TRUE(s->widthTextField()->isVisible());
    EXPECT_TRUE(s->heightTextField()->isVisible());
    type(s->widthTextField(), "100");
    EXPECT_EQ(s->widthTextField()->text(), "128");
    type(s->widthTextField(), "1279");
    type(s->heightTextField(), "719");

    // Audio: plain choices and Smart Fit.
    choose(s->pdbAudioBitRate(), "192 kbps");
    EXPECT_EQ(r->audio.nBitrate, 192000);
    choose(s->pdbAudioSampleRate(), smartFit());
    EXPECT_TRUE(IsAutomaticOfEncParam(r, kEncAutoSampleRate));
    choose(s->pdbAudioChannels(), "Mono");
    EXPECT_EQ(r->audio.nChannels, 1);
    EXPECT_FALSE(IsAutomaticOfEncParam(r, kEncAutoChannels));
    // The typed boxes survived the refreshes of those choices.
    EXPECT_TRUE(s->isCustomInputBoxShown(W::kBoxResolution));
    EXPECT_EQ(s->pdbVideoBitRate()->titleOfSelectedItem(), "Custom");
    EXPECT_EQ(s->width(), 645);

    // Profile and level are taken at commit.
    choose(s->pdbProfile(), "High");
    choose(s->pdbLevel(), "4.1");
    click(s->btnOK());
  });
  EXPECT_EQ(code, EncodeSettingsWindow::kStopCode);
  const tagEncodeParamEx* r = w->encodeParam();
  EXPECT_EQ(r->video.nWidth, 1280);    // 1279 raised to the next even number
  EXPECT_EQ(r->video.nHeight, 720);
  EXPECT_NEAR(r->video.dFrameRate, 29.97, 1e-4);
  EXPECT_EQ(r->video.nBitrate, 128000000);
  EXPECT_EQ(r->audio.nBitrate, 192000);
  EXPECT_EQ(r->video.VideoParamEx.videoEx.m_h264ParamEx.dwProfile, 100u);
  EXPECT_EQ(r->video.VideoParamEx.videoEx.m_h264ParamEx.dwComplexityLevel, 41u);
  EXPECT_EQ(r->bAudioDisable, 0);
  // The caller's record is its own.
  EXPECT_EQ(rec->video.nWidth, 1280);
  EXPECT_EQ(rec->video.nBitrate, 4000000);
}

TEST_F(EncSettingWindowTest, CustomBoxesSetTheWidthAndEmptyFieldsLeaveTheRecord) {
  auto rec = defaultsOf(kHD720);
  auto w = open(kHD720, rec.get());
  run(w.get(), [](EncSettingWindowCtl* s) {
    using W = EncSettingWindowCtl;
    choose(s->pdbVideoBitRate(), "Custom");
    EXPECT_EQ(s->width(), 645);
    choose(s->pdbAudioBitRate(), "Custom");
    EXPECT_EQ(s->width(), 645);
    type(s->audioBitrateTextField(), "100");
    // A plain video bit rate commits the typed audio rate, which keeps its
    // box and the window wide.
    choose(s->pdbVideoBitRate(), "2000 kbps");
    EXPECT_FALSE(s->isCustomInputBoxShown(W::kBoxVideoBitrate));
    EXPECT_EQ(s->encodeParam()->audio.nBitrate, 100000);
    EXPECT_TRUE(s->isCustomInputBoxShown(W::kBoxAudioBitrate));
    EXPECT_EQ(s->pdbAudioBitRate()->titleOfSelectedItem(), "Custom");
    EXPECT_EQ(s->width(), 645);
    // The last wide box gone: back to 540, its text kept.
    choose(s->pdbAudioBitRate(), "128 kbps");
    EXPECT_EQ(s->width(), 540);
    EXPECT_FALSE(s->audioBitrateTextField()->isVisible());
    EXPECT_EQ(s->audioBitrateTextField()->text(), "100");
    // The frame-rate box never widens.
    choose(s->pdbVideoFrameRate(), "Custom");
    EXPECT_EQ(s->width(), 540);
    choose(s->pdbVideoFrameRate(), "25 fps");
    EXPECT_FALSE(s->frameRateTextField()->isVisible());

    // An emptied width field leaves the record's width as it was.
    choose(s->pdbVideoResolution(), "Custom");
    type(s->widthTextField(), "");
    type(s->heightTextField(), "480");
    click(s->btnOK());
  });
  const tagEncodeParamEx* r = w->encodeParam();
  EXPECT_EQ(r->video.nWidth, 1280);
  EXPECT_EQ(r->video.nHeight, 480);
  EXPECT_EQ(r->video.nBitrate, 2000000);
  EXPECT_EQ(r->audio.nBitrate, 128000);
  EXPECT_DOUBLE_EQ(r->video.dFrameRate, 25.0);
}

TEST_F(EncSettingWindowTest, StoredValuesOutsideTheListsOpenTheirCustomBoxes) {
  // A custom format (no quality preset runs when it opens) with odd values.
  auto rec = defaultsOf(kHD720);
  const FormatItemPtr mine = catalogue_->addCustomFormatFromItem(item(kHD720), "Odd", rec.get(), QVariant());
  ASSERT_TRUE(mine);
  rec->video.nWidth = 1279;
  rec->video.nHeight = 719;
  rec->video.nBitrate = 4321000;
  SetAutomaticOfEncParam(rec.get(), kEncAutoFrameRate, false);
  rec->video.dFrameRate = 17.5;
  rec->audio.nChannels = 4;   // not one of 1, 2, 6
  auto w = std::make_unique<EncSettingWindowCtl>();
  w->setFormatItem(mine, rec.get());
  EXPECT_EQ(w->width(), 645);
  run(w.get(), [](EncSettingWindowCtl* s) {
    EXPECT_EQ(s->pdbVideoResolution()->titleOfSelectedItem(), "Custom");
    EXPECT_EQ(s->widthTextField()->text(), "1279");
    EXPECT_EQ(s->heightTextField()->text(), "719");
    EXPECT_EQ(s->pdbVideoBitRate()->titleOfSelectedItem(), "Custom");
    EXPECT_EQ(s->videoBitrateTextField()->text(), "4321");
    EXPECT_EQ(s->pdbVideoFrameRate()->titleOfSelectedItem(), "Custom");
    EXPECT_EQ(s->frameRateTextField()->text(), "17.5");
    EXPECT_TRUE(s->pdbAudioChannels()->titleOfSelectedItem().isNull());
    click(s->btnOK());
  });
  const tagEncodeParamEx* r = w->encodeParam();
  EXPECT_EQ(r->video.nWidth, 1280);
  EXPECT_EQ(r->video.nHeight, 720);
  EXPECT_EQ(r->video.nBitrate, 4321000);
  EXPECT_DOUBLE_EQ(r->video.dFrameRate, 17.5);
}

TEST_F(EncSettingWindowTest, QualityPresetsPickTheLargestTheSmallestOrTheFormatsOwnBitRate) {
  auto rec = defaultsOf(kHD720);
  auto w = open(kHD720, rec.get());
  run(w.get(), [](EncSettingWindowCtl* s) {
    QStringList numeric = s->pdbVideoBitRate()->itemTitles();
    numeric.removeAll(smartFit());
    numeric.removeAll("Custom");
    numeric.removeAll(QString());
    ASSERT_GE(numeric.size(), 3);
    click(s->btnHighQuality());
    EXPECT_EQ(s->pdbVideoBitRate()->titleOfSelectedItem(), numeric.last());
    EXPECT_EQ(s->encodeParam()->video.nBitrate, numeric.last().split(' ').first().toInt() * 1000);
    EXPECT_EQ(s->btnHighQuality()->normalSliceName(), "window-120_");
    EXPECT_EQ(s->btnCustomized()->normalSliceName(), "window-183_");
    click(s->btnSmallSize());
    EXPECT_EQ(s->pdbVideoBitRate()->titleOfSelectedItem(), numeric.first());
    EXPECT_EQ(s->btnSmallSize()->normalSliceName(), "window-128_");
    EXPECT_EQ(s->btnHighQuality()->normalSliceName(), "window-118_");
    click(s->btnCustomized());
    EXPECT_EQ(s->pdbVideoBitRate()->titleOfSelectedItem(), "4000 kbps");
    EXPECT_EQ(s->encodeParam()->video.nBitrate, 4000000);
  });
}

TEST_F(EncSettingWindowTest, CancelCloseBoxDefaultAndTheAudioSwitch) {
  auto rec = defaultsOf(kHD720);
  // Cancel keeps the edits in the window only.
  {
    auto w = open(kHD720, rec.get());
    const int code = run(w.get(), [](EncSettingWindowCtl* s) {
      choose(s->pdbVideoResolution(), "1920*1080");
      click(s->btnCancel());
    });
    EXPECT_EQ(code, EncodeSettingsWindow::kAbortCode);
    EXPECT_EQ(rec->video.nWidth, 1280);
  }
  // Escape is Cancel.
  {
    auto w = open(kHD720, rec.get());
    const int code = run(w.get(), [](EncSettingWindowCtl* s) { QTest::keyClick(s, Qt::Key_Escape); });
    EXPECT_EQ(code, EncodeSettingsWindow::kAbortCode);
  }
  // The close box is OK: the audio switch off is committed.
  {
    auto w = open(kHD720, rec.get());
    const int code = run(w.get(), [](EncSettingWindowCtl* s) {
      click(s->enableAudioCheckBtn());
      EXPECT_EQ(s->enableAudioCheckBtn()->state(), 0);
      EXPECT_FALSE(s->pdbAudioEncoder()->isEnabled());
      EXPECT_FALSE(s->pdbAudioBitRate()->isEnabled());
      EXPECT_TRUE(s->pdbVideoBitRate()->isEnabled());
      // Off is only written at commit.
      EXPECT_EQ(s->encodeParam()->bAudioDisable, 0);
      s->close();
    });
    EXPECT_EQ(code, EncodeSettingsWindow::kStopCode);
    EXPECT_EQ(w->encodeParam()->bAudioDisable, -1);
    EXPECT_FALSE(w->hasCustomInput());
  }
  // Default puts the entry's defaults back and empties the typed boxes.
  {
    auto w = open(kHD720, rec.get());
    run(w.get(), [](EncSettingWindowCtl* s) {
      choose(s->pdbVideoResolution(), "Custom");
      type(s->widthTextField(), "1000");
      choose(s->pdbAudioChannels(), "Mono");
      click(s->btnDefault());
      EXPECT_EQ(s->encodeParam()->audio.nChannels, 2);
      EXPECT_EQ(s->pdbVideoResolution()->titleOfSelectedItem(), "1280*720");
      EXPECT_FALSE(s->widthTextField()->isVisible());
      EXPECT_TRUE(s->widthTextField()->text().isEmpty());
      EXPECT_EQ(s->width(), 540);
      click(s->btnOK());
    });
    EXPECT_EQ(w->encodeParam()->video.nWidth, 1280);
    EXPECT_EQ(w->encodeParam()->audio.nChannels, 2);
  }
}

TEST_F(EncSettingWindowTest, ProfileAndLevelFollowTheVideoEncoder) {
  auto rec = defaultsOf(kHD720);
  auto w = open(kHD720, rec.get());
  run(w.get(), [](EncSettingWindowCtl* s) {
    EXPECT_TRUE(s->lblProfile()->isVisible());
    choose(s->pdbVideoEncoder(), "HEVC");
    EXPECT_EQ(FourCCToString(s->encodeParam()->video.dwFourCC), "HEVC");
    EXPECT_FALSE(s->lblProfile()->isVisible());
    EXPECT_FALSE(s->pdbProfile()->isVisible());
    EXPECT_FALSE(s->pdbLevel()->isVisible());
    choose(s->pdbVideoEncoder(), "H.264");
    EXPECT_TRUE(s->pdbLevel()->isVisible());
    click(s->btnOK());
  });
  EXPECT_EQ(FourCCToString(w->encodeParam()->video.dwFourCC), "H264");
}

TEST_F(EncSettingWindowTest, SuggestedTitleCountsPastTheCategorysCustomFormats) {
  const FormatItemPtr base = item(kHD720);
  auto rec = defaultsOf(kHD720);
  ASSERT_TRUE(catalogue_->addCustomFormatFromItem(base, "MP4-custom0", rec.get(), QVariant()));
  ASSERT_TRUE(catalogue_->addCustomFormatFromItem(base, "MP4-custom3", rec.get(), QVariant()));
  ASSERT_TRUE(catalogue_->addCustomFormatFromItem(base, "Mine", rec.get(), QVariant()));
  auto w = open(kHD720, rec.get());
  EXPECT_EQ(w->title(), "MP4-custom4");

  // A custom format suggests its own title and reads "Save", without Quality.
  const FormatItemPtr mine = catalogue_->formatItemForTitle("Mine");
  ASSERT_TRUE(mine);
  auto c = std::make_unique<EncSettingWindowCtl>();
  c->setFormatItem(mine, rec.get());
  EXPECT_EQ(c->title(), "Mine");
  EXPECT_EQ(c->btnCreateCustom()->title(), "Save");
  EXPECT_TRUE(c->boxQuality()->isHidden());
  EXPECT_EQ(c->height(), EncSettingWindowCtl::windowHeightForContentHeight(418));

  // Nothing happens without both an entry and a record.
  auto empty = std::make_unique<EncSettingWindowCtl>();
  empty->setFormatItem(nullptr, rec.get());
  empty->setFormatItem(base, nullptr);
  EXPECT_EQ(empty->curFormatItem(), nullptr);
  empty->clickBtnDefault();
  empty->clickBtnQuality(empty->btnHighQuality());
  EXPECT_EQ(empty->encodeParam()->video.nWidth, 0);
}

TEST_F(EncSettingWindowTest, CreateThroughTheManagerRefusesEmptyAndTakenNamesThenAddsTheFormat) {
  EnCodecParamsManager manager(catalogue_.get());
  const int before = int(item(kHD720)->category()->formatItems().size());
  bool driven = false;
  whenModalShows<EncSettingWindowCtl>([&](EncSettingWindowCtl* s) {
    driven = true;
    EXPECT_EQ(s->frame(), s->geometry());
    choose(s->pdbVideoResolution(), "1920*1080");
    // Empty: refused silently, the window stays.
    s->edtTitle()->clear();
    click(s->btnCreateCustom());
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(warnings_.isEmpty());
    // Taken by a built-in entry: refused with the warning.
    s->edtTitle()->setText("HD 720P");
    click(s->btnCreateCustom());
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(warnings_.size(), 1);
    // A new name closes it.
    s->edtTitle()->setText("My Full HD");
    click(s->btnCreateCustom());
    EXPECT_FALSE(s->isVisible());
  });
  manager.editFormatForID(kHD720, false);
  EXPECT_TRUE(driven);
  const FormatItemPtr added = catalogue_->formatItemForTitle("My Full HD");
  ASSERT_TRUE(added);
  EXPECT_TRUE(added->isCustomFormat());
  EXPECT_EQ(manager.currentFormatID(), added->iD());
  EXPECT_EQ(int(item(kHD720)->category()->formatItems().size()), before + 1);
  auto made = zeroRecord();
  added->getDefaultSettings(made.get());
  EXPECT_EQ(made->video.nWidth, 1920);
  EXPECT_EQ(made->video.nHeight, 1080);

  // Saving it again under its own name is accepted; Cancel changes nothing.
  const auto recordBefore = *manager.currntEncodeParam();
  whenModalShows<EncSettingWindowCtl>([&](EncSettingWindowCtl* s) {
    EXPECT_EQ(s->btnCreateCustom()->title(), "Save");
    EXPECT_EQ(s->title(), "My Full HD");
    choose(s->pdbVideoResolution(), "1280*720");
    click(s->btnCancel());
  });
  manager.editFormatForID(added->iD(), false);
  EXPECT_EQ(std::memcmp(&recordBefore, manager.currntEncodeParam(), sizeof(tagEncodeParamFields)), 0);
}

TEST_F(EncSettingWindowTest, OKThroughTheManagerStoresTheLastUsedSettings) {
  EnCodecParamsManager manager(catalogue_.get());
  whenModalShows<EncSettingWindowCtl>([&](EncSettingWindowCtl* s) {
    choose(s->pdbAudioBitRate(), "160 kbps");
    click(s->btnOK());
  });
  manager.editFormatForID(kHD720, false);
  EXPECT_EQ(manager.currentFormatID(), kHD720);
  EXPECT_EQ(manager.currntEncodeParam()->audio.nBitrate, 160000);
  const QString b = EnCodecParamsManager::userDefaultsPrefix();
  EXPECT_EQ(platform::UserDefaults::standard().integerForKey(b + "LastUsedEnc/AudioBitrate"), 160000);
  EXPECT_EQ(platform::UserDefaults::standard().integerForKey(b + "/LastUsedFormatID"), kHD720);
  EXPECT_FALSE(catalogue_->formatItemForTitle("MP4-custom0"));
}

TEST_F(EncSettingWindowTest, FirstOpeningShowsTheHelpOnceAndTheHelpButtonShowsItOverTheWindow) {
  platform::UserDefaults::standard().setBool(false, EncSettingWindowCtl::kSettingTipPopedKey);
  auto rec = defaultsOf(kHD720);
  auto w = open(kHD720, rec.get());
  EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(EncSettingWindowCtl::kSettingTipPopedKey));
  bool helpShown = false;
  QRectF helpFrame, windowFrameSeen;
  run(w.get(), [&](EncSettingWindowCtl* s) {
    // The help comes up by itself a second after loading.
    whenModalShows<QuestionMaskWndCtl>([&](QuestionMaskWndCtl* help) {
      helpShown = true;
      helpFrame = windowFrame(help);
      windowFrameSeen = windowFrame(s);
      help->close();
    });
    EXPECT_TRUE(testsupport::waitFor([&] { return helpShown; }, 4000));
    EXPECT_TRUE(s->isVisible());
  });
  ASSERT_TRUE(helpShown);
  // Centred over the window, its top 30 points below the window's top.
  EXPECT_NEAR(helpFrame.center().x(), windowFrameSeen.center().x(), 1);
  EXPECT_NEAR(helpFrame.top() + helpFrame.height(), windowFrameSeen.top() + windowFrameSeen.height() - 30, 1);

  // A second window does not show it again; the button does.
  auto again = open(kHD720, rec.get());
  bool shownAgain = false;
  run(again.get(), [&](EncSettingWindowCtl* s) {
    QTest::qWait(1200);
    EXPECT_EQ(QApplication::activeModalWidget(), s);
    whenModalShows<QuestionMaskWndCtl>([&](QuestionMaskWndCtl* help) {
      shownAgain = true;
      QTest::keyClick(help, Qt::Key_Escape);
    });
    click(s->btnQuestion());
  });
  EXPECT_TRUE(shownAgain);
}

TEST_F(EncSettingWindowTest, ATakenNameShowsTheWarningBoxOverTheWindow) {
  EnCodecParamsManager::setMessageHook(&EnCodecParamsManager::showWarningBox);
  EnCodecParamsManager manager(catalogue_.get());
  QString warning;
  bool stayedOpen = false;
  whenModalShows<EncSettingWindowCtl>([&](EncSettingWindowCtl* s) {
    s->edtTitle()->setText("HD 1080P");
    whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
      warning = box->messageTextField()->text();
      click(box->defaultButtion());
    });
    click(s->btnCreateCustom());
    stayedOpen = s->isVisible();
    click(s->btnCancel());
  });
  manager.editFormatForID(kHD720, false);
  EXPECT_EQ(warning, "An item with the same name already exists, please use a different name.");
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(manager.currentFormatID(), kHD720);
}
