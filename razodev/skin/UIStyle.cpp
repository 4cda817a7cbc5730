#include "UIStyle.h"

namespace {
// A trimmed entry; never null, so an empty piece stays an (empty) name.
QString trimmedEntry(const QString& entry) {
  QString t = entry.trimmed();
  if (t.isNull()) t = QStringLiteral("");
  return t;
}
}  // namespace

UIStylePtr UIStyle::styleWithSlice(const QString& slices, const QString& stringValue, const QString& toolTip) {
  if (slices.isNull()) return nullptr;
  auto style = std::make_shared<UIStyle>();
  // Pieces are kept as they stand (empty ones too); only the whole string is
  // trimmed here. The state getters trim each entry.
  style->sliceArray_ = slices.trimmed().split(QLatin1Char(','), Qt::KeepEmptyParts);
  style->stringValue_ = stringValue;
  style->toolTip_ = toolTip;
  return style;
}

UIStylePtr UIStyle::styleWithSlice(const QString& slices) { return styleWithSlice(slices, QString(), QString()); }

UIStylePtr UIStyle::styleWithSliceStringValue(const QString& slices, const QString& stringValue) {
  return styleWithSlice(slices, stringValue, QString());
}

UIStylePtr UIStyle::styleWithSliceToolTip(const QString& slices, const QString& toolTip) {
  return styleWithSlice(slices, QString(), toolTip);
}

UIStylePtr UIStyle::styleWithSliceTextColor(const QString& slices, const QColor& textColor) {
  UIStylePtr style = styleWithSlice(slices, QString(), QString());
  if (style) style->textColor_ = textColor;
  return style;
}

UIStylePtr UIStyle::styleWithSliceArray(const QStringList& sliceArray) {
  auto style = std::make_shared<UIStyle>();
  style->sliceArray_ = sliceArray;
  return style;
}

UIStylePtr UIStyle::styleWithSliceNames(std::initializer_list<QString> names) {
  QStringList list;
  for (const QString& name : names) {
    if (name.isNull()) break;  // the end of the list
    list.append(name);
  }
  return styleWithSliceArray(list);
}

QString UIStyle::normalSlice() const {
  if (sliceArray_.isEmpty()) return QString();
  return trimmedEntry(sliceArray_.at(0));
}

QString UIStyle::hoverSlice() const {
  return sliceArray_.size() >= 2 ? trimmedEntry(sliceArray_.at(1)) : normalSlice();
}

QString UIStyle::downSlice() const {
  return sliceArray_.size() >= 3 ? trimmedEntry(sliceArray_.at(2)) : normalSlice();
}

QString UIStyle::disableSlice() const {
  return sliceArray_.size() >= 4 ? trimmedEntry(sliceArray_.at(3)) : normalSlice();
}
