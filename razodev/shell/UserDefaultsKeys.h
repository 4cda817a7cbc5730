#pragma once
// The user-defaults vocabulary shared by the whole application. The constant
// is the name the code uses; the string is the stored key.

#include <QString>

#define RAZODEV_UD_KEY(name, text) inline const QString name = QStringLiteral(text)

RAZODEV_UD_KEY(KUDKeyGeneralAlertSound, "GeneralAlertSound");
RAZODEV_UD_KEY(KUDKeyGeneralCheckForUpdata, "GeneralCheckForUpdata");
RAZODEV_UD_KEY(KUDKeyGeneralSilentPlayMode, "GeneralSilentPlayMode");
RAZODEV_UD_KEY(KUDKeyConvertSameAsSource, "ConvertSameAsSource");
RAZODEV_UD_KEY(KUDKeyConvertEditedSameAsSource, "ConvertEditedSameAsSource");
RAZODEV_UD_KEY(KUDKeyConvertAddFilesToiTunes, "ConvertAddFilesToiTunes");
RAZODEV_UD_KEY(KUDKeyConvertOpenChapterOfDvd, "ConvertOpenChapterOfDvd");
RAZODEV_UD_KEY(KUDKeyConvertKeepMediaMetadata, "ConvertKeepMediaMetadata");
RAZODEV_UD_KEY(KUDKeyConvertRemoveSrcFileItem, "ConvertRemoveSrcFileItem");
RAZODEV_UD_KEY(KUDKeyConvertExportContent, "ConvertExportContent");
RAZODEV_UD_KEY(KUDKeyConvertTaskNumber, "ConvertTaskNumber");
RAZODEV_UD_KEY(KUDKeyMegerConvertOneMode, "MegerConvertOneMode");
RAZODEV_UD_KEY(KUDKeySpeedUpConvert, "SpeedUpConvert");
RAZODEV_UD_KEY(KUDKeyShowLoadDVDPreferencesWindow, "ShowLoadDVDPreferencesWindow");
RAZODEV_UD_KEY(KUDKeyTrimMergeCheckBtnState, "TrimMergeCheckBtnState");
RAZODEV_UD_KEY(KUDKeySubtitleDefaultLanguage, "SubtitleDefaultLanguage");
RAZODEV_UD_KEY(KUDKeySubtitleDefaultEncoding, "SubtitleDefaultEncoding");
RAZODEV_UD_KEY(KUDKeyBurnTVBtnNTSC, "BurnTVBtnNTSC");
RAZODEV_UD_KEY(KUDKeyBurnSpeed, "BurnSpeed");
RAZODEV_UD_KEY(KUDKeyBurnDvdMenu, "BurnDvdMenu");
RAZODEV_UD_KEY(KUDKeyBurnVideoExporterCustomizePath, "BurnVideoExporterCustomizePath");
RAZODEV_UD_KEY(KUDKeyAlertWhenDeleteDownloadingItem, "AlertWhenDeleteDownloadingItem");
RAZODEV_UD_KEY(kUDKeyAlertWhenDeleteAllDownlodingItem, "AlertWhenDeleteAllDownloadingItem");
// What the download pages read before they delete a running download or all
// of them: whether to ask first.
RAZODEV_UD_KEY(KUDKeyAlertWhenDeleteDownloading, "AlertWhenDeleteDownloading");
RAZODEV_UD_KEY(KUDKeyAlertWhenDeleteAllDownloading, "AlertWhenDeleteAllDownloading");
RAZODEV_UD_KEY(KUDKeyDesiredVideoResolution, "DesiredVideoResolution");
RAZODEV_UD_KEY(kDefaultSubtitleLanguageCode, "DefaultSubtitleLanguageCode");
RAZODEV_UD_KEY(KUDKeyYouTubeAutoDownloadMode, "YouTubeAutoDownloadMode");
RAZODEV_UD_KEY(kUDKeyAutoDownloadYouTubeCaptions, "AutoDownloadYouTubeCaptions");
RAZODEV_UD_KEY(kUDKeyAutoDownloadHuluCaptions, "AutoDownloadHuluCaptions");
RAZODEV_UD_KEY(kUDKeyAutoDownloadMergeSubtitle, "AutoDownloadMergeSubtitle");
RAZODEV_UD_KEY(KUDKeyFirstLaunch, "firstLaunch");
RAZODEV_UD_KEY(KUDKeyIsAutoResumeTask, "isAutoResumeTask");
RAZODEV_UD_KEY(KUDKeyAutoDownloadSpeedup, "AutoDownloadSpeedup");
RAZODEV_UD_KEY(kUDKeyDownloadPath, "DownloadDirectoryPath");
RAZODEV_UD_KEY(kUDKeyMaxDownlingTaskCount, "MaximumDownloadingTaskCount");
RAZODEV_UD_KEY(FirstUsedDownloadModule, "FirstUsedDownloadModule");
// "Video" or "Audio" (localised): what a page address downloads by default.
RAZODEV_UD_KEY(KUDKeyDesiredDownloadFormat, "DesiredDownloadFormat");
// The Download page's "Download then Convert" switch (the whole text is the key).
RAZODEV_UD_KEY(KUDKeyDownAndConvertOneMode, "values.DownAndConvertOneMode");
RAZODEV_UD_KEY(KUDKeyDataCollectOfSystemFlag, "DataCollectOfSystemFlag");

// Keys read or stored at start but not registered.
RAZODEV_UD_KEY(KUDKeyReplaceOldPreferenceMarker, "ReplaceOldPreferenceWithUpdateKeyFor3X");
RAZODEV_UD_KEY(KUDKeyFirstOpenFlag, "FirstOpenFlag");
RAZODEV_UD_KEY(KUDKeyAppleLanguages, "AppleLanguages");
RAZODEV_UD_KEY(KUDKeyAppleShowScrollBars, "AppleShowScrollBars");
RAZODEV_UD_KEY(Selected_Path_Key, "SelectedPathKey");
RAZODEV_UD_KEY(KUDKeyConvertedPath, "convertedPath");
RAZODEV_UD_KEY(KUDKeyEditedPath, "editedPath");
RAZODEV_UD_KEY(SNAPFOLDERPATH, "SnapFolderPath");
RAZODEV_UD_KEY(KUDKeyFirstStartPID, "FirstStartPID");

#undef RAZODEV_UD_KEY
