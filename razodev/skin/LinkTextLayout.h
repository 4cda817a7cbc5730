#pragma once
// Layout queries on texts that carry links (anchors of a QTextDocument):
// where the link runs are, which rectangles a run covers once laid out and
// which character lies under a point. Shared by the link fields.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVariant>

class QTextDocument;

class LinkTextLayout {
 public:
  LinkTextLayout() = delete;

  struct LinkRun {
    int start = 0;
    int length = 0;
    QVariant value;  // the link's address as the text holds it (string)
  };

  // The link runs in text order; neighbouring fragments with the same
  // address form one run.
  static QList<LinkRun> linkRuns(const QTextDocument& document);
  // The run holding character `index`, or nullptr-like (length 0).
  static LinkRun linkRunAt(const QTextDocument& document, int index);
  // One rectangle per laid-out line that the characters [start, start +
  // length) touch, in document coordinates.
  static QList<QRectF> rectsForRange(const QTextDocument& document, int start, int length);
  // The character under the point (document coordinates), or -1 when the
  // point is on no character.
  static int characterAt(const QTextDocument& document, const QPointF& point);
};
