#pragma once
// Factory class of the conversion engine. The application tells it the
// names of the three user-defaults keys whose values the engine reads itself.

#include "IM_ConvertTask.h"
#include "IM_ConvertTaskManager.h"
#include "FFmpegCommand.h"
#include "IM_MediaItem.h"

#include <QString>

class Vododeveda {
 public:
  static void setUserDefaultsConvertedAddFilesToiTunesKey(const QString& key);
  static void setUserDefaultsConvertedOpenChapterOfDvdKey(const QString& key);
  static void setUserDefaultsConvertedKeepMediaMetadataKey(const QString& key);

  static QString userDefaultsConvertedAddFilesToiTunesKey();
  static QString userDefaultsConvertedOpenChapterOfDvdKey();
  static QString userDefaultsConvertedKeepMediaMetadataKey();

  // A manager for tasks; the caller owns it.
  static IM_ConvertTaskManagerPtr createConvertTaskManager(IM_ConvertTaskManagerDelegate* delegate);
  // A task converting the item (a merge item: its children, in order, into
  // one file). The output path may be empty and set later. nullptr for a
  // null item. `useProcess` is accepted for callers; the conversion always
  // runs in a child process.
  static IM_ConvertTaskPtr createConvertTask(const IM_MediaItemPtr& item, const QString& outputFile,
                                             IM_ConvertTaskDelegate* delegate, bool useProcess);
  static IM_ConvertTaskPtr createConvertTask(const IM_MediaItemPtr& item, const QString& outputFile,
                                             IM_ConvertTaskDelegate* delegate);
  // A task for a file: the file is probed now (nullptr when it cannot be
  // read), so the caller can change the task's media item before the start.
  static IM_ConvertTaskPtr createConvertTaskWithFile(const QString& sourceFile,
                                                     const QString& outputFile,
                                                     IM_ConvertTaskDelegate* delegate);

  // The bit rates the conversion of `item` will encode at (see
  // PlanOutputBitrates): what the item's output size follows.
  static PlannedBitrates plannedOutputBitrates(const IM_MediaItem& item);

  // At the application's start: removes the work files and folders that
  // conversions of an earlier run left behind when it ended abruptly. Only
  // what the conversion journal lists is touched, only for runs that have
  // gone; nothing is searched for. Answers how many paths were removed.
  static int removeLeftoversOfEarlierRuns();

  // The ffmpeg program the tasks run ("ffmpeg" from PATH unless set).
  static QString ffmpegProgram();
  static void setFFmpegProgram(const QString& program);
  // Starts finding out, in the background, which hardware encoders of that
  // program work here (see HardwareEncoderProbe); returns at once.
  static void startHardwareEncoderProbe();
};
