#include "AlertDarkTheme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "BackgroundView.h"
#include "MGHoverButton.h"
#include "ThemedAlert.h"
#include "UIManager.h"
#include "WindowAccessoryView.h"

namespace {

const QColor kWindowColor(221, 221, 221);
const QColor kTextColor(61, 57, 58);
const QColor kStripColor(9, 141, 255);
const char kStripName[] = "alertThemeTitleStrip";
constexpr int kButtonDisplayType = 5;

void colourText(QLabel* label) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, kTextColor);
  label->setPalette(p);
}

}  // namespace

void applyTheDarkTheme(ThemedAlert* alert) {
  if (!alert) return;

  // 1. Colours.
  QPalette p = alert->palette();
  p.setColor(QPalette::Window, kWindowColor);
  alert->setPalette(p);
  alert->setAutoFillBackground(true);
  colourText(alert->messageLabel());
  colourText(alert->informativeLabel());

  // 2. Icon.
  const QImage info = UIManager::sliceNamedInMain(QStringLiteral("MessageBox_Info"));
  if (!info.isNull()) alert->setIcon(info);

  // 3. The skinned buttons of an earlier application go.
  QWidget* row = alert->buttonRow();
  auto* layout = qobject_cast<QBoxLayout*>(row->layout());
  for (MGHoverButton* old : row->findChildren<MGHoverButton*>(Qt::FindDirectChildrenOnly)) {
    if (layout) layout->removeWidget(old);
    delete old;
  }

  // 4. A skinned button in the place of each of the alert's own.
  for (QPushButton* own : alert->buttons()) {
    auto* themed = new MGHoverButton(row);
    themed->setTitle(own->text());
    themed->setButtonDisplayType(kButtonDisplayType);
    themed->setMinimumSize(own->minimumSizeHint().expandedTo(own->minimumSize()));
    themed->setSizePolicy(own->sizePolicy());
    themed->setEnabled(own->isEnabled());
    themed->setToolTip(own->toolTip());
    if (layout) {
      layout->insertWidget(layout->indexOf(own), themed);
    } else {
      themed->setGeometry(own->geometry());
    }
    QObject::connect(themed, &MGHoverButton::clicked, own, [own] {
      if (own->isEnabled()) own->click();
    });
    own->hide();
    themed->show();
  }

  // 5. The blue strip across the title bar (one, however often applied).
  // (Looked up as a widget: BackgroundView has no meta-object of its own,
  // which findChild() needs since Qt 6.8.)
  delete alert->findChild<QWidget*>(QLatin1String(kStripName), Qt::FindDirectChildrenOnly);
  auto* strip = new BackgroundView(alert);
  strip->setObjectName(QLatin1String(kStripName));
  strip->setBackgroundColor(kStripColor);
  strip->setBoundsToMask(1);
  addViewToTitleBarEX(alert, strip, 0, kTitleStripHeight);
}
