/*
 * Lays the page out by hand at fixed positions and turns what the user enters into the upload's
 * parameters. Each edit of either text field ends in controlTextDidChange, which measures both
 * texts in UTF-8 bytes and writes a shortened one back only when it is too long. Title and
 * description leave together through getUploadParam, the quality by itself through
 * isUploadVideoQuality. The delegate is a plain pointer that is not owned: whoever sets it must
 * reset it before the delegate goes away.
 */
#include "FacebookViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTextBoundaryFinder>
#include <QWidget>

#include "ExportPageDelegate.h"
#include "ExportPageView.h"

using namespace exportpage;

FacebookViewController::FacebookViewController(QObject* parent) : QObject(parent) {
  buildView();
  setupTheme();
}

// The view is made without a parent, so it is deleted here. If a parent widget has deleted it
// first, the QPointer is null and the delete does nothing.
FacebookViewController::~FacebookViewController() { delete view_; }

void FacebookViewController::buildView() {
  view_ = new QWidget;
  view_->setObjectName(QStringLiteral("FacebookView"));
  view_->resize(kPageWidth, kPageHeight);
  const int labelX = 10, labelW = 96, fieldX = 112, fieldW = 354, h = 24;
  int y = kHeaderHeight + 10;
  makeLabel(view_, localized("Title:"), QRect(labelX, y, labelW, h));
  _edtFacebookTitle = makeField(view_, QRect(fieldX, y, fieldW, h), "edtFacebookTitle");
  y += 32;
  makeLabel(view_, localized("Description:"), QRect(labelX, y, labelW, h));
  _edtFacebookDescription = makeField(view_, QRect(fieldX, y, fieldW, h), "edtFacebookDescription");
  y += 32;
  makeLabel(view_, localized("Quality:"), QRect(labelX, y, labelW, h));
  _slideQuality = new QSlider(Qt::Horizontal, view_);
  _slideQuality->setObjectName(QStringLiteral("slideQuality"));
  // Three steps, 0 to 2, starting in the middle; isUploadVideoQuality hands out the step number as
  // it is.
  _slideQuality->setRange(0, 2);
  _slideQuality->setValue(1);
  _slideQuality->setTickPosition(QSlider::TicksBelow);
  _slideQuality->setGeometry(fieldX, y, 180, h);
  for (QLineEdit* field : {_edtFacebookTitle, _edtFacebookDescription})
    connect(field, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
}

void FacebookViewController::setupTheme() { exportpage::setupTheme(view_); }

int FacebookViewController::isUploadVideoQuality() const { return _slideQuality->value(); }

QVariantMap FacebookViewController::getUploadParam() const {
  QString title = _edtFacebookTitle->text();
  // Trimming serves only the test: a title such as " Trip " is sent with its spaces.
  if (title.trimmed().isEmpty()) title = QStringLiteral("My Video");
  QVariantMap param;
  param.insert(QLatin1String(kUploadVideoDescriptionKey), _edtFacebookDescription->text());
  param.insert(QLatin1String(kUploadVideoTitleKey), title);
  return param;
}

void FacebookViewController::controlTextDidChange() {
  validTextFieldLength(_edtFacebookTitle, kMaxTitleBytes);
  validTextFieldLength(_edtFacebookDescription, kMaxDescriptionBytes);
}

QString FacebookViewController::truncatedToUtf8Bytes(const QString& text, int maxBytes) {
  // Bytes are counted, not characters: 40 characters of 3 bytes each make 120 bytes, so a limit of
  // 100 leaves 33 of them, 99 bytes.
  if (text.toUtf8().size() <= maxBytes) return text;
  // Whole characters (grapheme clusters) are taken off the end until the
  // rest fits: a character is never split into bytes that mean nothing.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.toEnd();
  qsizetype end = text.size();
  while (end > 0) {
    const qsizetype previous = finder.toPreviousBoundary();
    // -1 means there is no earlier boundary; it becomes 0, which ends the loop with an empty text.
    end = previous < 0 ? 0 : previous;
    if (QStringView(text).first(end).toUtf8().size() <= maxBytes) break;
  }
  return text.first(end);
}

void FacebookViewController::validTextFieldLength(QLineEdit* field, int maxBytes) {
  if (!field || maxBytes < 0) return;
  const QString text = field->text();
  const QString cut = truncatedToUtf8Bytes(text, maxBytes);
  // setText emits textChanged and so comes back here through controlTextDidChange. The second pass
  // finds a text that fits and stops; without the comparison the calls would never end, and the
  // cursor would jump to the end at every key.
  if (cut != text) field->setText(cut);
}

void FacebookViewController::enablePage(bool enable) {
  _edtFacebookTitle->setEnabled(enable);
  _edtFacebookDescription->setEnabled(enable);
}

void FacebookViewController::setPageEnable(bool enable) {
  if (_delegate) _delegate->setPageEnable(enable);
}
