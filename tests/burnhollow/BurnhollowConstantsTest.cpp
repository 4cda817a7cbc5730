/*
 * Compares constants from BurnhollowConstants.h with their exact texts by walking one table of
 * pairs.
 */
#include <gtest/gtest.h>

#include "BurnhollowConstants.h"

// The names cross into the application and stored logs letter for letter;
// the two failure constants are spelled "Faild", their values "Failed".
TEST(BurnhollowConstants, NotificationNamesAndKeys) {
  // Names and values are paired by hand because they do not always agree: ISOMakeErrorKey holds
  // "IOS Maker Error", and the two media state keys drop the leading k.
  const std::pair<const QString*, const char*> table[] = {
      {&DRDeviceCDRomDidInNotification, "DRDeviceCDRomDidInNotification"},
      {&DRDeviceCDRomDidOutNotification, "DRDeviceCDRomDidOutNotification"},
      {&DVDCopyBurnProgressNotification, "DVDCopyBurnProgressNotification"},
      {&DVDCopyBurnDidFinishNotification, "DVDCopyBurnDidFinishNotification"},
      {&DVDCopyBurnDidFaildNotification, "DVDCopyBurnDidFailedNotification"},
      {&DVDCopyProgressNotification, "DVDCopyProgressNotification"},
      {&DVDCopyDidFinishNotification, "DVDCopyDidFinishNotification"},
      {&DVDCopyDidFaildNotification, "DVDCopyDidFailedNotification"},
      {&TSFolderMakeProgressNotification, "TSFolderMakeProgressNotification"},
      {&kDRDeviceMediaStateBegin, "DRDeviceMediaStateBegin"},
      {&kDRDeviceMediaStateEnd, "DRDeviceMediaStateEnd"},
      {&ISOMakeErrorKey, "IOS Maker Error"},
  };
  // EXPECT lets the loop go on, so one run reports every mismatch.
  for (const auto& [constant, text] : table) EXPECT_EQ(*constant, QString::fromLatin1(text));
}
