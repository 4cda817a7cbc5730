/*
 * Stands in for the list that owns the rows: a row calls the delegate methods, note() records the
 * call by a short name, and questions get the answers a test has set beforehand. The test then
 * reads calls, rows and proposedTitles.
 */
#pragma once
// A small list that records what its rows tell and ask it, for the tests of
// the list row (MediaItemViewCtr) and the scrolling list.

#include "MediaItemViewCtr.h"
#include "MediaItemViewCtrDelegate.h"

#include <QStringList>

#include <optional>

namespace rowtest {

class RecordingList : public MediaItemViewCtrDelegate {
 public:
  QStringList calls;
  // Kept in step with calls by note(): rows[i] belongs to calls[i].
  QList<MediaItemViewCtr*> rows;  // the row of each call, in order
  // Left unset, this and didChange are returned as nullopt, which is distinct from an answer of
  // false.
  std::optional<bool> shouldChange;
  std::optional<bool> didChange;
  QStringList proposedTitles;
  bool answersNames = false;

  void note(const QString& call, MediaItemViewCtr* row) {
    calls << call;
    rows << row;
  }
  // Matches the whole text, so an edit of type 2 is counted as "edit 2", not "edit".
  int count(const QString& call) const { return int(calls.count(call)); }

  void mediaItemStartConverter(MediaItemViewCtr* row) override { note("start", row); }
  void mediaItemwillPause(MediaItemViewCtr* row) override { note("pause", row); }
  void mediaItemwillResume(MediaItemViewCtr* row) override { note("resume", row); }
  void mediaItemwillCancel(MediaItemViewCtr* row) override { note("cancel", row); }
  void mediaItemWillDelete(MediaItemViewCtr* row) override { note("delete", row); }
  void mediaItemwillPlay(MediaItemViewCtr* row) override { note("play", row); }
  void mediaItemwillEdit(MediaItemViewCtr* row, int type) override { note(QStringLiteral("edit %1").arg(type), row); }
  void mediaItemWillChangeFormat(MediaItemViewCtr* row) override { note("format", row); }
  void mediaItemWillSearchMetaDataInfo(MediaItemViewCtr* row) override { note("metadata", row); }
  void mediaItemWillResetWhenFinish(MediaItemViewCtr* row) override { note("reset", row); }
  void mediaItemDidChangeSubtitle(MediaItemViewCtr* row) override { note("subtitle", row); }
  std::optional<bool> mediaitemShouldChange(MediaItemViewCtr* row) override {
    note("shouldChange", row);
    return shouldChange;
  }
  std::optional<bool> mediaitemDidChange(MediaItemViewCtr* row, const QString& name) override {
    note("didChange", row);
    proposedTitles << name;
    return didChange;
  }
  std::optional<QString> getUnUsedTitle(const QString& title, MediaItemViewCtr* row) override {
    note("unusedTitle", row);
    // The question is recorded even when it goes unanswered.
    if (!answersNames) return std::nullopt;
    return title + QStringLiteral("(1)");
  }
  std::optional<QString> getUnUsedName(const QString& name) override {
    // This call names no row; the null entry keeps both lists the same length.
    note("unusedName", nullptr);
    if (!answersNames) return std::nullopt;
    // clip becomes clip(1), with no check whether that name is taken.
    return name + QStringLiteral("(1)");
  }
};

}  // namespace rowtest
