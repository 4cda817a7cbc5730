// Child process for the prober's tests.
//
//   rurazaredi-testtool thumbnails-at-exit FILE COUNT [MS]
//     asks COUNT pictures of FILE (each at another time, so none comes from
//     the cache), runs the event loop for MS milliseconds (0 by default) and
//     returns from main() while pictures are still being made.
#include "ThumbnailCenter.h"

#include <QGuiApplication>
#include <QSize>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

class NoTarget : public ThumbnailTarget {
 public:
  void onThumbnailEnd(const QString&, double, int) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "thumbnails-at-exit") == 0) {
    QGuiApplication app(argc, argv);
    static NoTarget target;
    const QString file = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i)
      ThumbnailCenter::defaultThumbnailCenter().thumbnailWithMediaPath(file, &target, 0, 0.05 * i);
    if (argc == 5) {
      QTimer::singleShot(std::atoi(argv[4]), &app, &QCoreApplication::quit);
      app.exec();
    }
    return 0;
  }
  std::fprintf(stderr, "usage: rurazaredi-testtool thumbnails-at-exit FILE COUNT\n");
  return 2;
}
