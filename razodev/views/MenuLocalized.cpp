#include "MenuLocalized.h"

#include <QAction>
#include <QMenu>
#include <QSet>

#include "Bundle.h"

namespace {

QString translate(const QString& text) {
  return platform::Bundle::main().localizedString(text, QString(), QString());
}

// The items of one menu; a submenu's title is the text of the item that
// opens it, so translating the item translates the submenu's title too.
// A menu reached twice (a tree that loops back) is done once.
void localizeItems(QMenu* menu, QSet<QMenu*>& done) {
  if (done.contains(menu)) return;
  done.insert(menu);
  for (QAction* item : menu->actions()) {
    if (item->isSeparator()) continue;
    item->setText(translate(item->text()));
    if (QMenu* sub = item->menu<QMenu*>()) localizeItems(sub, done);
  }
}

}  // namespace

void localized(QMenu* menu) {
  if (!menu) return;
  menu->setTitle(translate(menu->title()));
  QSet<QMenu*> done;
  localizeItems(menu, done);
}
