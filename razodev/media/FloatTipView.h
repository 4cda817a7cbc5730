#pragma once
// A dark speech bubble with an orange outline and an arrow pointing left,
// holding a short rich text in which chosen phrases are links. Shown in a
// FloatTipWindow to the right of a control.
//
// The text is laid out at a fixed width: properSizeWithMessage() works out
// how many lines of about 190 points each line of the message takes and
// answers a 200-point wide size for them.

#include <QColor>
#include <QFont>
#include <QMap>
#include <QPainterPath>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QTextCharFormat>
#include <QTextBlockFormat>
#include <QWidget>

#include <QTextBrowser>

class FloatTipView : public QWidget {
  Q_OBJECT

 public:
  // The text's attributes: font, colour and paragraph format (line spacing
  // 0, paragraph spacing 6, line-height multiple 1.0, first-line indent 24).
  struct TextAttributes {
    QFont font;
    QColor foreground;
    QTextBlockFormat paragraph;
  };
  // The default attributes (system font of 12 points, grey 0.9) and the
  // link attributes (the same in yellow, underlined). Built once.
  static const TextAttributes& defaultAttributes();
  static const TextAttributes& defaultLinkAttributes();

  // Outline and fill of the bubble; the selected-text background.
  static QColor outlineColor();
  static QColor fillColor();
  static QColor selectionColor();

  // How many lines a line of text `lineWidth` points wide takes:
  // q = (lineWidth + 24) / 190 rounded up, one more when the whole part of
  // q is at least 2 and its fraction exceeds 0.85.
  static int linesForWidth(qreal lineWidth);
  // The size the message needs (see the class comment): (200, total) where
  // total adds 6 between lines and the lines' heights.
  static QSizeF properSizeWithMessage(const QString& message);

  // A tip view for the message, with each phrase of `linkInfo` (phrase →
  // address text) that occurs in it linked to its address (first occurrence;
  // an invalid address leaves the phrase plain). nullptr for a null message.
  // The caller owns the view.
  static FloatTipView* FloatTipViewWithMessage(const QString& message,
                                               const QMap<QString, QString>& linkInfo);

  explicit FloatTipView(QWidget* parent = nullptr);
  ~FloatTipView() override;

  // The message view (a child of the tip view).
  QTextBrowser* messageView() const { return textView_; }
  // Removes and deletes the previous message view, keeps and adds the new one.
  void setMessageView(QTextBrowser* view);

  // The bubble's outline in widget coordinates.
  QPainterPath bubblePath() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<QTextBrowser> textView_;
};
