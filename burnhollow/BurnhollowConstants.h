#pragma once
// Names and keys the DVD framework shares with its clients: the
// notifications its steps post on the default notification center, the
// media marks of the burner and the error key of the ISO maker.

#include <QString>

// Posted by the burner (MediaDVDBurner).
extern const QString DRDeviceCDRomDidInNotification;    // "DRDeviceCDRomDidInNotification"
extern const QString DRDeviceCDRomDidOutNotification;   // "DRDeviceCDRomDidOutNotification"
extern const QString DVDCopyBurnProgressNotification;   // {"progress": fraction 0.0-1.0}
extern const QString DVDCopyBurnDidFinishNotification;  // no user info
// "DVDCopyBurnDidFailedNotification": the burn's status (see the keys below).
extern const QString DVDCopyBurnDidFaildNotification;

// Posted by the copier (MediaDVDCopyer).
extern const QString DVDCopyProgressNotification;   // {"progress": integer percent}
extern const QString DVDCopyDidFinishNotification;  // no user info
extern const QString DVDCopyDidFaildNotification;   // "DVDCopyDidFailedNotification"

// Posted by the authoring engine.
extern const QString TSFolderMakeProgressNotification;

// The burner's media mark of the selected drive.
extern const QString kDRDeviceMediaStateBegin;  // "DRDeviceMediaStateBegin"
extern const QString kDRDeviceMediaStateEnd;    // "DRDeviceMediaStateEnd"

// The key of the ISO maker's error text ("IOS Maker Error").
extern const QString ISOMakeErrorKey;

// The burn status that DVDCopyBurnDidFailedNotification carries as its
// user info:
//   {DRStatusStateKey: DRStatusStateFailed,
//    DRStatusPercentCompleteKey: fraction written (double),
//    DRErrorStatusKey: {DRErrorStatusErrorStringKey: what went wrong}}
extern const QString DRStatusStateKey;             // "DRStatusStateKey"
extern const QString DRStatusPercentCompleteKey;   // "DRStatusPercentCompleteKey"
extern const QString DRStatusStateFailed;          // "DRStatusStateFailed"
extern const QString DRErrorStatusKey;             // "DRErrorStatusKey"
extern const QString DRErrorStatusErrorStringKey;  // "DRErrorStatusErrorStringKey"
