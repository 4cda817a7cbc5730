#include "ExportPageView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

#include "Bundle.h"

namespace exportpage {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

QLabel* makeLabel(QWidget* page, const QString& text, const QRect& frame) {
  auto* label = new QLabel(text, page);
  label->setGeometry(frame);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QLineEdit* makeField(QWidget* page, const QRect& frame, const char* objectName) {
  auto* field = new QLineEdit(page);
  field->setGeometry(frame);
  field->setObjectName(QString::fromLatin1(objectName));
  return field;
}

void setupTheme(QWidget* page) {
  if (!page) return;
  for (QLabel* label : page->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, labelTextColor());
    label->setPalette(palette);
  }
}

}  // namespace exportpage
