/*
 * Keeps the item and the player that a cover stands for, scheduling a repaint after each change.
 */
#include "IM_PlayerCoverView.h"

IM_PlayerCoverView::IM_PlayerCoverView(QWidget* parent) : QWidget(parent) {}

IM_PlayerCoverView::~IM_PlayerCoverView() = default;

void IM_PlayerCoverView::setMediaItem(const IM_MediaItemPtr& item) {
  mediaItem_ = item;
  update();
}

void IM_PlayerCoverView::setPlayer(QObject* player) {
  player_ = player;
  update();
}
