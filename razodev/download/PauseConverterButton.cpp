#include "PauseConverterButton.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include "IM_Logger.h"

PauseConverterButton::PauseConverterButton(QWidget* parent) : QPushButton(parent) {}

void PauseConverterButton::mouseDoubleClickEvent(QMouseEvent* event) {
  IM_Logger::share().info("setIgnoresMultiClick");
  ignoresMultiClick_ = true;
  QCoreApplication::removePostedEvents(this, QEvent::MouseButtonPress);
  QCoreApplication::removePostedEvents(this, QEvent::MouseButtonRelease);
  event->accept();
}
