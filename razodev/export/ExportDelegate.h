#pragma once
// What the export window asks of and tells the object whose files it
// uploads (the conversion list). Every operation has a default body, so an
// implementer overrides only what it serves. The window holds the delegate
// without owning it; the delegate detaches itself (setExportDelegate(nullptr))
// before it goes away. Main thread only.
//
// The window's call order for one export:
//   1. exportDidSelectedQuality() with the chosen quality and export type;
//   2. getMaxLengthOfConvertFiles(), getMaxSizeOfConvertFiles(),
//      getAllSizeOfConvertFiles(), exportFilesCount(),
//      isHasEnoughSpaceForConverter() — on false it tells the user and ends;
//   3. exportWilStart(), exportDidStart(), exportDidShowWndProgressModalSession();
//   4. after each upload exportDidItemFinished(), asking isExportItemALLFinished();
//   5. exportDidCanceled() when the user cancels, exportDidAllFinished() at the end.

#include <QString>

#include "NotificationCenter.h"

class ExportWnd;

class ExportDelegate {
 public:
  // The export types of the three services.
  static constexpr const char* kExportTypeYouTube = "yout";
  static constexpr const char* kExportTypeFacebook = "facb";
  static constexpr const char* kExportTypeVimeo = "vmeo";
  // Keys of the quality notification's user info.
  static constexpr const char* kConverterQualityKey = "ConverterQuality";
  static constexpr const char* kConverterExportTypeKey = "ConverterExportType";
  // The name of the quality notification ("exportWilStart").
  static constexpr const char* kExportWillStartNotification = "exportWilStart";

  // 1 for "facb", 2 for "vmeo", 0 for anything else.
  static int serviceForExportType(const QString& exportType);

  virtual ~ExportDelegate();

  virtual void exportDidChangedExportType(const QString& exportType) { (void)exportType; }
  virtual void exportDidSelectedQuality(const platform::Notification& note) { (void)note; }
  virtual void exportWilStart(ExportWnd* sender) { (void)sender; }
  virtual void exportDidCanceled(ExportWnd* sender) { (void)sender; }
  virtual void exportDidStart(ExportWnd* sender) { (void)sender; }
  virtual void exportDidAllFinished(ExportWnd* sender) { (void)sender; }
  virtual void exportDidItemFinished(ExportWnd* sender) { (void)sender; }
  virtual void exportDidShowWndProgressModalSession(ExportWnd* sender) { (void)sender; }

  // How many files the export makes.
  virtual int exportFilesCount() { return 0; }
  // Seconds.
  virtual double getMaxLengthOfConvertFiles() { return 0; }
  // MiB.
  virtual double getMaxSizeOfConvertFiles() { return 0; }
  virtual double getAllSizeOfConvertFiles() { return 0; }
  virtual bool isHasEnoughSpaceForConverter() { return true; }
  virtual bool isExportItemALLFinished() { return true; }
};
