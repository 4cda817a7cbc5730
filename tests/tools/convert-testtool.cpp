// A helper program for the converted-list tests: it keeps replacing a
// converted-list archive so that a test can kill it in the middle of a write.
//
//   convert-testtool archive-loop <archive path> <entries>
//       Prints "ready", then saves an archive of <entries> records (files
//       "/converted/loop-<n>.mp4") to the path again and again, printing
//       "saved <round>" after each save, until it is killed.

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "ConvertedFinishArchive.h"
#include "DownloadedItem.h"

namespace {

void say(const QByteArray& line) {
  std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int runArchiveLoop(const QStringList& a) {
  if (a.size() < 2) return 2;
  const QString path = a[0];
  const int entries = a[1].toInt();
  QVariantList root;
  for (int i = 0; i < entries; ++i) {
    DownloadedItemPtr record = DownloadedItem::create();
    record->setFileID(i + 1);
    record->setFilePath(QStringLiteral("/converted/loop-%1.mp4").arg(i));
    record->setThumbnailPath(QStringLiteral("/thumbnails/loop-%1.jpg").arg(i));
    record->setTime(12.5 + i);
    record->setVideoSize(1000000 + i);
    record->setResolution(720);
    root.append(QVariant::fromValue(platform::CodingPtr(record)));
  }
  say("ready");
  for (qint64 round = 1;; ++round) {
    if (!ConvertedFinishArchive::save(path, root)) return 3;
    say("saved " + QByteArray::number(round));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) return 2;
  const QString command = args.takeFirst();
  if (command == QLatin1String("archive-loop")) return runArchiveLoop(args);
  std::fprintf(stderr, "usage: convert-testtool archive-loop <path> <entries>\n");
  return 2;
}
