#pragma once
// Filters of a download list when it reads and writes its XML. Both answer
// true when not overridden.

class OVHPDownloadList;
class OVHPDownloadTask;

class OVHPDownloadListDelegate {
 public:
  virtual ~OVHPDownloadListDelegate() = default;

  // Whether a task read back from the state file joins the list.
  virtual bool deserialTaskShouldAddToDownloadList(OVHPDownloadList& list,
                                                   const OVHPDownloadTask* task) {
    (void)list;
    (void)task;
    return true;
  }
  // Whether a task of the list is written to the state file.
  virtual bool taskShouldSerialToDownloadInfoFile(OVHPDownloadList& list,
                                                  const OVHPDownloadTask* task) {
    (void)list;
    (void)task;
    return true;
  }
};
