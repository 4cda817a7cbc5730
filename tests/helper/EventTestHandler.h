#pragma once
// A handler class for the event channel tests, served under one of the
// receiver's class names ("OVHPGetDataByHelper") through the public factory.

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <stdexcept>

#include "OVHPAppEventBase.h"
#include "OVHPAppleEventProcesser.h"

class EventTestHandler : public OVHPAppEventBase {
 public:
  static inline const QString kClassName = QStringLiteral("OVHPGetDataByHelper");
  static inline std::atomic<int> made{0};
  // What "record:" was called with (the handlers run on the main thread).
  static inline QStringList recorded;

  EventTestHandler() { ++made; }

  std::optional<QString> performSelector(const QString& selector, const QStringList& args,
                                         bool* known) override {
    static const Selector table[] = {
        {"echo:",
         [](OVHPAppEventBase&, const QStringList& a) -> std::optional<QString> { return a[0]; }},
        {"nothing",
         [](OVHPAppEventBase&, const QStringList&) -> std::optional<QString> {
           return std::nullopt;
         }},
        {"pair::",
         [](OVHPAppEventBase&, const QStringList& a) -> std::optional<QString> {
           return a[0] + QLatin1Char('|') + (a[1].isNull() ? QStringLiteral("<null>") : a[1]);
         }},
        {"fail",
         [](OVHPAppEventBase&, const QStringList&) -> std::optional<QString> {
           throw std::runtime_error("the handler failed");
         }},
        {"thread",
         [](OVHPAppEventBase&, const QStringList&) -> std::optional<QString> {
           return QThread::currentThread() == QCoreApplication::instance()->thread()
                      ? QStringLiteral("main")
                      : QStringLiteral("other");
         }},
        {"big",
         [](OVHPAppEventBase&, const QStringList&) -> std::optional<QString> {
           return QString(2 * 1024 * 1024, QLatin1Char('x'));
         }},
        {"record:",
         [](OVHPAppEventBase&, const QStringList& a) -> std::optional<QString> {
           recorded << a[0];
           return std::nullopt;
         }},
        {"self",
         [](OVHPAppEventBase& self, const QStringList&) -> std::optional<QString> {
           return QString::number(quintptr(&self));
         }},
        {"peer",
         [](OVHPAppEventBase& self, const QStringList&) -> std::optional<QString> {
           return QString::number(self.peerProcessId());
         }},
    };
    return performFromTable(table, selector, args, known);
  }

  // Serves the test class on processor.
  static void install(OVHPAppleEventProcesser& processor) {
    processor.removeObjectforKeyToMapTable(kClassName);
    processor.registerHandlerFactory(kClassName, [] { return new EventTestHandler; });
  }
};
