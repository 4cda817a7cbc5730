#pragma once
// The default section header of the media browser: the title in the system
// font of size 15, grey 120/255, with the bundle picture "line" stretched
// under it as a rule.

#include <QString>
#include <QWidget>

class MTMediaBrowserHeaderView : public QWidget {
  Q_OBJECT

 public:
  explicit MTMediaBrowserHeaderView(QWidget* parent = nullptr);

  QString title() const { return title_; }
  // Redraws only when the title changes.
  void setTitle(const QString& title);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
};
