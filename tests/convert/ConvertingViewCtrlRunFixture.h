#pragma once
// Shared set-up of the run, naming and completion tests of the conversion
// list: a list with a recording page, real clips made with ffmpeg, items
// with a chosen output record, the catalogue formats the list looks up.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include "../vododeveda/ConvertTaskTestSupport.h"
#include "AlertSoundPlayer.h"
#include "ConvertingViewCtrl.h"
#include "ConvertingViewCtrlDelegate.h"
#include "DockProcessSetter.h"
#include "EncFormatMgr.h"
#include "FormatItem.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MacOSXManager.h"
#include "ModalWatch.h"
#include "NotificationCenter.h"
#include "OVIFOFileInfo.h"
#include "SystemPower.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

namespace runtest {

using convtest::Target;

// A format of the catalogue whose estimate is absurdly large: no disk holds it.
constexpr int kFormatHuge = 91001;
constexpr int kFormatMp4 = 91002;
constexpr int kFormatMkv = 91003;
// An MP4 format whose outputs carry the item's VR suffix ("_360", ...).
constexpr int kFormatVr = 91004;

inline void registerFormats() {
  EncFormatMgr& m =
      EncFormatMgr::sharedManager(testsupport::homeDir() + "/no-such/Format.pro", QString());
  auto make = [&](int id, const char* title, const char* ext, double base, bool vr = false) {
    auto f = std::make_shared<FormatItem>();
    f->setID(id);
    f->setTitle(QString::fromLatin1(title));
    f->setFormatExt(QString::fromLatin1(ext));
    f->setCategoryid(2);
    f->setBaseEstimateBitrate(base);
    f->setShouldAddVRSuffix(vr);
    m.registerFormatItem(f);
  };
  make(kFormatHuge, "Huge", ".mp4", 1e15);
  make(kFormatMp4, "MP4 Video", ".mp4", 2000000);
  make(kFormatMkv, "MKV Video", ".mkv", 2000000);
  make(kFormatVr, "VR MP4", ".mp4", 2000000, true);
}

inline Target mkvTarget(int w = 320, int h = 180) {
  return {"mkv", "MKV ", "H264", w,      h,          25,     600000, "AC3 ",
          48000, 2,      192000, ".mkv", "matroska", "h264", "ac3"};
}

// A 2 s 320x180 clip at 25 fps with a stereo tone, named by `tag`.
inline QString smallClip(const QString& tag) {
  return testsupport::ffmpegFixture(
      QStringLiteral("run-%1-320x180.mp4").arg(tag),
      {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=2", "-f", "lavfi", "-i",
       QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=2").arg(300 + qHash(tag) % 500),
       "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
       "-shortest"});
}

// Copies a fixture into a folder of the test's own.
inline QString copyInto(const QString& fixture, const QString& folder, const QString& name) {
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + name;
  QFile::remove(path);
  return QFile::copy(fixture, path) ? path : QString();
}

// An item of the file converted with the record into "<title><ext>".
inline IM_MediaItemPtr itemFor(const QString& path, const Target& target, int formatId) {
  IM_MediaItemPtr item = convtest::itemWithRecord(path, target);
  if (!item) return nullptr;
  item->setFormatId(formatId);
  const QString title = QFileInfo(path).completeBaseName();
  item->setDstTitle(title);
  item->setDstName(title + QString::fromLatin1(target.extension));
  return item;
}

// What the list tells its page.
class Page : public ConvertingViewCtrlDelegate {
 public:
  QList<bool> convertStates;
  QList<bool> mergeEnabled;
  QList<IM_ConvertTaskPtr> finished;
  int sameAsSourceOff = 0;
  void convertingViewChangeConvertState(ConvertingViewCtrl*, bool c) override {
    convertStates << c;
  }
  void convertingViewChangeMergeEnabled(ConvertingViewCtrl*, bool e) override { mergeEnabled << e; }
  void convertingViewConverterFinish(ConvertingViewCtrl*, const IM_ConvertTaskPtr& t) override {
    finished << t;
  }
  void convertingViewConvertSameAsSource(ConvertingViewCtrl*) override { ++sameAsSourceOff; }
};

class RunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    registerFormats();
    outDir = testsupport::homeDir() + "/out";
    QDir().mkpath(outDir);
    auto& d = platform::UserDefaults::standard();
    d.setString(outDir, KUDKeyConvertedPath);
    d.setString(outDir, KUDKeyEditedPath);
    d.setString(QStringLiteral("NO"), KUDKeyConvertSameAsSource);
    d.setString(QStringLiteral("NO"), KUDKeyConvertEditedSameAsSource);
    d.setBool(false, KUDKeyGeneralAlertSound);
    d.setBool(false, KUDKeyConvertRemoveSrcFileItem);
    d.setInteger(2, KUDKeyConvertTaskNumber);
    power = std::make_shared<platform::RecordingPowerBackend>();
    platform::SystemPower::share().setBackend(power);
    AlertSoundPlayer::setPlayHook([this](const QString& path, const QByteArray& data) {
      soundPaths << path;
      soundBytes = data.size();
    });
    scheduled = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("TimeForScheduledTask"),
        [this](const platform::Notification&) { ++scheduled; });
    list = std::make_unique<ConvertingViewCtrl>();
    list->setDelegate(&page);
  }

  void TearDown() override {
    if (list) {
      list->cancelConverterAll();
      list->taskManager()->waitUntilIdle(20000);
      list->setDelegate(nullptr);
      list.reset();
    }
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    AlertSoundPlayer::setPlayHook({});
    platform::SystemPower::share().setBackend(nullptr);
    DockProcessSetter::sharedDockProcessSetter().dockEndConvert();
  }

  // Adds the items as rows; their titles stay as given.
  void addItems(const IM_MediaItemList& items) {
    list->addMediaFiles(items);
    for (const MediaItemViewCtrPtr& row : list->getMediaNodeArray())
      row->setDisplayName(row->displayName());
  }

  MediaItemViewCtr* row(int i) { return list->getMediaNodeArray().at(i).get(); }

  // Waits for the end of the run (the page unlocked again).
  bool waitForRunEnd(int ms = 60000) {
    return testsupport::waitFor(
        [&] { return !list->isConvertingOrBurn() && !list->taskManager()->isRunning(); }, ms);
  }

  // The message sheets on screen: their texts are kept and each is closed
  // with its default button.
  void takeBoxes() {
    auto visibleBoxes = [] {
      QList<MGMessageBox*> boxes;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<MGMessageBox*>(w); box && box->isVisible()) boxes << box;
      return boxes;
    };
    testsupport::waitFor([&] { return !visibleBoxes().isEmpty(); }, 1000);
    for (MGMessageBox* box : visibleBoxes()) {
      boxTexts << box->messageTextField()->text();
      box->clickButton(box->defaultButtion());
    }
    testsupport::waitFor([&] { return visibleBoxes().isEmpty(); }, 5000);
  }

  QString outDir;
  Page page;
  std::unique_ptr<ConvertingViewCtrl> list;
  std::shared_ptr<platform::RecordingPowerBackend> power;
  QStringList soundPaths;
  qint64 soundBytes = 0;
  int scheduled = 0;
  QStringList boxTexts;
};

}  // namespace runtest
