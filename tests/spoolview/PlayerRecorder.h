/*
 * Lets a test assert on a player's reports after the fact: each delegate override passes through
 * one private method, which appends to a public list that the query helpers scan. The list, the
 * thread counter and the callback are plain members without a lock.
 */
#pragma once
// A delegate of OVUltraPlayer for tests: records every report in order
// (name and value) and checks that each one arrives on the main thread.

#include "OVUltraPlayerDelegate.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

class PlayerRecorder : public OVUltraPlayerDelegate {
 public:
  struct Event {
    QString name;
    double value = 0;
    QString text;
  };

  QList<Event> events;
  // Reports that came in on another thread than the application object's; they are still recorded
  // in events.
  int offMainThread = 0;
  // Runs after an event is recorded (e.g. to act inside a report).
  std::function<void(const Event&)> onEvent;

  QStringList names() const {
    QStringList out;
    for (const Event& e : events) out << e.name;
    return out;
  }
  int count(const QString& name) const {
    int n = 0;
    for (const Event& e : events) n += e.name == name;
    return n;
  }
  bool has(const QString& name) const { return count(name) > 0; }
  // The pointer leads into events, so use it before the list changes; null when no such report
  // came.
  const Event* last(const QString& name) const {
    for (int i = events.size() - 1; i >= 0; --i)
      if (events[i].name == name) return &events[i];
    return nullptr;
  }
  // Position of the first match, -1 for none: after started, progress, progress, end, "progress"
  // gives 1 and "end" gives 3.
  int indexOf(const QString& name) const {
    for (int i = 0; i < events.size(); ++i)
      if (events[i].name == name) return i;
    return -1;
  }

  void mediaPlayDidStarted() override { add("started"); }
  void mediaPlayDidPause() override { add("pause"); }
  void mediaPlayDidResume() override { add("resume"); }
  void mediaPlayDidProgress(double seconds) override { add("progress", seconds); }
  void mediaPlayDidStoped() override { add("stopped"); }
  void mediaPlayDidEnd() override { add("end"); }
  void mediaPlayDidFinishSeek(double seconds) override { add("seek", seconds); }
  void mediaPlayDidLoadSubtitle() override { add("subtitle"); }
  void mediaInfoDidLoaded() override { add("info"); }
  void mediaPlayDidError(const QString& error) override { add("error", 0, error); }

 private:
  void add(const QString& name, double value = 0, const QString& text = QString()) {
    if (QThread::currentThread() != qApp->thread()) ++offMainThread;
    events.append({name, value, text});
    // Called after the append, so the callback finds its own event in the list.
    if (onEvent) onEvent(events.last());
  }
};
