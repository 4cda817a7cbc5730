/*
 * Allocates a shared row, so the list and its focus can hold the same item.
 */
#include "MediaPlayerListViewItem.h"

std::shared_ptr<MediaPlayerListViewItem> MediaPlayerListViewItem::listItemWithTitleAndFrame(const QString& title,
                                                                                            const QRectF& frame) {
  return std::make_shared<MediaPlayerListViewItem>(title, frame);
}
