#pragma once
// What the metadata editor tells the conversion row it edits (media-item
// mode): the new display name and the new cover picture. The editor passes
// itself as `editor`. Optional: the default bodies do nothing.

#include <QImage>
#include <QString>

class QObject;

class MetaDataInfoWndCtrlDelegate {
 public:
  virtual ~MetaDataInfoWndCtrlDelegate() = default;
  virtual void metaDataInfoCtrlShowNameDidChanged(QObject* editor, const QString& name) {
    (void)editor;
    (void)name;
  }
  virtual void metaDataInfoCtrlId3PictureDidChanged(QObject* editor, const QImage& image) {
    (void)editor;
    (void)image;
  }
};
