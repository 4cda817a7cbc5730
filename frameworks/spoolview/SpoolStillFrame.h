#pragma once
// One decoded picture of a file, kept to be filtered again and again: the
// edit window's output pane shows a paused picture through a new filter
// graph at once from it, without the player decoding from the last key
// picture for every change.
//
// The picture is decoded on a thread of its own; ready() is emitted on the
// main thread. Main thread only otherwise.

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

class SpoolStillFrame : public QObject {
  Q_OBJECT

 public:
  explicit SpoolStillFrame(QObject* parent = nullptr);
  // Waits for a decoding under way.
  ~SpoolStillFrame() override;

  // Decodes the picture shown at `seconds` of the file (its own time line);
  // forgets the picture held. A request for the picture held does nothing.
  void request(const QString& path, double seconds);
  // The picture of this file and place is held.
  bool holds(const QString& path, double seconds) const;
  void clear();

  // The held picture through `graph` (libavfilter text whose one input is
  // labelled "[vin]" and one output "[vout]"), scaled into `image` inside a
  // black picture of `pane` size. `upright` (filters, "" none) comes first
  // and `pixelAspect` is stated before the graph. Null when there is no picture or the graph
  // fails (error says why).
  QImage filtered(const QString& graph, const QString& upright, const QString& pixelAspect,
                  const QRect& image, const QSize& pane, QString* error = nullptr) const;

 signals:
  void ready();

 private:
  struct Private;
  std::shared_ptr<Private> d;
};
