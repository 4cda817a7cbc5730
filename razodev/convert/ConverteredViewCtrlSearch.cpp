// The converted list's search: which entries the table shows for the text in
// the page's search field, and the refresh that follows every change.

#include <QLabel>
#include <QLineEdit>

#include "BackgroundView.h"
#include "ConverteredViewCtrl.h"

QString ConverteredViewCtrl::foldedForSearch(const QString& text) {
  // Compatibility decomposition splits "é" into "e" and its accent (and
  // ligatures such as "ﬁ" into letters); dropping the marks then leaves the
  // base letters, and case folding makes "Straße" and "STRASSE" meet.
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  for (const QChar c : decomposed) {
    const QChar::Category k = c.category();
    if (k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining ||
        k == QChar::Mark_Enclosing)
      continue;
    out.append(c);
  }
  return out.toCaseFolded();
}

bool ConverteredViewCtrl::fileNameMatches(const QString& fileName, const QString& search) {
  // A plain substring test on the folded forms: the user's text is data,
  // never a pattern, so "%", "'", "\" and "*" stand for themselves.
  return foldedForSearch(fileName).contains(foldedForSearch(search));
}

QString ConverteredViewCtrl::getSearchStr() const {
  if (!searchFeild_) return QString();
  QString text = searchFeild_->text();
  auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  qsizetype begin = 0, end = text.size();
  while (begin < end && isBlank(text.at(begin))) ++begin;
  while (end > begin && isBlank(text.at(end - 1))) --end;
  if (begin == end) return QString();
  return text.mid(begin, end - begin);
}

void ConverteredViewCtrl::refreshConvertedTableView() {
  const QString search = getSearchStr();
  QList<DownloadedItemPtr> shown;
  if (search.isNull()) {
    shown = mediaItemArray_;
  } else {
    const QString needle = foldedForSearch(search);
    shown.reserve(mediaItemArray_.size());
    for (const DownloadedItemPtr& record : mediaItemArray_) {
      auto it = foldedNames_.constFind(record.get());
      if (it == foldedNames_.constEnd())
        it = foldedNames_.insert(record.get(), foldedForSearch(record->fileName()));
      if (it->contains(needle)) shown.append(record);
    }
  }
  displayItemArray_ = shown;

  // Rows are placed again when the table shows them; a row view whose entry
  // is no longer shown goes now.
  hideActionView();
  layoutRows();
  setStateInfo();

  if (!viewDeviceStart_ || !view_) return;
  if (mediaItemArray_.isEmpty()) {
    viewDeviceStart_->setGeometry(view_->rect());
    viewDeviceStart_->raise();
    viewDeviceStart_->show();
  } else {
    viewDeviceStart_->hide();
  }
}

void ConverteredViewCtrl::setStateInfo() {
  if (!stateInfoLable_) return;
  if (displayItemArray_.isEmpty()) {
    stateInfoLable_->setText(QString());
    return;
  }
  stateInfoLable_->setText(tr("%1 items").arg(displayItemArray_.size()));
}

void ConverteredViewCtrl::cleanStateInfo() {
  if (stateInfoLable_) stateInfoLable_->setText(QString());
}
