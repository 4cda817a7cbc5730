#pragma once
// What a list row (MediaItemViewCtr) tells and asks its list. Every
// operation is optional: the default bodies do nothing, and those with an
// answer give nullopt, which the row takes as "not implemented" (it then
// goes on as if the list had no say).

#include <QString>

#include <optional>

class MediaItemViewCtr;

class MediaItemViewCtrDelegate {
 public:
  virtual ~MediaItemViewCtrDelegate() = default;

  // The convert button: start (status 1, 8, 2048), pause (4), resume (16).
  virtual void mediaItemStartConverter(MediaItemViewCtr* row) { (void)row; }
  virtual void mediaItemwillPause(MediaItemViewCtr* row) { (void)row; }
  virtual void mediaItemwillResume(MediaItemViewCtr* row) { (void)row; }
  virtual void mediaItemwillCancel(MediaItemViewCtr* row) { (void)row; }
  virtual void mediaItemWillDelete(MediaItemViewCtr* row) { (void)row; }
  virtual void mediaItemwillPlay(MediaItemViewCtr* row) { (void)row; }
  // type: 0 trim, 1 crop, 2 effect.
  virtual void mediaItemwillEdit(MediaItemViewCtr* row, int type) {
    (void)row;
    (void)type;
  }
  virtual void mediaItemWillChangeFormat(MediaItemViewCtr* row) { (void)row; }
  virtual void mediaItemWillSearchMetaDataInfo(MediaItemViewCtr* row) { (void)row; }
  // The VR mode or audio track was chosen, merging was switched on, or new
  // encode settings were stored: a finished row may go back to ready.
  virtual void mediaItemWillResetWhenFinish(MediaItemViewCtr* row) { (void)row; }
  virtual void mediaItemDidChangeSubtitle(MediaItemViewCtr* row) { (void)row; }

  // Title editing ended: false keeps the item's title.
  virtual std::optional<bool> mediaitemShouldChange(MediaItemViewCtr* row) {
    (void)row;
    return std::nullopt;
  }
  // A new title is proposed: true accepts it.
  virtual std::optional<bool> mediaitemDidChange(MediaItemViewCtr* row, const QString& displayName) {
    (void)row;
    (void)displayName;
    return std::nullopt;
  }
  // A title no other row of the list uses, made from `title`.
  virtual std::optional<QString> getUnUsedTitle(const QString& title, MediaItemViewCtr* row) {
    (void)title;
    (void)row;
    return std::nullopt;
  }
  // A name no row of the list uses, made from `name` (chapter rows).
  virtual std::optional<QString> getUnUsedName(const QString& name) {
    (void)name;
    return std::nullopt;
  }
};
