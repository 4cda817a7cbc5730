#pragma once
// The output format chosen in the format picker and the encode record that
// goes with it: runs the encoding settings window over the record, turns the
// window's result into a custom format and keeps the last choice in the user
// defaults. Main thread only.
//
// Stored settings (B = the bundle's "CFBundleName"): B + "/LastUsedFormatID"
// (the only one read back) and, appended to B without a separator,
// "LastUsedEnc/FourCC", "LastUsedEnc/VideoDisable", … (saveUserDefineEncodeParam).

#include "EncFormatMgr.h"
#include "EncodeSettingsWindow.h"
#include "EngineRecords.h"
#include "FormatItem.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>

// The format picker's side. Optional operations have empty bodies; the
// delegate detaches itself (setDelegate(nullptr)) before it goes away.
class EnCodecParamsManagerDelegate {
 public:
  virtual ~EnCodecParamsManagerDelegate() = default;
  virtual void beginAddCustomFormat() {}
  virtual void endAddCustomFormat() {}
  // FourCC texts to preset into the record; a null string presets nothing.
  virtual QString defaultVideoFourCC() { return QString(); }
  virtual QString defaultAudeoFourCC() { return QString(); }
  virtual void changedCurrentForamt(const FormatItemPtr& item) { (void)item; }
  virtual void changedCurrentParam(const FormatItemPtr& item) { (void)item; }
  // True when the delegate takes addCustomFormatSuccessed (the new format is
  // then also marked as recently used first).
  virtual bool answersAddCustomFormatSuccessed() const { return false; }
  virtual void addCustomFormatSuccessed(int formatId) { (void)formatId; }
};

class EnCodecParamsManager : public EncodeSettingsWindowDelegate {
 public:
  // `catalogue`: the catalogue to use; nullptr for the shared one.
  explicit EnCodecParamsManager(EncFormatMgr* catalogue = nullptr);
  ~EnCodecParamsManager() override;
  EnCodecParamsManager(const EnCodecParamsManager&) = delete;
  EnCodecParamsManager& operator=(const EnCodecParamsManager&) = delete;

  void loadUserDefineEncodeParam();
  void saveUserDefineEncodeParam();
  void saveCustomEncodeParamToCustomFormatFile() {}

  void selectedFormatForID(int formatId);
  // Runs the settings window for the format (ignored for an id below 0).
  void editFormatForID(int formatId, bool isAudio);
  void saveCustomeFormat(const FormatItemPtr& item, const QString& name);
  void deleteCustomFormatForID(int formatId);
  void willDoneIfContinue(bool* isContinue) override;

  tagEncodeParamEx* currntEncodeParam() { return currentEncodeParam_.get(); }
  int currentFormatID() const { return currentFormatID_; }
  int currentCategoryID() const;
  bool currentFormatIsHttpMP4() const;
  int defaultFormatID() const;
  int defaultCategoryID() const;
  // For a device entry (category id 1): its formal name, blanks removed,
  // "," → "-", lower case; null otherwise.
  QString currentFormatName() const;
  // The entry's device id in lower case; null without an entry.
  QString currentDeviceName() const;

  EnCodecParamsManagerDelegate* delegate() const { return delegate_; }
  void setDelegate(EnCodecParamsManagerDelegate* delegate) { delegate_ = delegate; }

  // Where the settings windows come from: EncSettingWindowCtl until another
  // factory is set (nullptr factory: no window opens).
  static void setSettingsWindowFactory(EncodeSettingsWindowFactory factory);
  // How the duplicate-name warning is shown: text and the window's frame.
  // By default the application's warning box (MGMessageBox::warning); with
  // the hook set to nullptr the warning is logged.
  using MessageHook = std::function<void(const QString& text, const QRect& frame)>;
  static void setMessageHook(MessageHook hook);
  // The default hook: the warning box over the frame, with the button "OK".
  static void showWarningBox(const QString& text, const QRect& frame);
  // B: the bundle's "CFBundleName".
  static QString userDefaultsPrefix();

 private:
  EncFormatMgr& catalogue() const;
  FormatItemPtr currentItem() const;

  EncFormatMgr* catalogue_ = nullptr;
  int currentFormatID_ = -1;
  std::unique_ptr<tagEncodeParamEx> currentEncodeParam_;
  EncodeSettingsWindow* encSettingWindowCtl_ = nullptr;   // while the window runs
  EnCodecParamsManagerDelegate* delegate_ = nullptr;
};
