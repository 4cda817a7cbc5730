/*
 * Builds a tab item from a label and an identifier; its slot and attached info start out empty.
 */
#include "FSTabViewItem.h"

FSTabViewItem::FSTabViewItem(const QString& label, qint32 identifier)
    : label_(label), identifier_(identifier) {}

std::shared_ptr<FSTabViewItem> FSTabViewItem::tabViewItemWithLabel(const QString& label,
                                                                   qint32 identifier) {
  return std::make_shared<FSTabViewItem>(label, identifier);
}
