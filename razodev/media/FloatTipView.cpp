/*
 * Sizes a message, builds a text browser that holds it with its links, and paints the bubble
 * around it. The factory measures first, fills the document paragraph by paragraph, formats the
 * link phrases by their offsets in the message, and then hands the browser to a new view whose
 * margins leave room for the outline and arrow. Measuring and filling share the same font, indent
 * and spacing from the default attributes, so a change to one of these must suit both. Painting
 * depends only on the widget's current size.
 */
#include "FloatTipView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cmath>

namespace {

constexpr qreal kLineWidth = 190;
constexpr qreal kFirstLineIndent = 24;
constexpr qreal kParagraphSpacing = 6;

bool isValidLinkAddress(const QString& text) {
  if (text.isEmpty()) return false;
  const QUrl url(text, QUrl::StrictMode);
  return url.isValid() && !url.scheme().isEmpty();
}

}  // namespace

// Built on the first call and then kept, so a later change of the application font does not reach
// new tips.
const FloatTipView::TextAttributes& FloatTipView::defaultAttributes() {
  static const TextAttributes attributes = [] {
    TextAttributes a;
    a.font = QApplication::font();
    a.font.setPixelSize(12);
    a.foreground = QColor::fromRgbF(0.9f, 0.9f, 0.9f, 1.0f);
    a.paragraph.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
    a.paragraph.setBottomMargin(kParagraphSpacing);
    a.paragraph.setTextIndent(kFirstLineIndent);
    return a;
  }();
  return attributes;
}

const FloatTipView::TextAttributes& FloatTipView::defaultLinkAttributes() {
  static const TextAttributes attributes = [] {
    TextAttributes a = defaultAttributes();
    a.foreground = QColor(Qt::yellow);
    return a;
  }();
  return attributes;
}

QColor FloatTipView::outlineColor() { return QColor::fromRgbF(0.9725f, 0.6667f, 0.1059f); }
QColor FloatTipView::fillColor() { return QColor::fromRgbF(0.0588f, 0.0627f, 0.0784f, 0.9f); }
QColor FloatTipView::selectionColor() { return QColor::fromRgbF(0.9725f, 0.6667f, 0.1059f, 0.8f); }

// The indent counts as text, so an empty line still takes one: 24 / 190 rounds up to 1. A width of
// 544 gives q = 2.99, which rounds up to 3 and gains one more for its fraction, making 4; a width
// of 340 gives 1.92 and stays at 2, as its whole part is below 2.
int FloatTipView::linesForWidth(qreal lineWidth) {
  const qreal q = (lineWidth + kFirstLineIndent) / kLineWidth;
  int n = int(std::ceil(q));
  const qreal whole = std::floor(q);
  if (whole >= 2 && q - whole > 0.85) ++n;
  return n;
}

// Splitting yields at least one part even for an empty message, so that still gets the height of
// one line. With a line spacing of 15, two short lines add up to 6 + 15 + 6 + 15 - 6 = 36.
QSizeF FloatTipView::properSizeWithMessage(const QString& message) {
  const QFontMetricsF fm(defaultAttributes().font);
  const qreal h = fm.lineSpacing();
  qreal total = 0;
  const QStringList lines = message.split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    total += kParagraphSpacing;
    total += linesForWidth(fm.horizontalAdvance(line)) * h;
  }
  total -= kParagraphSpacing;
  if (total > 0) return QSizeF(200, total);
  return fm.size(0, message);
}

