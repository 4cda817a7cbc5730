#pragma once
// The application's gate to the usage counters: pages name a counter group
// and an item, and the counts go to the helper client (OVHPHelper), which
// keeps them until the background helper takes them. The class also defines
// its own named counters and a first-run report of the machine.
//
// Counts carry words, format names, sizes, versions and yes/no results;
// nothing that names the user. The client identifier ("MAC_IDENTITY") is
// derived from the machine's identifier and the application's name, so it
// is stable on one machine and is not the machine's identifier itself.
//
// Counting runs on the caller's thread and costs a lock and a map update
// (OVHPHelper does its disk and helper work on its own thread). The
// first-run report runs on the class's serial collection queue.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QThreadPool>

class MediaCastDevice;  // the player engine's cast target

class OTDataColleciton {
 public:
  static OTDataColleciton& share();

  // ---- forwarding to the helper client ------------------------------------
  void autoCreatedIncreaseDataCollect(const QString& target, const QString& key);
  void customStringDataCollect(const QString& target, const QString& value);
  // Forwarded like its twin, as a common count of the group's item.
  void commIncreaseDataCollect(const QString& group, const QString& key);

  // ---- the counters of this class -----------------------------------------
  void collectMainFeature(const QString& feature);           // not null
  void collectTransferComplete(bool complete);
  void collectTransferState(const QString& state);            // not empty
  void collectTransferFailedReason(const QString& reason);    // not empty
  void collectTransferSourceFormat(const QString& format);    // not empty
  void collectTransferSourceFrom(const QString& from);        // not empty
  void collectRecordComplete(bool complete);
  void collectRecordState(const QString& state);              // not empty
  void collectRecordTime(int seconds);                        // above 0 only
  void collectRecordScreenSize(int lines);
  void collectRecordAudioCardState(bool installed);
  void collectRecordAudioCardFailedReason(const QString& reason);  // not empty
  void collectitunesLibMusicCount(int count);
  void collectitunesLibMusicSize(int size);
  void collectDeviceInfoDeviceBrand(const QString& brand);
  void collectDeviceInfoDeviceType(const QString& type);
  void collectDeviceInfoDeviceSystem(const QString& system);
  void collectDeviceInfoDeviceModel(const QString& model);
  void collectDeviceInfoSystemVersionAndroid(const QString& version);
  void collectDeviceInfoSystemVersioniOS(const QString& version);
  void collectiOSDeviceCapacity(const QString& capacity);
  void collectDeviceInfoDeviceCarrier(const QString& carrier);
  void collectDeviceInfoDeviceScreenSize(const QString& size);
  void collectDeviceInfoDeivceCapacity(const QString& capacity);
  void collectDeviceInfoSDCardCapacity(const QString& capacity);
  void collectSDCardOrNot(bool hasCard);
  void collectAndroidIsRoot(bool rooted);

  // Cast results of the shared player. They count nothing: the device is
  // the user's own and its name says who they are.
  void dataCollectionCastDeviceConnectState(const MediaCastDevice* device, int state);
  void dataCollectionCastDeviceResultState(const MediaCastDevice* device, int state);

  // ---- machine and run ----------------------------------------------------
  // True while "IsFirstTimeRunDAZ" holds no text.
  bool isFirstTimeRunApp() const;
  // Stores "FirstTime" under "IsFirstTimeRunDAZ".
  void writeFirstTimeFlagToUserInfo();
  // The machine's identifier (/etc/machine-id) made specific to this
  // application; null when the machine has none.
  QString getSystemUUID() const;
  QString createClientID() const;
  // Stores a non-empty identifier under "MAC_IDENTITY".
  void writeClientIdToUserInfo(const QString& clientId);
  // "MAC_IDENTITY", or "ERROR" (and no key left behind) when it holds none.
  QString getClietIdFromUserInfo();
  // The bundle's first localisation as a reported code ("en_us" when not listed).
  QString getCurrentLanguageName() const;
  static QString languageNameForLocalization(const QString& localization);
  QString getCurLanguageForMacOS() const;
  QString getCurMacType() const;
  QString getCurMacSystemVersion() const;
  QString getCountryFromTimeZone() const;
  QString getSystemPix() const;
  // The version of the iTunes application when it is installed; null otherwise.
  QString getItunesVersion() const;
  // The user's default web browser (its desktop entry's name, "firefox-esr");
  // null when none is set.
  QString getSystemBrowser() const;
  // The application's folder in the XDG data folder.
  QString defaultSupportPath() const;

  // On a first run, queues the machine report (auto-created counts "SysOS",
  // "SysCountry", "SysLanguage", "SysResolution", "MacType", "iTunesVersion",
  // "Browser") on the collection queue. It does not set the first-run flag.
  void collectSystemParam();
  // Waits until the collection queue is idle; false on time-out.
  bool waitForCollectQueue(int timeoutMs = 30000);

  // The identifier of a machine (its machine-id, 32 hex digits with or
  // without dashes) for an application: an HMAC-SHA256 keyed with the
  // machine's identifier over the name, cut to a version-4 UUID in upper
  // case. Null for a text that is no machine identifier.
  static QString systemUUIDFromMachineId(const QString& machineId, const QString& appName);
  // The first desktop entry that the mimeapps.list files under the XDG
  // folders name for https (then http) web addresses, without ".desktop".
  static QString defaultBrowserFromMimeApps();

 ~OTDataColleciton();

 private:
  OTDataColleciton();
  const QHash<QString, QString> languageDict_;
  QThreadPool collectQueue_;  // serial: one report at a time
};
