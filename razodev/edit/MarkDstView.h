#pragma once
// The invisible marker of where a moved block of clips will land.

#include <QWidget>

class MarkDstView : public QWidget {
  Q_OBJECT
 public:
  explicit MarkDstView(const QRect& frame, QWidget* parent = nullptr);
};
