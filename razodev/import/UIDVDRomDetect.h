#pragma once
// The process-wide watcher of optical drives: keeps the mounted DVD paths
// and tells its listeners when a DVD arrives or leaves. Drive events come
// from the platform's optical monitor and are handled on the main thread.
// A disc leaving while the application runs also posts "dvdIsOut"
// (user info "DVDPath").

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

#include "OpticalDeviceMonitor.h"

class UIDVDRomDetectDelegate;

class UIDVDRomDetect : public QObject {
  Q_OBJECT

 public:
  static UIDVDRomDetect& defaultDVDRomDetect();

  QStringList getDVDList() const { return arrDVDList_; }

  void addDVDDelegate(UIDVDRomDetectDelegate* delegate);
  void removeDvdDelegate(UIDVDRomDetectDelegate* delegate);
  UIDVDRomDetectDelegate* delegate() const { return delegate_; }
  void setDelegate(UIDVDRomDetectDelegate* delegate) { delegate_ = delegate; }

  // The internal drive, once one appeared.
  std::optional<platform::OpticalDeviceInfo> mainDevice() const { return mainDRDevice_; }
  QList<platform::OpticalDeviceInfo> devices() const { return arrDevices_; }
  QList<int> devicesState() const { return arrDevicesState_; }

  // Forgets every drive and DVD and starts a new monitor (from the factory
  // in force): for tests that change the drives' back end.
  void restartMonitor();

  // The events (public so the watcher can be driven directly).
  void drDeviceDidAppeared(const platform::OpticalDeviceInfo& device);
  void drDeviceDidChangeStatus(const platform::OpticalDeviceInfo& device,
                               const platform::OpticalDeviceStatus& status);
  void drDeviceDidDisappeared(const platform::OpticalDeviceInfo& device);

 private:
  UIDVDRomDetect();
  ~UIDVDRomDetect() override;
  int indexOfDevice(const platform::OpticalDeviceInfo& device) const;
  void tellNewDVD(const QString& path);
  void tellDVDQuit(const QString& path);

  std::optional<platform::OpticalDeviceInfo> mainDRDevice_;
  QList<platform::OpticalDeviceInfo> arrDevices_;
  QList<int> arrDevicesState_;
  QStringList arrDVDList_;
  QMap<QString, QString> dicDVDList_;  // drive serial number -> DVD path
  int beforeState_ = 0;
  UIDVDRomDetectDelegate* delegate_ = nullptr;
  QList<UIDVDRomDetectDelegate*> delegateArray_;
  std::unique_ptr<platform::OpticalDeviceMonitor> monitor_;
};
