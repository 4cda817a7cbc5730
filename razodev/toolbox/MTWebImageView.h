#pragma once
// The artwork well of the metadata editor: shows a local picture or one
// fetched from a web address through MTImageDownloaderCenter, and lets the
// user drop or paste a picture (Delete clears it); an empty well says so. A busy overlay covers the
// well while a download runs (taken away after 30 s at most).
//
// saveImage() answers the path to store in the tag: a picture the user put
// in is written as JPEG into a new file of the downloader's cache folder;
// only a file of that cache is ever overwritten, never a file of the user.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "MTImageDownloaderCenterDelegate.h"
#include "MTWebImageViewDelegate.h"

class SimpleHUDView;

class MTWebImageView : public QWidget, public MTImageDownloaderCenterDelegate {
  Q_OBJECT

 public:
  static QString pathDidChangeNotificationName() {
    return QStringLiteral("mgweb image view path did change");
  }
  // How long the busy overlay may stay at most.
  static constexpr int kMaskTimeoutMs = 30000;

  explicit MTWebImageView(QWidget* parent = nullptr);
  ~MTWebImageView() override;

  // A local path or a web address; see the rules in the source.
  void setImagePath(const QString& path);
  QString imagePath() const { return _imagePath; }
  // The path as a URL (a file URL for a local path); empty without a path.
  QUrl imageURL() const;

  // Shows a picture (a null image shows nothing) and tells the delegate.
  void setImage(const QImage& image);
  QImage image() const { return image_; }
  // Whether what is shown is the default picture (or nothing).
  bool showsDefaultImage() const;

  // Shown when there is no picture; none by default.
  QImage defaultImage() const { return _defaultImage; }
  void setDefaultImage(const QImage& image);

  // What an empty well says inside a dashed frame (how to put a picture
  // in); drawn while no picture and no default picture is shown.
  QString placeholderText() const { return placeholderText_; }
  void setPlaceholderText(const QString& text);

  // Writes the shown picture and answers the path to store, or a null string.
  QString saveImage();

  MTWebImageViewDelegate* delegate() const { return _delegate; }
  void setDelegate(MTWebImageViewDelegate* delegate) { _delegate = delegate; }

  // The busy overlay while it is shown (for tests and the editor).
  SimpleHUDView* maskEffectView() const;
  bool isMaskShown() const;

  // Writes a picture in a bitmap file type ("JPEG", "PNG", ...) to a
  // temporary file beside `path` and renames it over `path`.
  static bool writeImageToFile(const QImage& image, const QString& path, const char* type = "JPEG");

  // MTImageDownloaderCenterDelegate
  void imageDownloaderDidStartDownloadImage(const QString& url) override;
  void imageDownloaderDidSuccessDownloadImageData(const QByteArray& data,
                                                  const QString& url) override;
  void imageDownloaderDidFailedDownloadImage(const QString& url) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void showMask();
  void removeMask();
  void showDefaultImage();
  void queueDownload(const QString& url);
  // A picture the user put in (drop or paste): shown in place of what was
  // there; the path stays, and a download still due for it no longer
  // replaces the user's picture.
  void takeUserImage(const QImage& image);

  QString _imagePath;
  QPointer<SimpleHUDView> _maskEffectView;
  bool maskShown_ = false;
  bool userImage_ = false;  // the picture shown was dropped or pasted
  int maskGeneration_ = 0;
  QImage _defaultImage;
  QString placeholderText_;
  QImage image_;
  MTWebImageViewDelegate* _delegate = nullptr;
};
