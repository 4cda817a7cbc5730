#include "OVHPConfig.h"

// Bodies are being filled in.
int OVHPConfig::webConnectTimeoutInterval() { return 0; }
int OVHPConfig::startShowTipInterval() { return 0; }
int OVHPConfig::showTipInterval() { return 0; }
int OVHPConfig::checkNewTipInterval() { return 0; }
int OVHPConfig::checkAutoAppTerminateInterval() { return 0; }
int OVHPConfig::checkNextworkInterval() { return 0; }
int OVHPConfig::startShowRemindTipsTimerInterval() { return 0; }
int OVHPConfig::checkRemindTipsTimerInterval() { return 0; }
qint64 OVHPConfig::dataMaxFileSize() { return 0; }
int OVHPConfig::dataAutoSaveTime() { return 0; }
int OVHPConfig::dataBeginCheck() { return 0; }
bool OVHPConfig::encodeURL() { return false; }
bool OVHPConfig::isTestEnvironment() { return false; }
bool OVHPConfig::showLog() { return false; }
bool OVHPConfig::testWindowProduct() { return false; }
bool OVHPConfig::serverDefaultOpenDontCheck() { return false; }
bool OVHPConfig::testLocalControlServerOpen() { return false; }
bool OVHPConfig::testForceServerOpen() { return false; }
bool OVHPConfig::testServerOpenRightClick() { return false; }
bool OVHPConfig::CheckServerOpen() { return false; }
bool OVHPConfig::isMountainLionOS() { return false; }
QString OVHPConfig::zidivuvHomeURL() { return {}; }
QString OVHPConfig::zidivuvHelperSupprotURL() { return {}; }
QString OVHPConfig::helperPID() { return {}; }
QString OVHPConfig::helperBundleIndentifiter() { return {}; }
QString OVHPConfig::serviceHttpURLPrefix() { return {}; }
QString OVHPConfig::customEncodeKey() { return {}; }
QString OVHPConfig::serviceHttpURLIndexPrefix() { return {}; }
QString OVHPConfig::serviceHttpURLInterfacePrefix() { return {}; }
QString OVHPConfig::serviceAdsURL() { return {}; }
QString OVHPConfig::serviceFTPURLPrefix() { return {}; }
QString OVHPConfig::serviceFTPURLInterfacePrefix() { return {}; }
QString OVHPConfig::adsCollectionURL() { return {}; }
QString OVHPConfig::brandName() { return {}; }
QString OVHPConfig::helperName() { return {}; }
QString OVHPConfig::tempDir() { return {}; }
QString OVHPConfig::tipsInfoFile() { return {}; }
QString OVHPConfig::downloadResumFile() { return {}; }
QString OVHPConfig::productUpdateDownloadPath() { return {}; }
QString OVHPConfig::helperUpdateDMGName() { return {}; }
QString OVHPConfig::netConnectErrorPath() { return {}; }
QString OVHPConfig::systemVersion() { return {}; }
QString OVHPConfig::languageCode() { return {}; }
bool OVHPConfig::settingParticipatePlan() { return false; }
void OVHPConfig::settingSetParticipatePlan(bool /*on*/) {}
bool OVHPConfig::settingInForntOfWindows() { return false; }
bool OVHPConfig::settingAutoRunHelper() { return false; }
bool OVHPConfig::settingShowTips() { return false; }
void OVHPConfig::settingSetShowTips(bool /*on*/) {}
bool OVHPConfig::settingUseCustomSetting() { return false; }
void OVHPConfig::settingSetUseCustomSetting(bool /*on*/) {}
bool OVHPConfig::settingServerOpen() { return false; }
void OVHPConfig::settingSetServerOpen(bool /*open*/) {}
bool OVHPConfig::settingCloseToExit() { return false; }
QString OVHPConfig::webConnectResponseSessionIDName() { return {}; }
QString OVHPConfig::webConnectResponseHelperUpdataURLStringName() { return {}; }
QString OVHPConfig::webConnectResponseStatuesCode() { return {}; }
QString OVHPConfig::webConnectResponseStatuesDesc() { return {}; }
QString OVHPConfig::webConnectUploadFileStatusYesCode() { return {}; }
QString OVHPConfig::webConnectUploadStatusOKCode() { return {}; }
QString OVHPConfig::webConnectResponseTipURL() { return {}; }
QString OVHPConfig::webConnectResponseTipResponse() { return {}; }
QString OVHPConfig::webConnectBindAppPID() { return {}; }
QString OVHPConfig::webConnectBindAppName() { return {}; }
QString OVHPConfig::webConnectBindAppVersion() { return {}; }
QString OVHPConfig::webConnectBindappURL() { return {}; }
QString OVHPConfig::webConnectBindAppAction() { return {}; }
QString OVHPConfig::webConnectFTPData() { return {}; }
int OVHPConfig::webConnectResponseSeverCloseCode() { return 0; }
int OVHPConfig::webConnectResponseSeverOpenCode() { return 0; }
int OVHPConfig::webConnectResponseSuccessCode() { return 0; }
QString OVHPConfig::clientID() { return {}; }
QString OVHPConfig::dataCollectPath() { return {}; }
QString OVHPConfig::setDataCollectPath() { return {}; }
QString OVHPConfig::roomLanuchPath() { return {}; }
QString OVHPConfig::setRoomLanuchPath() { return {}; }
void OVHPConfig::createDataPath() {}
QString OVHPConfig::currentDataRoom() { return {}; }
QString OVHPConfig::lastDataRoom() { return {}; }
QString OVHPConfig::setCurrentDataRoom(const QString& /*name*/) { return {}; }
void OVHPConfig::setLastDataRoom(const QString& /*name*/) {}
void OVHPConfig::initDataCollectDefaults() {}
void OVHPConfig::changeDataCollectDefaults() {}
void OVHPConfig::setProductCollectSettings(const QString& /*productId*/, const QString& /*version*/,
                                           bool /*isServerOpen*/) {}
bool OVHPConfig::productCollectSettings(const QString& /*productId*/, const QString& /*version*/) {
  return false;
}
void OVHPConfig::setProductCollectStatusByServer(const QString& /*productId*/,
                                                 const QString& /*version*/,
                                                 bool /*isServerOpen*/) {}
bool OVHPConfig::productCollectStatusFromServer(const QString& /*productId*/,
                                                const QString& /*version*/) {
  return false;
}
QVariantMap OVHPConfig::productCollectSettingsList() { return {}; }
