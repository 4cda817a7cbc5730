#pragma once
// The view a player shows in place of the picture when there is none to
// show: it holds the media item being played and the player it belongs to.
// Subclasses draw the cover; until both the item and the player are set
// there is nothing to draw. Coordinates are top-down (y grows downwards).

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "IM_MediaItem.h"

class IM_PlayerCoverView : public QWidget {
 public:
  explicit IM_PlayerCoverView(QWidget* parent = nullptr);
  ~IM_PlayerCoverView() override;

  IM_MediaItemPtr mediaItem() const { return mediaItem_; }
  void setMediaItem(const IM_MediaItemPtr& item);

  // The player this view covers for; not owned (cleared when the player
  // goes away).
  QObject* player() const { return player_.data(); }
  void setPlayer(QObject* player);

  // Whether the view holds both its item and its player.
  bool hasContent() const { return mediaItem_ && player_; }

  bool isFlipped() const { return true; }

 private:
  IM_MediaItemPtr mediaItem_;
  QPointer<QObject> player_;
};
