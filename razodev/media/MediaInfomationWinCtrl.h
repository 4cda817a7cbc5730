#pragma once
// The media information window: for one media item, the facts of its source
// file (name, format, duration, bit rate, size, numbers of streams) and one
// panel per video, audio and subtitle stream, in one scrolling column.
// "Copy" puts the whole content on the clipboard as plain text, one line per
// label and value; "Close" (or the window's close control, or Escape) ends
// the modal run with 0.
//
// The owner makes one controller, keeps it and opens it again for every
// item. Main thread only.

#include "IM_MediaItem.h"
#include "ProgramInfo.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QString>

#include <memory>

class AudioStreamInfoViewCtrl;
class BackgroundView;
class MGHoverButton;
class MediaInfomationView;
class QDialog;
class QLabel;
class QLineEdit;
class QScrollArea;
class QWidget;
class SubtitleStreamInfoViewCtrl;
class VideoStreamInfoViewCtrl;

class MediaInfomationWinCtrl : public QObject {
  Q_OBJECT

 public:
  static constexpr int kWindowWidth = 480;
  static constexpr int kWindowHeight = 540;
  static constexpr int kBaseHeight = 232;

  // Lays the window out (hidden) with empty panel lists.
  MediaInfomationWinCtrl();
  ~MediaInfomationWinCtrl() override;

  QDialog* window() const { return window_; }

  // Places the window over the parent rectangle (unflipped screen
  // coordinates; the zero rectangle centres it on the screen), fills it for
  // the item and runs it modally. Answers the modal response (0 once closed).
  int runModalWithMediaItem(const IM_MediaItemPtr& item, const QRectF& parentRect);
  // The placement alone: the origin (bottom-left, unflipped) is the parent's
  // plus half of each size difference, cut to whole points towards zero.
  void placeWindowOverParentRect(const QRectF& parentRect);

  // Rebuilds the base block and the panels for the shown item.
  void resetStreamsInfoViewsAndInfos();
  // Fills the base block's values.
  void resetBaseInfo(const ProgramInfoPtr& program);
  // (0, y, width of the base view, height).
  QRect streamInfoFrameByStartY(int y, int fixedHeight) const;
  // Removes every panel.
  void clearStreamsInfoViews();
  // The base block as text: "<label> <value>\n" for each of its eight rows.
  QString getBaseInfo() const;
  // The base text and every panel's text, in order.
  QString contentText() const;
  // Puts contentText() on the clipboard as plain text.
  void copyClick();
  // Ends the window (and its modal run) with 0.
  void closeClick();

  // The item while the window shows it.
  IM_MediaItemPtr mediaItem() const { return mediaItem_; }
  // The panels now shown.
  const QList<VideoStreamInfoViewCtrl*>& videoViewCtrls() const { return videoViewCtrlArr_; }
  const QList<AudioStreamInfoViewCtrl*>& audioViewCtrls() const { return audioViewCtrlArr_; }
  const QList<SubtitleStreamInfoViewCtrl*>& subtitleViewCtrls() const { return subtitleViewCtrlArr_; }

  // Outlets.
  BackgroundView* titleBarView() const { return titleBarView_; }
  QLabel* titleBarText() const { return titleBarText_; }
  QScrollArea* scrollView() const { return scrollView_; }
  MediaInfomationView* infoView() const { return infoView_; }
  QWidget* baseView() const { return baseView_; }
  BackgroundView* splitLine1() const { return splitLine1_; }
  MGHoverButton* copyBtn() const { return copyBtn_; }
  MGHoverButton* closeBtn() const { return closeBtn_; }
  QLabel* nameLabel() const { return baseLabels_.value(kName); }
  QLineEdit* nameValue() const { return baseValues_.value(kName); }
  QLabel* formatLabel() const { return baseLabels_.value(kFormat); }
  QLineEdit* formatValue() const { return baseValues_.value(kFormat); }
  QLabel* durationLabel() const { return baseLabels_.value(kDuration); }
  QLineEdit* durationValue() const { return baseValues_.value(kDuration); }
  QLabel* codeRateLabel() const { return baseLabels_.value(kCodeRate); }
  QLineEdit* codeRateValue() const { return baseValues_.value(kCodeRate); }
  QLabel* filesizeLabel() const { return baseLabels_.value(kFilesize); }
  QLineEdit* filesizeValue() const { return baseValues_.value(kFilesize); }
  QLabel* videoCountLabel() const { return baseLabels_.value(kVideoCount); }
  QLineEdit* videoCountValue() const { return baseValues_.value(kVideoCount); }
  QLabel* audioCountLabel() const { return baseLabels_.value(kAudioCount); }
  QLineEdit* audioCountValue() const { return baseValues_.value(kAudioCount); }
  QLabel* subtitleCountLabel() const { return baseLabels_.value(kSubtitleCount); }
  QLineEdit* subtitleCountValue() const { return baseValues_.value(kSubtitleCount); }

 private:
  enum BaseRow { kName, kFormat, kDuration, kCodeRate, kFilesize, kVideoCount, kAudioCount, kSubtitleCount };

  void loadWindow();
  void windowDidLoad();
  // Every way of ending the window comes here: panels removed, item let go.
  void windowWillClose();

  QDialog* window_ = nullptr;  // owned
  BackgroundView* titleBarView_ = nullptr;
  QLabel* titleBarText_ = nullptr;
  QScrollArea* scrollView_ = nullptr;
  MediaInfomationView* infoView_ = nullptr;
  QWidget* baseView_ = nullptr;
  BackgroundView* splitLine1_ = nullptr;
  MGHoverButton* copyBtn_ = nullptr;
  MGHoverButton* closeBtn_ = nullptr;
  QList<QLabel*> baseLabels_;
  QList<QLineEdit*> baseValues_;

  QList<VideoStreamInfoViewCtrl*> videoViewCtrlArr_;
  QList<AudioStreamInfoViewCtrl*> audioViewCtrlArr_;
  QList<SubtitleStreamInfoViewCtrl*> subtitleViewCtrlArr_;
  IM_MediaItemPtr mediaItem_;
};
