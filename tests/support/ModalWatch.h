// Waits for a modal window of a given kind to come up and acts on it: for
// tests that drive code which runs a message box or dialog in its own event
// loop. Header-only, for the test programs that link Qt Widgets.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

// Runs `action` on the active modal window as soon as it is a visible `Box`;
// polls every 10 ms from the event loop the code under test runs.
template <typename Box>
void whenModalShows(std::function<void(Box*)> action) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    auto* box = qobject_cast<Box*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    action(box);
  });
  timer->start();
}

}  // namespace testsupport
