#pragma once
// A pop-up button whose item titles and title are translated through the
// main bundle's table (the text itself being the key and the fallback).

#include <QComboBox>
#include <QString>
#include <QStringList>

class LocalizablePopupButton : public QComboBox {
  Q_OBJECT

 public:
  explicit LocalizablePopupButton(QWidget* parent = nullptr);

  // Translates every item title it was built with.
  void awakeFromNib();

  // Selects the item with the translated title, adding it when there is none.
  void setTitle(const QString& title);
  QString title() const { return currentText(); }
  void addItemWithTitle(const QString& title);
  void addItemsWithTitles(const QStringList& titles);
  void insertItemWithTitle(const QString& title, int index);
  QStringList itemTitles() const;
};