FloatTipView* FloatTipView::FloatTipViewWithMessage(const QString& message,
                                                    const QMap<QString, QString>& linkInfo) {
  if (message.isNull()) return nullptr;
  const QSizeF size = properSizeWithMessage(message);
  const qreal w = std::ceil(size.width());
  const qreal h = std::ceil(size.height());

  auto* text = new QTextBrowser;
  text->setFrameShape(QFrame::NoFrame);
  text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text->setOpenExternalLinks(true);
  text->setReadOnly(true);
  text->viewport()->setAutoFillBackground(false);
  text->setAutoFillBackground(false);
  QPalette pal = text->palette();
  pal.setColor(QPalette::Base, QColor::fromRgbF(0.15f, 0.2f, 0.2f, 0.0f));   // set, not drawn
  pal.setColor(QPalette::Highlight, selectionColor());
  pal.setColor(QPalette::Text, defaultAttributes().foreground);
  pal.setColor(QPalette::Link, defaultLinkAttributes().foreground);
  text->setPalette(pal);
  // The measured size includes no document margin, so Qt's default one would narrow the lines and
  // push the text down.
  text->document()->setDocumentMargin(0);
  text->document()->setDefaultFont(defaultAttributes().font);

  // The body in the default attributes, then the link phrases.
  QTextCursor cursor(text->document());
  QTextCharFormat plain;
  plain.setFont(defaultAttributes().font);
  plain.setForeground(defaultAttributes().foreground);
  // A new document already has one block, which the first paragraph uses; only later paragraphs
  // insert their own.
  cursor.setBlockFormat(defaultAttributes().paragraph);
  cursor.setBlockCharFormat(plain);
  const QStringList paragraphs = message.split(QLatin1Char('\n'));
  for (int i = 0; i < paragraphs.size(); ++i) {
    // A block break takes one document position, just as the newline takes one character, so
    // offsets in the message are also cursor positions. The link loop relies on this.
    if (i > 0) cursor.insertBlock(defaultAttributes().paragraph, plain);
    cursor.insertText(paragraphs.at(i), plain);
  }
  // The map is walked in key order, so where two phrases overlap, the later key's format replaces
  // the earlier one on the shared characters.
  for (auto it = linkInfo.cbegin(); it != linkInfo.cend(); ++it) {
    const QString& phrase = it.key();
    if (phrase.isEmpty() || !isValidLinkAddress(it.value())) continue;
    const qsizetype at = message.indexOf(phrase);
    if (at < 0) continue;
    QTextCursor link(text->document());
    link.setPosition(int(at));
    link.setPosition(int(at + phrase.size()), QTextCursor::KeepAnchor);
    // Setting a format replaces the whole old one, so it starts from the plain format to keep the
    // font.
    QTextCharFormat f = plain;
    f.setForeground(defaultLinkAttributes().foreground);
    f.setFontUnderline(true);
    f.setAnchor(true);
    f.setAnchorHref(it.value());
    link.setCharFormat(f);
  }

  auto* view = new FloatTipView;
  // For a 200 wide text the view is 246 wide and the bubble's body runs from x = 13 to 243. Text
  // placed at 28 then has 15 free on either side.
  view->resize(int(w + 46), int(h + 56));
  text->setParent(view);
  text->setGeometry(28, 23, int(w), int(h + 10));
  view->setMessageView(text);
  return view;
}

FloatTipView::FloatTipView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

FloatTipView::~FloatTipView() = default;

void FloatTipView::setMessageView(QTextBrowser* view) {
  // Without this check, setting the current view again would schedule it for deletion.
  if (textView_ == view) return;
  if (textView_) {
    textView_->hide();
    textView_->deleteLater();
  }
  textView_ = view;
  if (view) {
    view->setParent(this);
    // Reparenting hides a widget, so it has to be shown again.
    view->show();
  }
}

QPainterPath FloatTipView::bubblePath() const {
  // The 3 wide pen reaches 1.5 beyond the path; the inset keeps the widget's edge from cutting it
  // off.
  const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
  const qreal m = r.center().y();
  QPainterPath path;
  path.moveTo(r.left() + 10, m - 10);
  path.lineTo(r.left(), m);
  path.lineTo(r.left() + 10, m + 10);
  path.addRoundedRect(QRectF(r.left() + 10, r.top(), r.width() - 10, r.height()), 5, 5);
  return path;
}

void FloatTipView::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = bubblePath();
  QPen pen(outlineColor(), 3);
  pen.setJoinStyle(Qt::RoundJoin);
  p.strokePath(path, pen);
  // Filling after the stroke lays the dark colour over the outline's inner half, so swapping the
  // two calls would make the outline look thicker.
  p.fillPath(path, fillColor());
}
