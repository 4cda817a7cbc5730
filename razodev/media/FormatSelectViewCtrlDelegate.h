#pragma once
// What the format picker's view (FormatSelectViewCtrl) asks of the picker
// that hosts it. Every operation is optional: the bodies here are what a
// host that does not answer gives.

class FormatSelectViewCtrlDelegate {
 public:
  virtual ~FormatSelectViewCtrlDelegate() = default;

  // An allowed format was clicked: its catalogue id.
  virtual void selectedSubCategoryID(int formatId) { (void)formatId; }
  // The encoding settings of a format are to be opened (saving them under a
  // new name makes a custom format); `isAudio` for the audio category.
  virtual void editSubCategoryItemID(int formatId, bool isAudio) {
    (void)formatId;
    (void)isAudio;
  }
  // Whether the host takes deleteCustomSubItemID (nothing is deleted
  // otherwise).
  virtual bool answersDeleteCustomSubItemID() const { return false; }
  // A custom format is to be deleted; `defaultId` takes its place.
  virtual void deleteCustomSubItemID(int formatId, int defaultId) {
    (void)formatId;
    (void)defaultId;
  }
};
