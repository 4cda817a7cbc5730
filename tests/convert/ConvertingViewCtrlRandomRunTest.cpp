// Random sequences of what a user does on the Convert and the Edit page over
// one output folder that already holds files with the names the rows would
// take: Convert All, a row's Convert, Cancel All, pause, resume and cancel of
// a row, merge on and off, formats with and without a VR suffix, same-as-
// source on and off. After each sequence: every file that was there is
// byte-identical, the outputs are distinct files, and every "Successful" row's
// file is there and read by ffprobe. Real files, the real engine, a fixed seed.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <random>

#include "ConvertingViewCtrlRunFixture.h"
#include "MediaItemExtended.h"
#include "OutputNameClaim.h"
#include "ReplaceConfirmWndCtl.h"

using namespace runtest;
using convtest::ffprobe;

namespace {

constexpr unsigned kSeed = 24;
constexpr int kSequences = 4;
constexpr int kStepsPerSequence = 9;

// Kernels without exFAT still mount it through FUSE, on a loop device of
// its own. The device is let go at once: it stays until the unmount.
bool mountExfatThroughFuse(const QString& image, const QString& where, QByteArray* err) {
  QByteArray device;
  if (testsupport::runProgram(QStringLiteral("losetup"), {"-f", "--show", image}, &device, err) !=
      0)
    return false;
  const QString dev = QString::fromLocal8Bit(device).trimmed();
  const bool mounted =
      testsupport::runProgram(QStringLiteral("mount.exfat-fuse"), {dev, where}, nullptr, err) == 0;
  testsupport::runProgram(QStringLiteral("losetup"), {"-d", dev});
  return mounted;
}

// A loop-mounted folder whose file system ignores case (FAT, exFAT, or ext4
// with case folding). "" with the reasons when this system can make none.
QString mountCaseInsensitiveFolder(const QString& where, QStringList* mounted, QString* reason) {
  QDir().mkpath(where);
  const QString image = where + ".img";
  struct Way {
    QString mkfs;
    QStringList args;
    bool casefold;
  };
  const QList<Way> ways = {
      {QStringLiteral("mkfs.vfat"), {image}, false},
      {QStringLiteral("mkfs.exfat"), {image}, false},
      {QStringLiteral("mke2fs"), {"-q", "-t", "ext4", "-O", "casefold", "-F", image}, true},
  };
  QStringList reasons;
  for (const Way& way : ways) {
    QFile::remove(image);
    QFile f(image);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(64 << 20)) {
      reasons << QStringLiteral("cannot make %1").arg(image);
      continue;
    }
    f.close();
    QByteArray err;
    const int made = testsupport::runProgram(way.mkfs, way.args, nullptr, &err);
    if (made != 0) {
      reasons << way.mkfs + QStringLiteral(": ") +
                     (made < 0 ? QStringLiteral("not available")
                               : QString::fromLocal8Bit(err).trimmed());
      continue;
    }
    err.clear();
    if (testsupport::runProgram(QStringLiteral("mount"), {"-o", "loop", image, where}, nullptr,
                                &err) != 0 &&
        !(way.mkfs == QStringLiteral("mkfs.exfat") && mountExfatThroughFuse(image, where, &err))) {
      reasons << QStringLiteral("mount after %1: ").arg(way.mkfs) +
                     QString::fromLocal8Bit(err).trimmed();
      continue;
    }
    QString folder = where;
    if (way.casefold) {
      folder = where + QStringLiteral("/folded");
      QDir().mkpath(folder);
      testsupport::runProgram(QStringLiteral("chattr"), {"+F", folder});
    }
    if (OutputNameClaim::folderIgnoresCase(folder)) {
      *mounted << where;
      return folder;
    }
    reasons << way.mkfs + QStringLiteral(": the folder still tells case apart");
    convtest::unmount(where);
  }
  *reason = reasons.join(QStringLiteral("; "));
  return QString();
}

struct Kept {
  QString path;
  QByteArray bytes;
};

}  // namespace

