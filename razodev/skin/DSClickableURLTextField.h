#pragma once
// A read-only field whose text carries links: the pointer becomes a hand over
// every visible link, a press and release on the same link opens it (a
// delegate may open it itself) and, when allowed, a context menu copies the
// link's address. Hit testing uses a private layout of the text that is built
// the first time the field's cursor areas are set up (when it is shown).

#include <QLabel>
#include <QList>
#include <QRect>
#include <QTextDocumentFragment>
#include <QUrl>

#include <memory>

class DSClickableURLTextField;
class QAction;
class QMenu;
class QTextDocument;

class DSClickableURLTextFieldDelegate {
 public:
  virtual ~DSClickableURLTextFieldDelegate() = default;
  // True when the delegate has opened the address itself.
  virtual bool textFieldOpenURL(DSClickableURLTextField* field, const QUrl& url) {
    (void)field;
    (void)url;
    return false;
  }
};

class DSClickableURLTextField : public QLabel {
  Q_OBJECT

 public:
  explicit DSClickableURLTextField(QWidget* parent = nullptr);
  ~DSClickableURLTextField() override;

  void setAttributedStringValue(const QTextDocumentFragment& text);
  QTextDocumentFragment attributedStringValue() const;
  // Plain text without attributes.
  void setStringValue(const QString& text);
  QString stringValue() const;

  bool canCopyURLs() const { return canCopyURLs_; }
  void setCanCopyURLs(bool can) { canCopyURLs_ = can; }

  DSClickableURLTextFieldDelegate* delegate() const { return delegate_; }
  void setDelegate(DSClickableURLTextFieldDelegate* delegate) { delegate_ = delegate; }

  // The private layout (null until the cursor areas were set up once).
  QTextDocument* URLStorage() const { return storage_.get(); }
  // The rectangle the text is drawn in.
  QRect drawingRect() const;

  // Sets up the cursor areas: the hand over every link part inside the
  // parent's visible area. Builds the private layout on first use.
  void resetCursorRects();
  QList<QRect> cursorRects() const { return cursorRects_; }

  // The address under a point of the field; invalid when none.
  QUrl urlAtMouse(const QPoint& point) const;
  // The "Copy URL" menu for a point (owned by the caller), or null.
  QMenu* menuForEvent(const QPoint& point);
  // Puts the menu item's address on the clipboard as an address and as text.
  void copyURL(QAction* item);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutStorage(QTextDocument* document) const;

  std::unique_ptr<QTextDocument> text_;     // what the field shows
  std::unique_ptr<QTextDocument> storage_;  // private layout for hit testing
  QUrl clickedURL_;
  bool canCopyURLs_ = false;
  DSClickableURLTextFieldDelegate* delegate_ = nullptr;
  QList<QRect> cursorRects_;
};
