// Stand-in for the Finished sub-page until the list's own view lands: an
// empty widget, deleted with the controller.
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "DownloadedViewCtrl.h"

namespace {
QHash<const DownloadedViewCtrl*, QPointer<QWidget>>& placeholderViews() {
  static QHash<const DownloadedViewCtrl*, QPointer<QWidget>> views;
  return views;
}
}  // namespace

QWidget* DownloadedViewCtrl::view() {
  QPointer<QWidget>& w = placeholderViews()[this];
  if (!w) {
    w = new QWidget;
    w->setObjectName(QStringLiteral("DownloadedView"));
    QPointer<QWidget> made = w;
    const DownloadedViewCtrl* self = this;
    QObject::connect(this, &QObject::destroyed, [made, self] {
      placeholderViews().remove(self);
      delete made.data();
    });
  }
  return w;
}

void DownloadedViewCtrl::setSearchFeild(QLineEdit* field) {
  if (field) field->setProperty("placeholderSearchOwner", QVariant::fromValue<void*>(this));
}
