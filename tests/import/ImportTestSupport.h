#pragma once
// Shared by the import sheet's tests: a delegate that records what the
// sheet reports, a shown parent window, and small file helpers.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <optional>

#include "MediaLoaderCtr.h"
#include "TestSupport.h"

namespace importtest {

struct RecordingDelegate : MediaLoaderCtrDelegate {
  int endCount = 0;
  std::optional<IM_MediaItemList> result;
  std::optional<QVariantList> cancelFiles;
  int startCount = 0;
  QStringList startedFiles;
  // What the sheet looked like when the loader started.
  bool sheetVisibleAtStart = false;
  bool sheetOnParentAtStart = false;
  std::function<void()> onEnd;

  void importFileDidEnd(MediaLoaderCtr* ctr, const std::optional<IM_MediaItemList>& r,
                        const std::optional<QVariantList>& cancel) override {
    (void)ctr;
    ++endCount;
    result = r;
    cancelFiles = cancel;
    if (onEnd) onEnd();
  }
  void mediaLoaderDidStartLoad(MediaLoaderCtr* ctr, const QStringList& files) override {
    ++startCount;
    startedFiles = files;
    if (ctr && ctr->window()) {
      sheetVisibleAtStart = ctr->window()->isVisible();
      sheetOnParentAtStart = ctr->window()->parentWidget() == ctr->parentWindow() &&
                             ctr->window()->windowModality() == Qt::WindowModal;
    }
  }
};

// A folder of its own under the test's home.
inline QString freshDir(const QString& name) {
  const QString dir = testsupport::homeDir() + QStringLiteral("/") + name;
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  return dir;
}

inline bool copyFile(const QString& from, const QString& to) {
  QDir().mkpath(QFileInfo(to).absolutePath());
  QFile::remove(to);
  return QFile::copy(from, to);
}

// Copies a folder tree (the DVD fixture is shared with other tests).
inline bool copyTree(const QString& from, const QString& to) {
  QDir source(from);
  if (!QDir().mkpath(to)) return false;
  for (const QFileInfo& entry :
       source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    const QString target = to + QStringLiteral("/") + entry.fileName();
    if (entry.isDir() ? !copyTree(entry.absoluteFilePath(), target)
                      : !copyFile(entry.absoluteFilePath(), target))
      return false;
  }
  return true;
}

}  // namespace importtest
