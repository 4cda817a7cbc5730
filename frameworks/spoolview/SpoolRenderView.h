#pragma once
// The widget a player's pictures are shown in: it paints the latest image
// of a SpoolSwRenderer (black where there is none, or between players) and
// tells the renderer its size in device pixels, so pictures are made at the
// size they are shown at. It repaints only when a new image is ready.
//
// The renderer belongs to a player core that may come and go (one per
// opened file) while the view stays in its window; the view only watches it.

#include <QPointer>
#include <QWidget>
#include <functional>

class SpoolSwRenderer;

class SpoolRenderView : public QWidget {
  Q_OBJECT

 public:
  explicit SpoolRenderView(QWidget* parent = nullptr);
  ~SpoolRenderView() override;

  // The renderer to show (nullptr: black). Not owned.
  void setRenderer(SpoolSwRenderer* renderer);
  SpoolSwRenderer* renderer() const;

  // Size in device pixels of the area pictures are drawn into.
  QSize deviceSize() const;

  // Shows only `part` of pictures laid out as `layout` (one pane of pictures
  // made side by side); the owner then sizes the renderer itself. An empty
  // part shows whole pictures made at this view's size.
  void setPart(const QRect& part, const QSize& layout);
  // Shown in place of the renderer's pictures while not null (a picture
  // made at this view's device size).
  void setStill(const QImage& image);
  const QImage& still() const { return still_; }
  // Drawn over the picture (nullptr: nothing).
  void setOverlay(std::function<void(QPainter*)> overlay);
  // A short text shown in place of any picture while not empty (e.g. why
  // the file cannot be played).
  void setMessage(const QString& text);
  const QString& message() const { return message_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void pushSize();
  QPointer<SpoolSwRenderer> renderer_;
  QRect part_;
  QImage still_;
  QSize layout_;
  std::function<void(QPainter*)> overlay_;
  QString message_;
};
