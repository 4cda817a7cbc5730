/*
 * Translates titles on their way into the combo box, so the list holds the shown texts, and
 * itemTitles, title and the search in setTitle work on translations, not keys.
 */
#include "LocalizablePopupButton.h"

#include <algorithm>

#include "Bundle.h"

LocalizablePopupButton::LocalizablePopupButton(QWidget* parent) : QComboBox(parent) {}

void LocalizablePopupButton::awakeFromNib() {
  for (int i = 0; i < count(); ++i) setItemText(i, platform::LocalizedString(itemText(i)));
}

void LocalizablePopupButton::setTitle(const QString& title) {
  const QString text = platform::LocalizedString(title);
  // Matching the translated text keeps a repeated call from adding the item twice.
  int index = findText(text, Qt::MatchExactly);
  if (index < 0) {
    addItem(text);
    index = count() - 1;
  }
  setCurrentIndex(index);
}

void LocalizablePopupButton::addItemWithTitle(const QString& title) {
  addItem(platform::LocalizedString(title));
}

void LocalizablePopupButton::addItemsWithTitles(const QStringList& titles) {
  for (const QString& title : titles) addItemWithTitle(title);
}

void LocalizablePopupButton::insertItemWithTitle(const QString& title, int index) {
  // With 3 items, index 9 becomes 3 and appends, while -1 becomes 0.
  insertItem(std::clamp(index, 0, count()), platform::LocalizedString(title));
}

QStringList LocalizablePopupButton::itemTitles() const {
  QStringList titles;
  for (int i = 0; i < count(); ++i) titles << itemText(i);
  return titles;
}