class ConvertingViewCtrlRandomRunTest : public RunFixture {
 protected:
  void SetUp() override { RunFixture::SetUp(); }
  void TearDown() override {
    if (edit) {
      edit->cancelConverterAll();
      if (IM_ConvertTaskPtr t = edit->mergerTask()) t->cancel();
      edit->taskManager()->waitUntilIdle(20000);
      if (IM_ConvertTaskPtr t = edit->mergerTask()) t->waitForFinished(20000);
      edit->setDelegate(nullptr);
      edit.reset();
    }
    if (list)
      if (IM_ConvertTaskPtr t = list->mergerTask()) {
        t->cancel();
        t->waitForFinished(20000);
      }
    RunFixture::TearDown();
    for (const QString& m : mounts) convtest::unmount(m);
  }

  // Runs the random sequences in `shared`, which holds the sources and the
  // outputs of both lists.
  void runSequences(const QString& shared, bool foldsCase);

  std::unique_ptr<ConvertingViewCtrl> edit;
  Page editPage;
  QStringList mounts;
};

namespace {

bool listIdle(ConvertingViewCtrl& l) {
  if (l.isConvertingOrBurn() || l.taskManager()->isRunning()) return false;
  if (const IM_ConvertTaskPtr m = l.mergerTask(); m && !m->isStop() && m->state() != 0)
    return false;
  for (const MediaItemViewCtrPtr& r : l.getMediaNodeArray()) {
    const IM_ConvertTaskPtr t = r->converterItem();
    if (t && (t->isActive() || t->isPaused())) return false;
  }
  return true;
}

bool rowIdle(const MediaItemViewCtr& r) {
  const IM_ConvertTaskPtr t = r.converterItem();
  return !t || t->isStop();
}

// Gives an idle row a format: MP4, MKV, or the VR format (360 or 360 LR).
void setRowFormat(MediaItemViewCtr* r, int which) {
  IM_MediaItem& item = *r->mediaItem();
  const bool mkv = which == 1;
  item.setEncodeParam(
      convtest::makeRecord(mkv ? mkvTarget() : convtest::mp4Target(320, 180)).get());
  item.setFormatId(which == 0 ? kFormatMp4 : mkv ? kFormatMkv : kFormatVr);
  setVRMode(item, which == 2 ? 1 : which == 3 ? 3 : 0);
  r->setDisplayName(r->displayName());
  item.setDstName(item.dstTitle() + (mkv ? ".mkv" : ".mp4"));
}

}  // namespace

