#pragma once
// What a conversion task tells the manager that holds it (the manager's
// side of the link; the task keeps only a weak reference to it).

class ConvertTaskCore;
class IM_ConvertTask;

class ConvertTaskHost {
 public:
  enum Report { kReportStart, kReportProgress, kReportEnd };

  virtual ~ConvertTaskHost() = default;

  // Any thread: start() was called on a task of this manager; it runs when
  // a slot is free, first in line.
  virtual void convertTaskWantsStart(ConvertTaskCore* core) = 0;
  // Any thread: the task has ended (final state set, its end report queued).
  virtual void convertTaskDidEnd(ConvertTaskCore* core) = 0;
  // Main thread, right after the task's own delegates got the report: the
  // manager's delegate gets its report (for an end with `state` 5 also the
  // cancel report), when the task is still in this manager.
  virtual void deliverTaskReport(IM_ConvertTask* task, ConvertTaskCore* core, Report report,
                                 unsigned state) = 0;
};
