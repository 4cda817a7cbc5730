// A helper program for the DVD framework tests: it plays an application
// that runs one copy job and is killed in the middle of it.
//
//   burnhollow-testtool start
//       Makes a copy controller (which has what earlier runs left removed
//       on the copy queue), prints "constructed", waits until the queue has
//       done that, prints "started" and exits 0.
//   burnhollow-testtool <job> <arguments> [--halt-at <state>]
//       Runs one job: folder-to-folder SRC DST, folder-to-iso SRC ISO,
//       iso-to-iso SRC ISO, iso-to-disc ISO DRIVE-INDEX NAME. Prints
//       "progress <state> <percent>", "finish <error text>", "stop" and
//       "allfinish" as the delegate hears them, then exits 0 (all finished)
//       or 1 (stopped). With --halt-at, the first progress report in that
//       state prints "halt" and then the main thread waits for ever, so that
//       the job can go no further until the program is killed.
//   burnhollow-testtool author-folder|author-iso|author-disc TARGET CLIP...
//       [--menu MUSIC] [--halt-at <state>]
//       Authors a PAL 16:9 DVD of the clips into the folder TARGET, the
//       image TARGET, or onto the disc named TARGET in drive 0; with --menu,
//       one menu page holding a frame per clip (at most 4) and MUSIC, else
//       the blank menu. Prints as above.
//   With BURNHOLLOW_TESTTOOL_PSEUDO_DRIVE=<file> the only drive is a fake
//       one whose disc is xorriso's pseudo-drive on that file.

#include <unistd.h>

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "Burnhollow.h"
#include "DriveList.h"
#include "FakeDiscDrives.h"
#include "FakeOpticalMonitor.h"
#include "MediaCopyQueue.h"
#include "MediaDVDController.h"
#include "MenuPage.h"
#include "OVMediaLoader.h"

