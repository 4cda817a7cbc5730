#pragma once
// A panel of the media information window for one stream: a heading
// ("Video Stream#1"), a separator line and label / value rows, in a view of
// a fixed height. The kinds of stream (VideoStreamInfoViewCtrl,
// AudioStreamInfoViewCtrl, SubtitleStreamInfoViewCtrl) name the rows and
// fill the values.
//
// The controller owns its view: the view goes with the controller, wherever
// it has been put.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class BackgroundView;
class QLabel;
class QLineEdit;
class QWidget;

class StreamInfoViewCtrl : public QObject {
  Q_OBJECT

 public:
  ~StreamInfoViewCtrl() override;

  QWidget* view() const { return view_; }
  // The view's height, which the window gives its frame.
  int fixedHeight() const { return height_; }

  // Heading "<heading>#<index + 1>".
  void setStreamInfoIndex(int index);
  // The panel as text: "<heading>\n", then "<label> <value>\n" per row.
  QString getStreamInfo() const;

  QLabel* streamLabel() const { return streamLabel_; }
  BackgroundView* splitLine1() const { return splitLine1_; }
  int rowCount() const { return int(labels_.size()); }
  QLabel* labelAt(int row) const { return labels_.value(row); }
  QLineEdit* valueAt(int row) const { return values_.value(row); }

 protected:
  // Lays the view out: `width` wide, `height` high, the heading's text and
  // one row per label text (already localised).
  StreamInfoViewCtrl(const QString& heading, const QStringList& labels, int width, int height);

 private:
  QPointer<QWidget> view_;
  QString heading_;
  int height_ = 0;
  QLabel* streamLabel_ = nullptr;
  BackgroundView* splitLine1_ = nullptr;
  QList<QLabel*> labels_;
  QList<QLineEdit*> values_;
};
