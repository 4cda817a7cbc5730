#pragma once
// What the analysis of a page found: its title and duration, the media
// candidates (one per quality and format that can be downloaded) and the
// subtitle languages. Archived with the keyed archiver (class name
// "OVMediaSniffingResult", candidates "OVMediaCandidate"), so that the
// options window can cache it in "VideoInfos.plist".

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "KeyedArchiver.h"

class OVMediaCandidate : public platform::Coding {
 public:
  // Vertical resolution in lines (720), 0 for a sound-only candidate.
  unsigned mediaQuality() const { return mediaQuality_; }
  void setMediaQuality(unsigned quality) { mediaQuality_ = quality; }
  // Bytes; 0 when the page does not say.
  qint64 fileSize() const { return fileSize_; }
  void setFileSize(qint64 size) { fileSize_ = size; }
  // Four-character code of the container, most significant byte first
  // ('mp4 ' for MP4, 'webm', 'mp3 ', ...).
  quint32 mediaFormat() const { return mediaFormat_; }
  void setMediaFormat(quint32 fourcc) { mediaFormat_ = fourcc; }
  // The analysis's own id of the format (yt-dlp's format_id, "137+140"
  // for a video stream joined with an audio stream).
  QString formatID() const { return formatID_; }
  void setFormatID(const QString& id) { formatID_ = id; }

  QStringList archiveClassHierarchy() const override;
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  static std::shared_ptr<OVMediaCandidate> decode(platform::KeyedUnarchiver& coder);

 private:
  unsigned mediaQuality_ = 0;
  qint64 fileSize_ = 0;
  quint32 mediaFormat_ = 0;
  QString formatID_;
};
using OVMediaCandidatePtr = std::shared_ptr<OVMediaCandidate>;

class OVMediaSniffingResult : public platform::Coding {
 public:
  QString mediaTitle() const { return mediaTitle_; }
  void setMediaTitle(const QString& title) { mediaTitle_ = title; }
  // Whole seconds; 0 when unknown.
  qint64 duration() const { return duration_; }
  void setDuration(qint64 seconds) { duration_ = seconds; }
  QList<OVMediaCandidatePtr> candidateMedias() const { return candidateMedias_; }
  void setCandidateMedias(const QList<OVMediaCandidatePtr>& candidates) {
    candidateMedias_ = candidates;
  }
  // Language codes ("en", "fr", ...), in the page's order.
  QStringList candidateSubtitles() const { return candidateSubtitles_; }
  void setCandidateSubtitles(const QStringList& codes) { candidateSubtitles_ = codes; }
  QString thumbnailURL() const { return thumbnailURL_; }
  void setThumbnailURL(const QString& url) { thumbnailURL_ = url; }

  QStringList archiveClassHierarchy() const override;
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  // Keyed-archive data of the result, and back (null for data that is not
  // such an archive).
  QByteArray archivedData() const;
  static std::shared_ptr<OVMediaSniffingResult> unarchive(const QByteArray& data);

 private:
  QString mediaTitle_;
  qint64 duration_ = 0;
  QList<OVMediaCandidatePtr> candidateMedias_;
  QStringList candidateSubtitles_;
  QString thumbnailURL_;
};
using OVMediaSniffingResultPtr = std::shared_ptr<OVMediaSniffingResult>;
