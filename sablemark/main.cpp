// sablemark PATH
//
// Prints a short summary of the DVD-Video at PATH (a folder holding
// VIDEO_TS, the VIDEO_TS folder, an ISO image, a disc's mount point or a
// drive): its volume name, the number of titles and each title's length and
// chapter count. Exit status 0 when the DVD could be read, 1 when it could
// not (the reason on standard error), 2 on a usage error.

#include <QCoreApplication>
#include <QTextStream>

#include "OVIFOFileInfo.h"
#include "Paths.h"
#include "VuvavadorFunctions.h"

int main(int argc, char** argv) {
  // Before anything reads TMPDIR (the toolkit, the DVD reader's folders).
  platform::Paths::settleTemporaryFolder();
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  QTextStream out(stdout);
  QTextStream err(stderr);
  if (args.size() != 2 || args.at(1).isEmpty()) {
    err << "usage: sablemark PATH\n";
    return 2;
  }
  const QString path = args.at(1);
  const auto info = OVIFOFileInfo::initWithDVDPath(path);
  if (!info || !info->isValid()) {
    err << "sablemark: " << (info ? info->errorString() : QStringLiteral("cannot read the DVD"))
        << '\n';
    out << "Path: " << path << "\nDVD: no\n";
    return 1;
  }
  const auto& programs = info->programInfos();
  out << "Path: " << path << '\n';
  out << "DVD: yes\n";
  out << "Source: "
      << (info->isDiskDVD()    ? "disc"
          : info->isISOImage() ? "image"
                               : "folder")
      << '\n';
  out << "Volume: " << info->volumeLabel() << '\n';
  out << "Titles: " << programs.count() << '\n';
  for (const auto& program : programs.items()) {
    out << "Title " << program->ID() << ": " << GetTimeString(program->mediaLength()) << ", "
        << program->chapters().size() << " chapters, " << program->audioStreamInfos().count()
        << " audio, " << program->subPicStreamInfos().count() << " subpictures\n";
  }
  return 0;
}
