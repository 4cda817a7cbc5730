#pragma once
// A play request: the file a page wants the shared player window to play,
// with the subtitle files that go with it, the subtitle, program and audio
// stream to start with, and the kind of source.
//
// Made through playItemWithFilePath() and shared (MediaPlayerItemPtr): the
// page that asks and the player window hold the same request; the window
// writes the user's subtitle choice back into it. No field is checked: any
// value is stored as given.
//
// Every writer keeps at most one subtitle choice in force: an external file
// goes with selectedInnerSubtitleId() -1, an inner stream (0 or more) with no
// external file; -1 and no file mean no subtitle.

#include <QString>
#include <QStringList>

#include <memory>

class MediaPlayerItem;
using MediaPlayerItemPtr = std::shared_ptr<MediaPlayerItem>;

class MediaPlayerItem {
 public:
  // sourceType() values.
  enum SourceType { kSourceTypeFile = 1, kSourceTypeDVD = 3 };

  // A request for `path` with its own copy of `exSubtitles` (full paths of
  // subtitle files): no subtitle chosen, source type 1, the default program
  // and audio stream (-1).
  static MediaPlayerItemPtr playItemWithFilePath(const QString& path, const QStringList& exSubtitles = {});

  QString filePath() const { return filePath_; }
  void setFilePath(const QString& path) { filePath_ = path; }

  // The subtitle files of the request; the player window appends the files
  // the user adds while playing.
  const QStringList& externalSubtitles() const { return externalSubtitles_; }
  void setExternalSubtitles(const QStringList& subtitles) { externalSubtitles_ = subtitles; }
  void addExternalSubtitle(const QString& path) { externalSubtitles_.append(path); }

  // Subtitle stream inside the file (0, 1, ...); -1 none.
  int selectedInnerSubtitleId() const { return selectedInnerSubtitleId_; }
  void setSelectedInnerSubtitleId(int id) { selectedInnerSubtitleId_ = id; }

  // Path of the external subtitle file shown; empty for none.
  QString selectedExternalSubtitle() const { return selectedExternalSubtitle_; }
  void setSelectedExternalSubtitle(const QString& path) { selectedExternalSubtitle_ = path; }

  // 1 a media file, 3 a DVD title or chapter (programID() names the title).
  int sourceType() const { return sourceType_; }
  void setSourceType(int type) { sourceType_ = type; }

  // Program (title) inside the source; -1 the player's default.
  int programID() const { return programID_; }
  void setProgramID(int id) { programID_ = id; }

  // Audio stream to play; -1 the player's default.
  int audioStreamID() const { return audioStreamID_; }
  void setAudioStreamID(int id) { audioStreamID_ = id; }

 private:
  QString filePath_;
  QStringList externalSubtitles_;
  int selectedInnerSubtitleId_ = -1;
  QString selectedExternalSubtitle_;
  int sourceType_ = kSourceTypeFile;
  int programID_ = -1;
  int audioStreamID_ = -1;
};
