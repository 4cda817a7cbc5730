#pragma once
// Counts how often a file is replaced: created, or renamed onto (the way an
// atomic save lands), as seen by inotify on its folder. Writes that go
// through a temporary file count once each.

#include <QString>

namespace testsupport {

class FileReplacementCounter {
 public:
  // The folder of `path` must exist.
  explicit FileReplacementCounter(const QString& path);
  ~FileReplacementCounter();
  FileReplacementCounter(const FileReplacementCounter&) = delete;
  FileReplacementCounter& operator=(const FileReplacementCounter&) = delete;

  bool isValid() const { return fd_ >= 0; }
  // Replacements since the counter was made.
  int count();

 private:
  int fd_ = -1;
  QByteArray name_;
  int count_ = 0;
};

}  // namespace testsupport
