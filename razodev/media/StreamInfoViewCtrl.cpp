/*
 * Builds the panel once, in the constructor, at fixed pixel positions. Labels and value fields go
 * into two parallel lists that are filled together, so one row number addresses both.
 * getStreamInfo() reads the text back from the widgets and therefore gives what they show at that
 * moment.
 */
#include "StreamInfoViewCtrl.h"

#include "BackgroundView.h"
#include "IM_Logger.h"
#include "MediaInfoFields.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace {
constexpr int kHeadingY = 10;
constexpr int kLineY = 38;
constexpr int kFirstRowY = 48;
}  // namespace

StreamInfoViewCtrl::StreamInfoViewCtrl(const QString& heading, const QStringList& labels, int width,
                                       int height)
    : heading_(heading), height_(height) {
  view_ = new QWidget;
  view_->resize(width, height);

  streamLabel_ = new QLabel(view_);
  streamLabel_->setTextFormat(Qt::PlainText);
  streamLabel_->setGeometry(kMediaInfoLabelX, kHeadingY, width - 2 * kMediaInfoLabelX, 22);
  QFont bold = streamLabel_->font();
  bold.setBold(true);
  streamLabel_->setFont(bold);
  QPalette p = streamLabel_->palette();
  p.setColor(QPalette::WindowText, kMediaInfoTextColor);
  streamLabel_->setPalette(p);
  streamLabel_->setText(heading_);

  splitLine1_ = new BackgroundView(view_);
  splitLine1_->setGeometry(kMediaInfoLabelX, kLineY, width - 2 * kMediaInfoLabelX, 1);
  splitLine1_->setBackgroundColor(kMediaInfoLineColor);

  // The view does not grow with its rows: the height passed in must hold 48 pixels plus one row
  // step per label.
  int y = kFirstRowY;
  for (const QString& text : labels) {
    labels_ << makeMediaInfoLabel(view_, text, y);
    values_ << makeMediaInfoValue(view_, y, width);
    y += kMediaInfoRowStep;
  }
}

// The QPointer is null if a parent widget has already deleted the view, and deleting null does
// nothing.
StreamInfoViewCtrl::~StreamInfoViewCtrl() { delete view_.data(); }

void StreamInfoViewCtrl::setStreamInfoIndex(int index) {
  // Starts from heading_, not from the label's present text, so repeated calls do not pile up
  // numbers.
  streamLabel_->setText(QStringLiteral("%1#%2").arg(heading_).arg(index + 1));
}

QString StreamInfoViewCtrl::getStreamInfo() const {
  QString text = streamLabel_->text() + QLatin1Char('\n');
  for (int row = 0; row < labels_.size(); ++row) text += mediaInfoLine(labels_.at(row), values_.at(row));
  IM_Logger::share().debug("%s streamInfo:%s", __func__, qUtf8Printable(text));
  return text;
}
