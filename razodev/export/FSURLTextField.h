#pragma once
// A link label: a title drawn bold, blue and underlined that opens its link
// in the desktop's browser when clicked, with the pointing-hand cursor over it.

#include <QLabel>
#include <QString>

class FSURLTextField : public QLabel {
  Q_OBJECT
 public:
  explicit FSURLTextField(QWidget* parent = nullptr);

  void setLinkString(const QString& link, const QString& title);
  QString linkString() const { return mLinkString_; }
  QString titleString() const { return mTitleString_; }

  // Titles the window that holds the field "Progress" (localized).
  void awakeFromNib();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QString mTitleString_;
  QString mLinkString_;
};
