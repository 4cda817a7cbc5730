#pragma once
// A title drawn in its frame with its text attributes.

#include <QString>
#include <QVariantMap>

#include "OVMenuElementBase.h"

class OVTextMenuElement : public OVMenuElementBase {
 public:
  OVTextMenuElement(const QString& title, int type);

  QString title() const { return strTitle_; }
  void setTitle(const QString& title) { strTitle_ = title; }
  // "font" (QFont), "color" (QColor; white when absent).
  QVariantMap attributes() const { return dicTitleAttrs_; }
  void setAttributes(const QVariantMap& attributes) { dicTitleAttrs_ = attributes; }

  // The title from the top left of the frame, wrapped at word boundaries
  // within its width; nothing outside the frame. Text does not move.
  void drawInBackgroundImage(QPainter& background, bool forward) override;

 private:
  QString strTitle_;
  QVariantMap dicTitleAttrs_;
};