namespace {

void say(const QByteArray& line) {
  std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int usage() {
  std::fprintf(stderr,
               "usage: burnhollow-testtool start\n"
               "       burnhollow-testtool folder-to-folder|folder-to-iso|iso-to-iso SRC DST "
               "[--halt-at STATE]\n"
               "       burnhollow-testtool iso-to-disc ISO DRIVE NAME [--halt-at STATE]\n"
               "       burnhollow-testtool author-folder|author-iso|author-disc TARGET CLIP... "
               "[--menu MUSIC] [--halt-at STATE]\n");
  return 2;
}

class Reporter : public MediaDVDControlDelegate {
 public:
  explicit Reporter(int haltAt) : haltAt_(haltAt) {}
  void dvdControlDidRecieveProgress(MediaDVDController* ctrl, double progress) override {
    say(QStringLiteral("progress %1 %2")
            .arg(ctrl->curDVDStatus())
            .arg(progress, 0, 'f', 2)
            .toUtf8());
    if (ctrl->curDVDStatus() != haltAt_) return;
    say("halt");
    for (;;) ::pause();
  }
  void dvdControlDidFinish(MediaDVDController*, const BurnhollowError* error) override {
    say("finish " + (error ? error->userInfo.value(MediaDVDErrorDescriptionKey).toString().toUtf8()
                           : QByteArray()));
  }
  void dvdControlDidStop(MediaDVDController*) override {
    say("stop");
    QCoreApplication::exit(1);
  }
  void dvdControlAllFinish(MediaDVDController*) override {
    say("allfinish");
    QCoreApplication::exit(0);
  }

 private:
  int haltAt_;
};

// Media items of the clips, made by the media loader.
class Loader : public OVMediaLoaderDelegate {
 public:
  ~Loader() override { OVMediaLoader::defaultMediaLoader().detachDelegate(this); }
  void mediaLoaderDidEndLoad(const platform::Notification& n) override {
    items = n.userInfo.value(kLoadedItemsKey).value<IM_MediaItemList>();
    QCoreApplication::exit(0);
  }
  IM_MediaItemList items;
};

IM_MediaItemList loadClips(const QStringList& clips) {
  Loader loader;
  OVMediaLoader::defaultMediaLoader().loadFiles(clips, 0, &loader);
  QCoreApplication::exec();
  return loader.items;
}

QString picture(const QString& path, const QSize& size, const QColor& colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image.save(path) ? path : QString();
}

// One page: a frame per title, play alone, a background and the music.
MenuPagePtr menuPage(int frames, const QString& music) {
  const QString folder = QDir::homePath() + QStringLiteral("/testtool-menu");
  QDir().mkpath(folder);
  auto page = MenuPage::initWithTemplateName(QStringLiteral("grid"), 0);
  page->setBkgImagePath(
      picture(folder + QStringLiteral("/bg.png"), QSize(720, 576), QColor(20, 60, 120)));
  page->setBkgMusicPath(music);
  for (int i = 0; i < frames; ++i) page->addFrameWithItem(QVariant::fromValue(quintptr(i + 1)));
  page->setMenuPageType(MenuPage::kPageOnly);
  QVariantMap play = page->btnPlay();
  play.insert(QLatin1String(kMenuButtonImageKey),
              picture(folder + QStringLiteral("/play.png"), QSize(50, 50), Qt::red));
  page->setBtnPlay(play);
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  int haltAt = -1;
  if (const qsizetype at = args.indexOf(QStringLiteral("--halt-at"));
      at >= 0 && at + 1 < args.size()) {
    haltAt = args.at(at + 1).toInt();
    args.remove(at, 2);
  }
  QString music;
  bool menu = false;
  if (const qsizetype at = args.indexOf(QStringLiteral("--menu"));
      at >= 0 && at + 1 < args.size()) {
    menu = true;
    music = args.at(at + 1);
    args.remove(at, 2);
  }
  if (args.isEmpty()) return usage();
  const QString job = args.takeFirst();
  std::shared_ptr<platform::FakeDiscDrives> drives;
  if (const QString pseudo = qEnvironmentVariable("BURNHOLLOW_TESTTOOL_PSEUDO_DRIVE");
      !pseudo.isEmpty()) {
    drives = std::make_shared<platform::FakeDiscDrives>();
    platform::DriveList::share().setBackend(drives);
    platform::OpticalDeviceMonitor::setFactory(
        [drives] { return std::make_unique<platform::FakeOpticalMonitor>(drives); });
    drives->addPseudoDrive(QStringLiteral("burner"), pseudo);
  }
  std::unique_ptr<MediaDVDController> ctrl = Burnhollow::createMediaDVDCtrl();
  if (job == QLatin1String("start")) {
    say("constructed");
    // What earlier runs left goes on the copy queue; wait for it.
    if (!mediaCopyQueue().waitUntilIdle(120000)) return 1;
    say("started");
    return 0;
  }
  Reporter reporter(haltAt);
  ctrl->setDeleate(&reporter);
  ctrl->prepareDVDCopyParam(QVariant(), 10, 0);
  if (job == QLatin1String("folder-to-folder") && args.size() == 2)
    ctrl->copyFolderToFolder(args[0], args[1]);
  else if (job == QLatin1String("folder-to-iso") && args.size() == 2)
    ctrl->copyFolderToISO(args[0], args[1]);
  else if (job == QLatin1String("iso-to-iso") && args.size() == 2)
    ctrl->copyISOToISO(args[0], args[1]);
  else if (job == QLatin1String("iso-to-disc") && args.size() == 3)
    ctrl->copyISOToDisc(args[0], args[1].toInt(), args[2]);
  else if (job.startsWith(QLatin1String("author-")) && args.size() >= 2) {
    const QString target = args.takeFirst();
    const IM_MediaItemList items = loadClips(args);
    if (items.size() != args.size()) {
      say("finish the clips cannot be loaded");
      return 1;
    }
    MenuPageList pages;
    if (menu) pages << menuPage(int(items.size()), music);
    QString why;
    if (!ctrl->prepareDVDCreateParam(items, pages,
                                     {{QStringLiteral("tvType"), 1},
                                      {QStringLiteral("ratioType"), 0},
                                      {QStringLiteral("qualityType"), 0}},
                                     100, 0, &why)) {
      say("finish " + why.toUtf8());
      return 1;
    }
    if (job == QLatin1String("author-folder"))
      ctrl->createDVDFolder(target);
    else if (job == QLatin1String("author-iso"))
      ctrl->createDVDISO(target);
    else if (job == QLatin1String("author-disc"))
      ctrl->createDVDDisc(0, target);
    else
      return usage();
  } else {
    return usage();
  }
  const int code = app.exec();
  ctrl->setDeleate(nullptr);
  return code;
}
