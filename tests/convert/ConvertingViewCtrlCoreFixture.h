// Shared set-up of the conversion list's own tests: real clips probed into
// media items, the shipped format catalogue, a list with a shown view.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include "ConvertingViewCtrl.h"
#include "EncFormatMgr.h"
#include "IM_MediaItem.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MediaFixtures.h"
#include "ModalWatch.h"
#include "OVIFOFileInfo.h"
#include "OVMediaFileInfo.h"
#include "TestSupport.h"
#include "UserDefaults.h"

namespace coretest {

inline EncFormatMgr& catalogue() {
  return EncFormatMgr::sharedManager(
      testsupport::sourceDir() + QStringLiteral("/resources/Format.pro"),
      testsupport::homeDir() + QStringLiteral("/CustomFormat2.pro"));
}

// A media item of a probed clip, titled `title`, with the default format's
// settings.
inline IM_MediaItemPtr itemOf(const QString& path, const QString& title) {
  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(path);
  if (!info || info->programInfos().count() == 0) return nullptr;
  IM_MediaItemPtr item =
      IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
  if (!item) return nullptr;
  item->setDstTitle(title);
  if (FormatItemPtr format = catalogue().formatItemForID(EncFormatMgr::kDefaultVideoFormatID)) {
    format->getDefaultSettings(item->encodeParam());
    item->setFormatId(format->iD());
  }
  return item;
}

inline IM_MediaItemPtr clip(const QString& title) {
  return itemOf(testsupport::fixtureMp4(), title);
}

// 20 s at 640x360: long enough to catch a conversion while it runs.
inline QString longClip() {
  return testsupport::ffmpegFixture(
      QStringLiteral("core-long-20s.mp4"),
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("testsrc=size=640x360:rate=25:duration=20"), QStringLiteral("-f"),
       QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("sine=frequency=440:duration=20"), QStringLiteral("-c:v"),
       QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
       QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")});
}

inline QStringList titlesOf(ConvertingViewCtrl& list) {
  QStringList out;
  for (const MediaItemViewCtrPtr& row : list.getMediaNodeArray()) out << row->displayName();
  return out;
}

// Answers the next message box with its default button (1) or its other
// button (2), remembering its text.
inline void answerNextBox(bool pressDefault, QString* text = nullptr) {
  testsupport::whenModalShows<MGMessageBox>([pressDefault, text](MGMessageBox* box) {
    if (text) *text = box->messageTextField()->text();
    QWidget* b = pressDefault ? box->defaultButtion() : box->otherButton();
    if (b) QTest::mouseClick(b, Qt::LeftButton);
  });
}

class ListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    catalogue();
    list_ = std::make_unique<ConvertingViewCtrl>();
    list_->view()->resize(900, 500);
  }
  void TearDown() override { list_.reset(); }

  void addTitles(const QStringList& titles) {
    IM_MediaItemList items;
    for (const QString& t : titles) {
      IM_MediaItemPtr item = clip(t);
      ASSERT_TRUE(item);
      items << item;
    }
    list_->addMediaFiles(items);
  }
  MediaItemViewCtr* row(int i) { return list_->getMediaNodeArray().at(i).get(); }

  std::unique_ptr<ConvertingViewCtrl> list_;
};

}  // namespace coretest
