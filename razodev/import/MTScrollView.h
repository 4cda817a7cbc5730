#pragma once
// The scroll view of the media browser. Its viewport (the clip view) posts
// viewBoundsDidChangeNotification() through the default notification centre
// (object: the viewport as a QObject*) whenever the visible part of the
// content moves or the viewport changes size, so that the grid inside can
// put views on what came into sight.

#include <QScrollArea>
#include <QString>

class MTScrollView : public QScrollArea {
  Q_OBJECT

 public:
  static QString viewBoundsDidChangeNotification() {
    return QStringLiteral("ViewBoundsDidChangeNotification");
  }

  explicit MTScrollView(QWidget* parent = nullptr);
  ~MTScrollView() override;

  // Whether the viewport posts the notification (on after creation).
  bool postsBoundsChangedNotifications() const { return postsBoundsChanged_; }
  void setPostsBoundsChangedNotifications(bool on) { postsBoundsChanged_ = on; }

 protected:
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void postBoundsChanged();
  bool postsBoundsChanged_ = true;
};
