#include "DAZBoxTheme.h"

#include "DAZBox.h"
#include "IM_Logger.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <exception>

QColor DAZBoxLabelColor() { return QColor(61, 57, 58); }

namespace {

void setTextColour(QWidget* field) {
  QPalette palette = field->palette();
  palette.setColor(QPalette::WindowText, DAZBoxLabelColor());
  palette.setColor(QPalette::Text, DAZBoxLabelColor());
  field->setPalette(palette);
}

}  // namespace

void applyLabelColor(DAZBox& box) {
  try {
    QWidget* content = box.contentView();
    if (!content) return;
    const QObjectList kids = content->children();
    for (QObject* child : kids) {
      if (auto* label = qobject_cast<QLabel*>(child)) {
        // A label is a text field that cannot be edited (unless it lets the
        // user edit rich text in place, which none of the boxes do).
        if (!(label->textInteractionFlags() & Qt::TextEditable)) setTextColour(label);
      } else if (auto* field = qobject_cast<QLineEdit*>(child)) {
        if (field->isReadOnly()) setTextColour(field);
      }
    }
  } catch (const std::exception& e) {
    IM_Logger::share().error("Exception raised when call applyLabelColor: %s", e.what());
  } catch (...) {
    IM_Logger::share().error("Exception raised when call applyLabelColor");
  }
}
