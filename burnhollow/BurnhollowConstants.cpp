/*
 * Defines the shared notification names, media marks and dictionary keys once, so that posters and
 * observers compare the same text. Including the header first gives these const objects external
 * linkage; without its extern declarations each would be private to this file and users elsewhere
 * would not link.
 */
#include "BurnhollowConstants.h"

const QString DRDeviceCDRomDidInNotification = QStringLiteral("DRDeviceCDRomDidInNotification");
const QString DRDeviceCDRomDidOutNotification = QStringLiteral("DRDeviceCDRomDidOutNotification");
const QString DVDCopyBurnProgressNotification = QStringLiteral("DVDCopyBurnProgressNotification");
const QString DVDCopyBurnDidFinishNotification = QStringLiteral("DVDCopyBurnDidFinishNotification");
// The text says "Failed" where the identifier says "Faild"; matching goes by the text.
const QString DVDCopyBurnDidFaildNotification = QStringLiteral("DVDCopyBurnDidFailedNotification");
const QString DVDCopyProgressNotification = QStringLiteral("DVDCopyProgressNotification");
const QString DVDCopyDidFinishNotification = QStringLiteral("DVDCopyDidFinishNotification");
const QString DVDCopyDidFaildNotification = QStringLiteral("DVDCopyDidFailedNotification");
const QString TSFolderMakeProgressNotification = QStringLiteral("TSFolderMakeProgressNotification");

const QString kDRDeviceMediaStateBegin = QStringLiteral("DRDeviceMediaStateBegin");
const QString kDRDeviceMediaStateEnd = QStringLiteral("DRDeviceMediaStateEnd");

const QString ISOMakeErrorKey = QStringLiteral("IOS Maker Error");

const QString DRStatusStateKey = QStringLiteral("DRStatusStateKey");
const QString DRStatusPercentCompleteKey = QStringLiteral("DRStatusPercentCompleteKey");
// Unlike its neighbours, a value, stored under DRStatusStateKey, not a key.
const QString DRStatusStateFailed = QStringLiteral("DRStatusStateFailed");
const QString DRErrorStatusKey = QStringLiteral("DRErrorStatusKey");
const QString DRErrorStatusErrorStringKey = QStringLiteral("DRErrorStatusErrorStringKey");