void ConvertingViewCtrlRandomRunTest::runSequences(const QString& shared, bool foldsCase) {
  auto& d = platform::UserDefaults::standard();
  d.setString(shared, KUDKeyConvertedPath);
  d.setString(shared, KUDKeyEditedPath);

  // The sources and the files a user already has under the names the rows
  // would take, with case-only variants (on a folder that ignores case the
  // variant stands in for the plain name, which it would be).
  QList<Kept> kept;
  const QStringList sources = {QStringLiteral("clip.mp4"), QStringLiteral("take.mp4")};
  for (const QString& s : sources) {
    const QString path = copyInto(smallClip(s), shared, s);
    ASSERT_FALSE(path.isEmpty());
    kept << Kept{path, testsupport::readFile(path)};
  }
  QStringList names;
  for (const char* base : {"clip", "take"})
    for (const char* rest :
         {".mkv", "_360.mp4", "(1).mp4", "_converted.mp4", "_converted.mkv", "_Merge.mp4",
          "_Merge(1).mp4", "(1)_360.mp4", "_360_LR.mp4", "_converted_360.mp4"})
      names << QString::fromLatin1(base) + QString::fromLatin1(rest);
  const QStringList variants = {"CLIP_360.MP4", "Take.MKV", "clip_Converted.mp4", "TAKE(2).mp4",
                                "Clip_Merge(2).mp4"};
  if (foldsCase) {
    names.removeAll(QStringLiteral("clip_360.mp4"));
    names.removeAll(QStringLiteral("take.mkv"));
    names.removeAll(QStringLiteral("clip_converted.mp4"));
  }
  names += variants;
  for (const QString& n : names) {
    const QByteArray bytes = "the user's own " + n.toUtf8();
    ASSERT_TRUE(testsupport::writeFile(shared + "/" + n, bytes)) << qPrintable(n);
    kept << Kept{shared + "/" + n, bytes};
  }

  QHash<const MediaItemViewCtr*, QString> rowFiles;
  int outputsSeen = 0;
  auto addRows = [&](ConvertingViewCtrl& l, const QStringList& files, bool edited) {
    IM_MediaItemList items;
    for (const QString& f : files)
      items << itemFor(shared + "/" + f, convtest::mp4Target(320, 180), kFormatMp4);
    l.addMediaFiles(items);
    for (const MediaItemViewCtrPtr& r : l.getMediaNodeArray()) {
      r->setDisplayName(r->displayName());
      if (edited) r->setHasEdited();
      // The file a row's "Successful" stands for, noted when it comes to
      // say so (not at later redraws, when the list may be set otherwise).
      MediaItemViewCtr* row = r.get();
      ConvertingViewCtrl* owner = &l;
      QObject::connect(row, &MediaItemViewCtr::stateChanged, owner, [&rowFiles, row, owner] {
        if (row->converterStatus() != MediaItemViewCtr::kStatusSucceeded) {
          rowFiles.remove(row);
          return;
        }
        if (rowFiles.contains(row)) return;
        const IM_ConvertTaskPtr t =
            owner->isMergerAll() ? owner->mergerTask() : row->converterItem();
        rowFiles[row] = t && t->state() == kConvertTaskFinished ? t->outputFile() : QString();
      });
    }
  };
  addRows(*list, {"clip.mp4", "take.mp4", "clip.mp4"}, false);
  edit = std::make_unique<ConvertingViewCtrl>();
  edit->setMedialistType(ConvertingViewCtrl::kListEdit);
  edit->setDelegate(&editPage);

  // A merge whose plain name is a file of the user's asks before replacing
  // it: the answer here is always "Don't Replace".
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [] {
    if (auto* d = qobject_cast<ReplaceConfirmWndCtl*>(QApplication::activeModalWidget());
        d && d->isVisible())
      d->dontReplaceButton()->click();
  });
  answerer.start(10);

  std::mt19937 random(kSeed);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  QStringList log;
  const Qt::CaseSensitivity cs = foldsCase ? Qt::CaseInsensitive : Qt::CaseSensitive;

  for (int sequence = 0; sequence < kSequences; ++sequence) {
    const bool same = pick(2) == 1;
    d.setString(same ? "YES" : "NO", KUDKeyConvertSameAsSource);
    d.setString(pick(2) ? "YES" : "NO", KUDKeyConvertEditedSameAsSource);
    log << QStringLiteral("sequence %1 same:%2").arg(sequence).arg(same);
    if (edit->getMediaNodeArray().isEmpty()) addRows(*edit, {"clip.mp4", "take.mp4"}, true);

    for (int step = 0; step < kStepsPerSequence; ++step) {
      ConvertingViewCtrl& l = pick(3) == 0 ? *edit : *list;
      const QString which = &l == edit.get() ? QStringLiteral("edit") : QStringLiteral("convert");
      const QList<MediaItemViewCtrPtr> rows = l.getMediaNodeArray();
      const int op = pick(9);
      MediaItemViewCtr* r = rows.isEmpty() ? nullptr : rows.at(pick(int(rows.size()))).get();
      const bool merging = l.isMergerAll();
      switch (op) {
        case 0:
        case 1:
          if (!l.isConvertingOrBurn() && (!merging || listIdle(l))) {
            log << which + " Convert All";
            l.startConverterAll();
          }
          break;
        case 2:
          if (r && !merging && rowIdle(*r)) {
            log << which + " Convert " + r->displayName();
            l.mediaItemStartConverter(r);
          }
          break;
        case 3:
          log << which + " Cancel All";
          l.cancelConverterAll();
          break;
        case 4:
          if (r) {
            log << which + " pause " + r->displayName();
            l.mediaItemwillPause(r);
          }
          break;
        case 5:
          if (r) {
            log << which + " resume " + r->displayName();
            l.mediaItemwillResume(r);
          }
          break;
        case 6:
          if (r) {
            log << which + " cancel " + r->displayName();
            l.mediaItemwillCancel(r);
          }
          break;
        case 7:
          if (listIdle(l)) {
            log << which + (merging ? " merge off" : " merge on");
            l.setMergerAll(!merging);
          }
          break;
        case 8:
          if (r && rowIdle(*r) && !l.isConvertingOrBurn()) {
            const int format = pick(4);
            log << which + QStringLiteral(" format %1 for ").arg(format) + r->displayName();
            if (l.deleteConvertTaskWithItem(r)) {
              r->setConverterStatus(MediaItemViewCtr::kStatusReady);
              setRowFormat(r, format);
            }
          }
          break;
      }
      testsupport::waitFor([] { return false; }, pick(400));
    }

    // Let the sequence end: paused rows go on, then everything finishes.
    for (ConvertingViewCtrl* l : {list.get(), edit.get()})
      for (const MediaItemViewCtrPtr& r : l->getMediaNodeArray())
        if (r->isPaused()) l->mediaItemwillResume(r.get());
    ASSERT_TRUE(testsupport::waitFor([&] { return listIdle(*list) && listIdle(*edit); }, 180000))
        << qPrintable(log.join('\n'));
    SCOPED_TRACE(qPrintable(log.join('\n')));

    for (const Kept& k : kept)
      EXPECT_EQ(testsupport::readFile(k.path), k.bytes) << qPrintable(k.path);

    // The outputs: every finished task's and every "Successful" row's file.
    QStringList outputs;
    for (const Page* p : {&page, &editPage})
      for (const IM_ConvertTaskPtr& t : p->finished) outputs << t->outputFile();
    for (ConvertingViewCtrl* l : {list.get(), edit.get()})
      for (const MediaItemViewCtrPtr& r : l->getMediaNodeArray()) {
        if (r->converterStatus() != MediaItemViewCtr::kStatusSucceeded) continue;
        const QString file = rowFiles.value(r.get());
        EXPECT_FALSE(file.isEmpty())
            << "no finished task behind " << qPrintable(r->displayName()) << " known "
            << rowFiles.contains(r.get()) << " task "
            << (r->converterItem() ? int(r->converterItem()->state()) : -1);
        if (!file.isEmpty() && !outputs.contains(file)) outputs << file;
      }
    for (const QString& o : outputs) EXPECT_TRUE(ffprobe(o).ok) << qPrintable(o);
    outputsSeen = int(outputs.size());
    for (int i = 0; i < outputs.size(); ++i) {
      for (int j = i + 1; j < outputs.size(); ++j)
        EXPECT_NE(outputs.at(i).compare(outputs.at(j), cs), 0) << qPrintable(outputs.at(i));
      for (const Kept& k : kept)
        EXPECT_NE(outputs.at(i).compare(k.path, cs), 0) << qPrintable(outputs.at(i));
    }
  }
  // The sequences made files, so the checks above had something to check.
  EXPECT_GE(outputsSeen, 3);
}

TEST_F(ConvertingViewCtrlRandomRunTest, TwoPagesOverOneFolderNeverReplaceAnything) {
  const QString shared = testsupport::homeDir() + "/random-shared";
  QDir().mkpath(shared);
  runSequences(shared, false);
}

TEST_F(ConvertingViewCtrlRandomRunTest, TwoPagesOverOneCaseInsensitiveFolderNeverReplaceAnything) {
  QString reason;
  const QString shared =
      mountCaseInsensitiveFolder(testsupport::homeDir() + "/random-folded", &mounts, &reason);
  if (shared.isEmpty())
    GTEST_SKIP() << "no folder that ignores case can be made here: " << qPrintable(reason);
  runSequences(shared, true);
}
