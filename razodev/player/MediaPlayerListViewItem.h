#pragma once
// One row of a MediaPlayerListView: its title and its rectangle in the
// list's coordinates (y down). A row whose title is exactly "-" is a
// separator.

#include <QRectF>
#include <QString>

#include <memory>

class MediaPlayerListViewItem {
 public:
  static QString separatorTitle() { return QStringLiteral("-"); }

  MediaPlayerListViewItem() = default;
  MediaPlayerListViewItem(const QString& title, const QRectF& frame) : title_(title), frame_(frame) {}

  // A new row with that title and rectangle.
  static std::shared_ptr<MediaPlayerListViewItem> listItemWithTitleAndFrame(const QString& title,
                                                                             const QRectF& frame);

  QString title() const { return title_; }
  void setTitle(const QString& title) { title_ = title; }
  QRectF frame() const { return frame_; }
  void setFrame(const QRectF& frame) { frame_ = frame; }

  bool isSeparator() const { return title_ == separatorTitle(); }

 private:
  QString title_;
  QRectF frame_;
};
