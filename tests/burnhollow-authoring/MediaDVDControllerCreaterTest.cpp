// The authoring entry points of MediaDVDController: argument checks, pages
// that do not fit, the progress rules, stops in every step, failures that
// name the title or step, and what is left on the disk afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "AuthoringJobSupport.h"
#include "AuthoringTestSupport.h"
#include "BurnhollowTestSupport.h"
#include "DVDCopyTestEnv.h"
#include "MediaDVDController.h"
#include "MediaDVDCreater.h"
#include "MediaFixtures.h"
#include "TestSupport.h"
#include "Vododeveda.h"

using namespace authoringjob;

namespace {

std::string str(const QString& s) { return s.toStdString(); }

QString shortClip() { return authoringtest::clip(QStringLiteral("job-2s.mp4"), 2); }
QString longClip() { return authoringtest::clip(QStringLiteral("job-20s.mp4"), 20); }

const QVariantMap kNtscWide{{"tvType", 0}, {"ratioType", 0}, {"qualityType", 0}};

QByteArray sha1Of(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
}

// The progress reports, in order.
std::vector<double> progressOf(const CopyJobRecorder& rec) {
  std::vector<double> out;
  for (const CopyJobRecorder::Event& e : rec.events())
    if (e.kind == CopyJobRecorder::Event::Progress) out.push_back(e.progress);
  return out;
}

class CreaterJobs : public ::testing::Test {
 protected:
  void SetUp() override { out_ = dvdtest::freshFolder(QStringLiteral("jobs")); }
  void TearDown() override { EXPECT_TRUE(waitUntilNoTool()) << str(runningTools().join(' ')); }

  static IM_MediaItemList load(const QStringList& files) {
    for (const QString& f : files) EXPECT_FALSE(f.isEmpty());
    IM_MediaItemList items = authoringtest::loadItems(files);
    EXPECT_EQ(items.size(), files.size());
    return items;
  }
  // A copy of the short clip under a name of its own, loaded.
  IM_MediaItemPtr copiedClip(const QString& name) {
    const QString path = testsupport::homeDir() + QLatin1Char('/') + name;
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(shortClip(), path));
    const IM_MediaItemList items = load({path});
    return items.isEmpty() ? nullptr : items.front();
  }
  // Ends the job when it is not over by now (a failed check left it running).
  static void endJob(MediaDVDController& ctrl, AuthoringRecorder& rec) {
    if (!rec.ended()) ctrl.stopEncoding();
    rec.waitForEnd(120000);
  }

  QString out_;
};

}  // namespace

// Bad arguments are logged and nothing else happens.
TEST_F(CreaterJobs, ArgumentsAreCheckedAndNothingElseHappens) {
  const IM_MediaItemList items = load({shortClip()});
  ASSERT_EQ(items.size(), 1);
  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  // Without a preparation no job starts.
  ctrl.createDVDFolder(out_ + QStringLiteral("/a"));
  ctrl.createDVDMedia(out_ + QStringLiteral("/b"));
  ctrl.createDVDISO(out_ + QStringLiteral("/c.iso"));
  ctrl.createDVDDisc(0, QStringLiteral("D"));
  QString why;
  EXPECT_FALSE(ctrl.prepareDVDCreateParam({}, {}, kNtscWide, 10, 0, &why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_FALSE(ctrl.prepareDVDCreateParam(items, {}, {}, 10, 0, &why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_FALSE(ctrl.prepareDVDCreateParam({items.front(), nullptr}, {}, kNtscWide, 10, 0, &why));
  EXPECT_TRUE(why.contains(QLatin1String("Title 2"))) << str(why);
  EXPECT_EQ(ctrl.dvdCreater(), nullptr);

  ASSERT_TRUE(ctrl.prepareDVDCreateParam(items, {}, kNtscWide, 10, 0, &why));
  EXPECT_TRUE(why.isEmpty());
  EXPECT_NE(ctrl.dvdCreater(), nullptr);
  EXPECT_EQ(ctrl.curDVDStatus(), 13);
  EXPECT_EQ(ctrl.curDVDStateInfo(), QStringLiteral("Creating DVD"));
  // The engine's title folder is made in the job's temporary folder.
  EXPECT_TRUE(QFileInfo(ctrl.strTmpPath() + QStringLiteral("/DVDTempVideo")).isDir());
  ctrl.createDVDDisc(-1, QStringLiteral("D"));
  ctrl.createDVDDisc(0, QString());
  ctrl.createDVDFolder(QString());
  ctrl.createDVDMedia(QString());
  ctrl.createDVDISO(QString());
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_TRUE(rec.events().empty());
  EXPECT_EQ(rec.starts(), 0);
  EXPECT_EQ(entries(out_), QStringList());
}

// Pages that do not fit the titles are refused before anything starts,
// with a message that says what to change; the engine of an earlier
// preparation is let go.
TEST_F(CreaterJobs, PagesThatDoNotFitAreRefused) {
  const IM_MediaItemList one = load({shortClip()});
  ASSERT_EQ(one.size(), 1);
  IM_MediaItemList five;
  for (int i = 0; i < 5; ++i) five << one.front()->copy();
  auto pageOf = [](int frames, int first) {
    auto page = MenuPage::initWithTemplateName(QStringLiteral("grid"), 0);
    for (int i = 0; i < frames; ++i)
      page->addFrameWithItem(QVariant::fromValue(quintptr(first + i)));
    return page;
  };
  struct Case {
    const char* what;
    IM_MediaItemList items;
    MenuPageList pages;
    QStringList message;
  } const cases[] = {
      {"five frames on a page", five, {pageOf(5, 1)}, {"Menu page 1 has 5", "at most 4"}},
      {"frames of two pages for three titles",
       IM_MediaItemList{five[0], five[1], five[2]},
       {pageOf(2, 1), pageOf(2, 3)},
       {"4 title frames for 3 titles"}},
      {"one frame for two titles",
       IM_MediaItemList{five[0], five[1]},
       {pageOf(1, 1)},
       {"show 1 title frame for 2 titles."}},
      {"two frames for one title",
       IM_MediaItemList{five[0]},
       {pageOf(2, 1)},
       {"show 2 title frames for 1 title."}},
      {"a missing page", IM_MediaItemList{five[0]}, {pageOf(1, 1), nullptr}, {"Menu page 2"}},
  };
  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ctrl.prepareDVDCreateParam(one, {pageOf(1, 1)}, kNtscWide, 10, 0));
    ASSERT_NE(ctrl.dvdCreater(), nullptr);
    QString why;
    EXPECT_FALSE(ctrl.prepareDVDCreateParam(c.items, c.pages, kNtscWide, 10, 0, &why));
    for (const QString& part : c.message) EXPECT_TRUE(why.contains(part)) << str(why);
    EXPECT_EQ(ctrl.dvdCreater(), nullptr);
    ctrl.createDVDFolder(out_ + QStringLiteral("/refused"));
  }
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_TRUE(rec.events().empty());
  EXPECT_EQ(rec.starts(), 0);
  EXPECT_EQ(entries(out_), QStringList());
}

// A stop while a title converts (ffmpeg held at its start): the title
// reports map onto 0-80 (a 0 leaves the value, or gives 0 at the start),
// the job ends with one dvdControlDidStop() once ffmpeg has gone, and the
// titles and the hidden folder are removed.
TEST_F(CreaterJobs, StopWhileATitleConverts) {
  const QString clip = shortClip();
  const IM_MediaItemList items = load({clip});
  ASSERT_EQ(items.size(), 1);
  dvdtest::HangProgram hang(QStringLiteral("ffmpeg"), clip);
  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  ASSERT_TRUE(ctrl.prepareDVDCreateParam(items, {}, kNtscWide, 10, 0));
  const QString titles = ctrl.strTmpPath() + QStringLiteral("/DVDTempVideo");
  ctrl.createDVDFolder(out_ + QStringLiteral("/Stopped"));
  EXPECT_EQ(rec.starts(), 1);
  const qint64 hung = hang.waitForHangingProcess(120000);
  ASSERT_GT(hung, 0);

  rec.clear();
  ctrl.mediaDVDPrepareVideosProgress(0);  // at the start: 0
  ctrl.mediaDVDPrepareVideosProgress(50);
  ctrl.mediaDVDPrepareVideosProgress(0);  // later: unchanged
  ctrl.mediaDVDEncodeVideoUpgradeProgress(75, QStringLiteral("holiday.mp4"));
  EXPECT_EQ(ctrl.curDVDStateInfo(), QStringLiteral("holiday.mp4"));
  ctrl.mediaDVDEncodeVideoUpgradeProgress(75, QString());
  EXPECT_EQ(ctrl.curDVDStateInfo(), QStringLiteral("Ready"));
  EXPECT_EQ(progressOf(rec), (std::vector<double>{0, 40, 40, 60, 60}));
  for (const CopyJobRecorder::Event& e : rec.events()) EXPECT_EQ(e.status, 0);

  ctrl.stopEncoding();
  ASSERT_TRUE(rec.waitForEnd(120000));
  EXPECT_TRUE(rec.stopped());
  EXPECT_FALSE(rec.allFinished());
  EXPECT_EQ(rec.errors().size(), 0u);  // a stop is no failure
  EXPECT_EQ(rec.toolsAtStop(), QStringList());
  EXPECT_TRUE(hang.hasEnded(hung, 10000));
  EXPECT_FALSE(QFileInfo::exists(titles));
  EXPECT_EQ(entries(out_), QStringList());
  EXPECT_EQ(ctrl.dvdCreater(), nullptr);
  testsupport::waitFor([] { return false; }, 1000);
  EXPECT_EQ(rec.count(CopyJobRecorder::Event::Stop), 1);
}

// A stop while the menu movie is composed (the renderer's ffmpeg, which adds
// the music, held at its start): the renderer and its ffmpeg end, one
// dvdControlDidStop(), nothing left.
TEST_F(CreaterJobs, StopWhileTheMenuIsComposed) {
  const IM_MediaItemList items = load({shortClip()});
  ASSERT_EQ(items.size(), 1);
  const QString music = testsupport::ffmpegFixture(
      QStringLiteral("job-music.m4a"),
      {"-f", "lavfi", "-i", "sine=frequency=550:duration=20", "-c:a", "aac"});
  ASSERT_FALSE(music.isEmpty());
  auto page = authoringtest::makePage(testsupport::homeDir() + QStringLiteral("/menu"), 1, 1,
                                      MenuPage::kPageOnly);
  page->setBkgMusicPath(music);
  dvdtest::HangProgram hang(QStringLiteral("ffmpeg"), music);
  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  ASSERT_TRUE(ctrl.prepareDVDCreateParam(items, {page}, kNtscWide, 10, 0));
  const QString titles = ctrl.strTmpPath() + QStringLiteral("/DVDTempVideo");
  ctrl.createDVDFolder(out_ + QStringLiteral("/Menu"));
  const qint64 hung = hang.waitForHangingProcess(300000);
  ASSERT_GT(hung, 0);
  ctrl.stopEncoding();
  ASSERT_TRUE(rec.waitForEnd(120000));
  EXPECT_TRUE(rec.stopped());
  EXPECT_EQ(rec.count(CopyJobRecorder::Event::Stop), 1);
  EXPECT_EQ(rec.errors().size(), 0u);
  EXPECT_EQ(rec.toolsAtStop(), QStringList());
  EXPECT_TRUE(hang.hasEnded(hung, 10000));
  EXPECT_FALSE(QFileInfo::exists(titles));
  EXPECT_EQ(entries(out_), QStringList());
}

// A stop while the folder is built (dvdauthor held at its start): folder
// reports map onto 80-100 and 99 or more is not reported; after the stop
// no dvdauthor runs and nothing is under the chosen name, nor beside it.
TEST_F(CreaterJobs, StopWhileTheFolderIsBuilt) {
  const IM_MediaItemList items = load({shortClip()});
  ASSERT_EQ(items.size(), 1);
  dvdtest::HangProgram hang(QStringLiteral("dvdauthor"));
  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  ASSERT_TRUE(ctrl.prepareDVDCreateParam(items, {}, kNtscWide, 10, 0));
  ctrl.createDVDFolder(out_ + QStringLiteral("/Built"));
  const qint64 hung = hang.waitForHangingProcess(300000);
  ASSERT_GT(hung, 0);
  EXPECT_FALSE(dvdtest::hiddenTargetsIn(out_).isEmpty());

  const size_t before = progressOf(rec).size();
  ctrl.makeTSFolderProgress({{"progress", 50}, {"Result", 0}, {"Spumux", 100}});
  ctrl.makeTSFolderProgress({{"progress", 99}, {"Result", 0}, {"Spumux", 100}});
  const std::vector<double> after = progressOf(rec);
  ASSERT_EQ(after.size(), before + 1);
  std::string seen;
  for (const CopyJobRecorder::Event& e : rec.events())
    seen += std::to_string(e.kind) + "/" + std::to_string(e.status) + "/" +
            std::to_string(e.progress) + " ";
  EXPECT_DOUBLE_EQ(after.back(), 90) << seen;

  EXPECT_EQ(rec.events().back().status, 1);
  EXPECT_EQ(ctrl.curDVDStateInfo(), QStringLiteral("making DVD folder..."));

  ctrl.stopDVDAuthoring();
  ASSERT_TRUE(rec.waitForEnd(120000));
  EXPECT_TRUE(rec.stopped());
  EXPECT_EQ(rec.count(CopyJobRecorder::Event::Stop), 1);
  EXPECT_EQ(rec.errors().size(), 0u);
  EXPECT_EQ(rec.toolsAtStop(), QStringList());
  EXPECT_TRUE(hang.hasEnded(hung, 10000));
  EXPECT_EQ(entries(out_), QStringList());
}

// A builder that fails (dvdauthor writes an error and ends with 1): the job
// ends with the builder's reason, then dvdControlDidStop().
TEST_F(CreaterJobs, AFailingBuilderEndsTheJob) {
  const IM_MediaItemList items = load({shortClip()});
  ASSERT_EQ(items.size(), 1);
  const QString bin = testsupport::homeDir() + QStringLiteral("/failing-bin");
  QDir().mkpath(bin);
  testsupport::writeFile(bin + QStringLiteral("/dvdauthor"),
                         "#!/bin/sh\necho 'ERR:  Cannot write VTS_01_1.VOB: Input/output error' "
                         ">&2\nexit 1\n");
  QFile::setPermissions(bin + QStringLiteral("/dvdauthor"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  testsupport::EnvGuard path("PATH");
  ::setenv("PATH",
           QFile::encodeName(bin + QLatin1Char(':') + qEnvironmentVariable("PATH")).constData(), 1);

  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  ASSERT_TRUE(ctrl.prepareDVDCreateParam(items, {}, kNtscWide, 10, 0));
  ctrl.createDVDFolder(out_ + QStringLiteral("/Failed"));
  ASSERT_TRUE(rec.waitForEnd(300000)) << "the job waits for a builder that has failed";
  EXPECT_TRUE(rec.stopped());
  ASSERT_EQ(rec.errors().size(), 1u);
  const BurnhollowError e = rec.errors().front();
  EXPECT_EQ(e.domain, QStringLiteral("MediaDVDController"));
  EXPECT_EQ(e.code, 1);
  EXPECT_TRUE(e.userInfo.value("Error").toString().contains(QLatin1String("Input/output error")))
      << str(e.userInfo.value("Error").toString());
  EXPECT_TRUE(rec.firstErrorText().contains(QLatin1String("Input/output error")));
  // The message speaks of the chosen name, not of the hidden one.
  EXPECT_TRUE(rec.firstErrorText().contains(out_ + QStringLiteral("/Failed")))
      << str(rec.firstErrorText());
  EXPECT_FALSE(rec.firstErrorText().contains(QLatin1String(".part-")));
  // The failure comes before the stop.
  const std::vector<CopyJobRecorder::Event> events = rec.events();
  EXPECT_EQ(events.back().kind, CopyJobRecorder::Event::Stop);
  EXPECT_EQ(entries(out_), QStringList());
}

// Failures of the engine end the job with a message that names the step or
// the item: the builder library missing, a title that cannot be read, a
// background that is no picture. The queue does not go on with the other
// titles, the user's files are untouched and nothing is left.
TEST_F(CreaterJobs, EngineFailuresNameTheItemAndEndTheJob) {
  const IM_MediaItemPtr truncated = copiedClip(QStringLiteral("cut short.mp4"));
  const IM_MediaItemPtr notMedia = copiedClip(QStringLiteral("not a video.mp4"));
  const IM_MediaItemList longTitle = load({longClip()});
  ASSERT_TRUE(truncated && notMedia && longTitle.size() == 1);
  // The files change under the items: half of one is cut off, the other
  // becomes text.
  {
    QFile f(testsupport::homeDir() + QStringLiteral("/cut short.mp4"));
    ASSERT_TRUE(f.resize(f.size() / 3));
  }
  testsupport::writeFile(testsupport::homeDir() + QStringLiteral("/not a video.mp4"),
                         QByteArray("this is no video, only a few words\n").repeated(50));
  const QString noPicture = testsupport::homeDir() + QStringLiteral("/no picture.png");
  testsupport::writeFile(noPicture, "not a picture");
  auto badBackground = authoringtest::makePage(testsupport::homeDir() + QStringLiteral("/bg"), 1, 1,
                                               MenuPage::kPageOnly);
  badBackground->setBkgImagePath(noPicture);
  // A DVD folder whose title's VOB becomes a link to another DVD's, outside
  // it, once its title is in the list: the title is read through the
  // folder's files, so it is not put on the DVD.
  const QString elsewhere = testsupport::homeDir() + QStringLiteral("/elsewhere");
  const QString linkedDvd = testsupport::homeDir() + QStringLiteral("/linked dvd");
  ASSERT_TRUE(dvdtest::copyTree(testsupport::fixtureDvdFolder(), elsewhere));
  ASSERT_TRUE(dvdtest::copyTree(testsupport::fixtureDvdFolder(), linkedDvd));
  const IM_MediaItemList dvdTitle = load({linkedDvd});
  ASSERT_EQ(dvdTitle.size(), 1);
  const QString linkedVob = linkedDvd + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
  ASSERT_TRUE(QFile::remove(linkedVob));
  ASSERT_EQ(
      ::symlink("../../elsewhere/VIDEO_TS/VTS_01_1.VOB", QFile::encodeName(linkedVob).constData()),
      0);

  struct Case {
    const char* what;
    IM_MediaItemList items;
    MenuPageList pages;
    bool removeBuilder;
    QString named;  // the message names it
    int state;
  } const cases[] = {
      {"a title cut short", {truncated, longTitle.front()}, {}, false, "cut short.mp4", 0},
      {"a title that is no video", {notMedia, longTitle.front()}, {}, false, "not a video.mp4", 0},
      {"a background that is no picture",
       {longTitle.front()},
       {badBackground},
       false,
       "no picture.png",
       0},
      {"a DVD title read through a link out of its folder",
       dvdTitle,
       {},
       false,
       "\"VIDEO_TS/VTS_01_1.VOB\", a link to \"" + elsewhere + "/VIDEO_TS/VTS_01_1.VOB\"",
       0},
      {"the builder library is missing", longTitle.mid(0, 1), {}, true, "Ferrowind.so", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QMap<QString, QByteArray> sources;
    for (const QString& f : QDir(testsupport::homeDir()).entryList({"*.mp4", "*.png"}, QDir::Files))
      sources.insert(f, sha1Of(testsupport::homeDir() + QLatin1Char('/') + f));
    MediaDVDController ctrl;
    AuthoringRecorder rec(&ctrl);
    ASSERT_TRUE(ctrl.prepareDVDCreateParam(c.items, c.pages, kNtscWide, 10, 0));
    if (c.removeBuilder)
      ctrl.dvdCreater()->setFerrowindCandidates(
          {testsupport::homeDir() + QStringLiteral("/nowhere/Ferrowind.so")});
    const QString titles = ctrl.strTmpPath() + QStringLiteral("/DVDTempVideo");
    ctrl.createDVDISO(out_ + QStringLiteral("/failed.iso"));
    ASSERT_TRUE(rec.waitForEnd(300000)) << "the job waits for an engine that has failed";
    EXPECT_TRUE(rec.stopped());
    ASSERT_EQ(rec.errors().size(), 1u);
    EXPECT_EQ(rec.errors().front().code, c.state);
    EXPECT_TRUE(rec.firstErrorText().contains(c.named)) << str(rec.firstErrorText());
    // The job ended only when no tool of it ran any more.
    EXPECT_EQ(rec.toolsAtStop(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(titles));
    EXPECT_EQ(entries(out_), QStringList());
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
      EXPECT_EQ(sha1Of(testsupport::homeDir() + QLatin1Char('/') + it.key()), it.value())
          << str(it.key());
    endJob(ctrl, rec);
  }
}

// A title of a DVD folder is read only from the DVD's checked files,
// wherever a DVD player would look for them. Planted once the title is in
// the list: a link out beside a sound VIDEO_TS or in video_ts, a pipe, a
// socket or a folder under a DVD file's name end the job before anything is
// encoded, at once, with a message naming the entry, and nothing of what
// they lead to reaches the DVD. A DVD folder in lower case (as a disc
// mounted as plain ISO 9660 shows it) is a source like any other.
TEST_F(CreaterJobs, DVDFolderTitlesAreReadOnlyFromCheckedFiles) {
  const QString home = testsupport::homeDir();
  const QString fixture = testsupport::fixtureDvdFolder();
  const QByteArray vob = testsupport::readFile(fixture + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"));
  ASSERT_FALSE(vob.isEmpty());
  const QByteArray marker("PRIVATE-KEY-OUTSIDE-THE-DVD-7e3b52");
  const QString secretPath = home + QStringLiteral("/private-authoring/secret.vob");
  ASSERT_TRUE(dvdtest::writeMarkedFile(secretPath, marker, 2 * vob.size()));
  const auto link = dvdtest::symlinkAt;
  // A copy of the fixture with every name in lower case.
  const auto lowerCopy = [&](const QString& dvd) {
    const QString folder = dvd + QStringLiteral("/video_ts");
    if (!QDir().mkpath(folder)) return false;
    for (const QFileInfo& f : QDir(fixture + QStringLiteral("/VIDEO_TS")).entryInfoList(QDir::Files))
      if (!QFile::copy(f.filePath(), folder + QLatin1Char('/') + f.fileName().toLower()))
        return false;
    return true;
  };
  struct Shape {
    const char* what;
    bool lowerCase;  // the DVD's folder is video_ts, its names lower case
    std::function<bool(const QString& dvd)> plant;
    QStringList named;
  };
  const std::vector<Shape> shapes = {
      {"a link out at the top beside a sound VIDEO_TS", false,
       [&](const QString& d) { return link(secretPath, d + QStringLiteral("/VTS_01_1.VOB")); },
       {QStringLiteral("\"VTS_01_1.VOB\"")}},
      {"a VOB missing from VIDEO_TS, a link out at the top", false,
       [&](const QString& d) {
         return QFile::remove(d + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")) &&
                link(secretPath, d + QStringLiteral("/VTS_01_1.VOB"));
       },
       {QStringLiteral("\"VTS_01_1.VOB\"")}},
      {"a VOB missing from VIDEO_TS, a link out in video_ts beside it", false,
       [&](const QString& d) {
         return QFile::remove(d + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")) &&
                QDir().mkpath(d + QStringLiteral("/video_ts")) &&
                link(secretPath, d + QStringLiteral("/video_ts/VTS_01_1.VOB"));
       },
       {QStringLiteral("\"video_ts/VTS_01_1.VOB\""), QStringLiteral("two places")}},
      {"a link out in video_ts", true,
       [&](const QString& d) { return link(secretPath, d + QStringLiteral("/video_ts/vts_01_1.vob")); },
       {QStringLiteral("\"video_ts/vts_01_1.vob\""), secretPath}},
      {"a named pipe as a VOB part", false,
       [&](const QString& d) {
         return ::mkfifo(QFile::encodeName(d + QStringLiteral("/VIDEO_TS/VTS_01_2.VOB")).constData(),
                         0600) == 0;
       },
       {QStringLiteral("\"VIDEO_TS/VTS_01_2.VOB\""), QStringLiteral("named pipe")}},
      {"a folder as a VOB part", false,
       [&](const QString& d) { return QDir().mkpath(d + QStringLiteral("/VIDEO_TS/VTS_01_2.VOB")); },
       {QStringLiteral("\"VIDEO_TS/VTS_01_2.VOB\""), QStringLiteral("a folder")}},
  };
  int n = 0;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const QString dvd = home + QStringLiteral("/authoring dvd %1").arg(++n);
    ASSERT_TRUE(shape.lowerCase ? lowerCopy(dvd) : dvdtest::copyTree(fixture, dvd));
    const IM_MediaItemList items = load({dvd});
    ASSERT_EQ(items.size(), 1);
    ASSERT_TRUE(shape.plant(dvd));
    MediaDVDController ctrl;
    AuthoringRecorder rec(&ctrl);
    ASSERT_TRUE(ctrl.prepareDVDCreateParam(items, {}, kNtscWide, 10, 0));
    QElapsedTimer clock;
    clock.start();
    ctrl.createDVDISO(out_ + QStringLiteral("/shape %1.iso").arg(n));
    // A job that opened the named pipe would wait for a writer that never
    // comes: held for the whole wait.
    constexpr int kWaitMs = 60000;
    ASSERT_TRUE(rec.waitForEnd(kWaitMs)) << "the job waits on the DVD's files";
    EXPECT_LT(clock.elapsed(), testsupport::stallBound(kWaitMs));
    EXPECT_TRUE(rec.stopped());
    ASSERT_EQ(rec.errors().size(), 1u);
    for (const QString& name : shape.named)
      EXPECT_TRUE(rec.firstErrorText().contains(name)) << str(rec.firstErrorText());
    EXPECT_EQ(rec.toolsAtStop(), QStringList());
    EXPECT_EQ(entries(out_), QStringList());
    endJob(ctrl, rec);
  }

  // Sound and in lower case: authored, with the title's own pictures.
  const QString lower = home + QStringLiteral("/authoring dvd lower");
  ASSERT_TRUE(lowerCopy(lower));
  const IM_MediaItemList items = load({lower});
  ASSERT_EQ(items.size(), 1);
  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  ASSERT_TRUE(ctrl.prepareDVDCreateParam(items, {}, kNtscWide, 10, 0));
  const QString target = out_ + QStringLiteral("/From lower case");
  ctrl.createDVDFolder(target);
  ASSERT_TRUE(rec.waitForEnd(300000));
  ASSERT_TRUE(rec.allFinished()) << str(rec.firstErrorText());
  ASSERT_EQ(lsdvdTitles(target).size(), 1u);
  EXPECT_NEAR(lsdvdTitles(target).front().length, 4.0, 0.5);
  for (const QFileInfo& f : QDir(target + QStringLiteral("/VIDEO_TS")).entryInfoList(QDir::Files))
    EXPECT_FALSE(testsupport::readFile(f.filePath()).contains(marker)) << str(f.fileName());
}

// Music that cannot be read: the menu goes without music and the DVD is
// made.
TEST_F(CreaterJobs, BrokenMusicLeavesTheMenuSilent) {
  const IM_MediaItemList items = load({shortClip()});
  ASSERT_EQ(items.size(), 1);
  const QString music = testsupport::homeDir() + QStringLiteral("/broken.m4a");
  testsupport::writeFile(music, QByteArray(4096, 'x'));
  auto page = authoringtest::makePage(testsupport::homeDir() + QStringLiteral("/bg"), 1, 1,
                                      MenuPage::kPageOnly);
  page->setBkgMusicPath(music);
  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  ASSERT_TRUE(ctrl.prepareDVDCreateParam(items, {page}, kNtscWide, 10, 0));
  const QString target = out_ + QStringLiteral("/Silent menu");
  ctrl.createDVDFolder(target);
  ASSERT_TRUE(rec.waitForEnd(300000));
  ASSERT_TRUE(rec.allFinished()) << str(rec.firstErrorText());
  const VobFacts menu = probeVob(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.VOB"));
  EXPECT_EQ(menu.videoCodec, QStringLiteral("mpeg2video"));
  EXPECT_EQ(menu.audioRate, 0);
  EXPECT_EQ(lsdvdTitles(target).size(), 1u);
}

// The music is merged by the ffmpeg program the conversion engine is set to
// use, not by whichever one PATH names.
TEST_F(CreaterJobs, TheMusicIsMergedByTheEnginesFfmpeg) {
  const IM_MediaItemList items = load({shortClip()});
  ASSERT_EQ(items.size(), 1);
  const QString music = testsupport::ffmpegFixture(
      QStringLiteral("job-music.m4a"),
      {"-f", "lavfi", "-i", "sine=frequency=550:duration=20", "-c:a", "aac"});
  ASSERT_FALSE(music.isEmpty());
  QByteArray real;
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("sh"), {"-c", "command -v ffmpeg"}, &real), 0);
  // The engine's program: it notes each run's arguments, then is ffmpeg.
  const QString tools = testsupport::homeDir() + QStringLiteral("/engine-tools");
  const QString log = tools + QStringLiteral("/runs.log");
  const QString program = tools + QStringLiteral("/engine-ffmpeg");
  ASSERT_TRUE(testsupport::writeFile(
      program, QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexec '%2' \"$@\"\n")
                   .arg(log, QString::fromUtf8(real.trimmed()))
                   .toUtf8()));
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  Vododeveda::setFFmpegProgram(program);
  struct Reset {
    ~Reset() { Vododeveda::setFFmpegProgram(QString()); }
  } reset;

  auto page = authoringtest::makePage(testsupport::homeDir() + QStringLiteral("/menu"), 1, 1,
                                      MenuPage::kPageOnly);
  page->setBkgMusicPath(music);
  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  ASSERT_TRUE(ctrl.prepareDVDCreateParam(items, {page}, kNtscWide, 10, 0));
  const QString target = out_ + QStringLiteral("/Engine ffmpeg");
  ctrl.createDVDFolder(target);
  ASSERT_TRUE(rec.waitForEnd(300000));
  ASSERT_TRUE(rec.allFinished()) << str(rec.firstErrorText());
  bool merged = false;
  for (const QString& line : QString::fromUtf8(testsupport::readFile(log)).split(QLatin1Char('\n')))
    merged = merged || line.startsWith(QStringLiteral("-i ") + music);
  EXPECT_TRUE(merged) << testsupport::readFile(log).constData();
  EXPECT_GT(probeVob(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.VOB")).audioRate, 0);
}

// A target disk that fills up: the folder's builder and the ISO tool fail
// with a message that says so; nothing is left on that disk.
TEST_F(CreaterJobs, AFullDisk) {
  dvdtest::SmallDisk disk(QStringLiteral("small-disk"), QStringLiteral("size=400k"));
  if (!disk.isMounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const IM_MediaItemList items = load({shortClip()});
  ASSERT_EQ(items.size(), 1);
  for (const bool image : {false, true}) {
    SCOPED_TRACE(image ? "image" : "folder");
    MediaDVDController ctrl;
    AuthoringRecorder rec(&ctrl);
    ASSERT_TRUE(ctrl.prepareDVDCreateParam(items, {}, kNtscWide, 10, 0));
    if (image)
      ctrl.createDVDISO(disk.path() + QStringLiteral("/full.iso"));
    else
      ctrl.createDVDFolder(disk.path() + QStringLiteral("/full"));
    ASSERT_TRUE(rec.waitForEnd(300000));
    EXPECT_TRUE(rec.stopped());
    ASSERT_EQ(rec.errors().size(), 1u);
    const QString text = rec.firstErrorText();
    EXPECT_TRUE(text.contains(QLatin1String("full"), Qt::CaseInsensitive) ||
                text.contains(QLatin1String("space"), Qt::CaseInsensitive))
        << str(text);
    EXPECT_EQ(entries(disk.path()), QStringList());
  }
}

// Destinations whose names a shell would read otherwise, and that need
// more than one byte per character, get exactly that name.
TEST_F(CreaterJobs, AwkwardDestinationNames) {
  const IM_MediaItemList items = load({shortClip()});
  ASSERT_EQ(items.size(), 1);
  const QString name = QStringLiteral("Fïlm 日本 $(touch pwned) `id`; & | * ? 🎬");
  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  ASSERT_TRUE(ctrl.prepareDVDCreateParam(items, {}, kNtscWide, 10, 0));
  ctrl.createDVDFolder(out_ + QLatin1Char('/') + name);
  ASSERT_TRUE(rec.waitForEnd(300000));
  ASSERT_TRUE(rec.allFinished()) << str(rec.firstErrorText());
  EXPECT_EQ(entries(out_), QStringList{name});
  EXPECT_EQ(lsdvdTitles(out_ + QLatin1Char('/') + name).size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
}

// An item takes the chosen name while the DVD is made: the item is left as
// it is, and the DVD is kept under a free name that the message gives.
TEST_F(CreaterJobs, TheNameIsTakenWhileTheDVDIsMade) {
  const IM_MediaItemList items = load({shortClip()});
  ASSERT_EQ(items.size(), 1);
  const QString target = out_ + QStringLiteral("/Taken");
  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  bool taken = false;
  rec.onProgress = [&](int status, double) {
    if (taken || status != 1) return;
    taken = true;
    QDir().mkpath(target);
    testsupport::writeFile(target + QStringLiteral("/mine.txt"), "the user's own");
  };
  ASSERT_TRUE(ctrl.prepareDVDCreateParam(items, {}, kNtscWide, 10, 0));
  ctrl.createDVDFolder(target);
  ASSERT_TRUE(rec.waitForEnd(300000));
  ASSERT_TRUE(taken);
  EXPECT_TRUE(rec.stopped());
  ASSERT_EQ(rec.errors().size(), 1u);
  EXPECT_TRUE(rec.firstErrorText().contains(out_ + QStringLiteral("/Taken 2")))
      << str(rec.firstErrorText());
  EXPECT_EQ(entries(target), QStringList{QStringLiteral("mine.txt")});
  EXPECT_EQ(testsupport::readFile(target + QStringLiteral("/mine.txt")), "the user's own");
  EXPECT_EQ(entries(out_), (QStringList{QStringLiteral("Taken"), QStringLiteral("Taken 2")}));
  EXPECT_EQ(lsdvdTitles(out_ + QStringLiteral("/Taken 2")).size(), 1u);
}

// A stop while the image is made or the disc burns stops that step: no
// genisoimage or xorriso runs on, no image is under the chosen name.
TEST_F(CreaterJobs, StopWhileTheImageIsMadeOrTheDiscBurns) {
  const IM_MediaItemList items = load({shortClip()});
  ASSERT_EQ(items.size(), 1);
  burnhollowtest::FakeDrives fake;
  const QString disc = testsupport::homeDir() + QStringLiteral("/pseudo-disc.iso");
  QFile::remove(disc);
  ASSERT_TRUE(fake.drives->addPseudoDrive(QStringLiteral("burner"), disc));
  struct Case {
    const char* what;
    QString program, argument;
    bool burn;
  } const cases[] = {
      {"making the image", "genisoimage", {}, false},
      {"burning", "xorriso", "cdrecord", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dvdtest::HangProgram hang(c.program, c.argument);
    MediaDVDController ctrl;
    AuthoringRecorder rec(&ctrl);
    ASSERT_TRUE(ctrl.prepareDVDCreateParam(items, {}, kNtscWide, 10, 0));
    if (c.burn)
      ctrl.createDVDDisc(0, QStringLiteral("Stopped"));
    else
      ctrl.createDVDISO(out_ + QStringLiteral("/Stopped.iso"));
    const qint64 hung = hang.waitForHangingProcess(300000);
    ASSERT_GT(hung, 0);
    ctrl.stopEncoding();
    ASSERT_TRUE(rec.waitForEnd(120000));
    EXPECT_TRUE(rec.stopped());
    EXPECT_EQ(rec.count(CopyJobRecorder::Event::Stop), 1);
    EXPECT_EQ(rec.errors().size(), 0u);
    EXPECT_EQ(rec.toolsAtStop(), QStringList());
    EXPECT_TRUE(hang.hasEnded(hung, 10000));
    EXPECT_EQ(entries(out_), QStringList());
    if (c.burn) {
      EXPECT_FALSE(QFileInfo::exists(ctrl.getTempISOFilePath()));
    }
  }
}

// A delegate that answers no to the ready question: no burn, the job
// stops; a blank disc stays blank.
TEST_F(CreaterJobs, NoBurnWhenTheDelegateSaysNo) {
  const IM_MediaItemList items = load({shortClip()});
  ASSERT_EQ(items.size(), 1);
  burnhollowtest::FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("burner"));
  const QString disc = testsupport::homeDir() + QStringLiteral("/blank.img");
  QFile::remove(disc);
  ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("burner"), disc));
  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  rec.answer = std::optional<bool>(false);
  ASSERT_TRUE(ctrl.prepareDVDCreateParam(items, {}, kNtscWide, 10, 0));
  ctrl.createDVDDisc(0, QStringLiteral("Not now"));
  ASSERT_TRUE(rec.waitForEnd(300000));
  EXPECT_TRUE(rec.stopped());
  EXPECT_EQ(rec.count(CopyJobRecorder::Event::AskBurn), 1);
  EXPECT_EQ(rec.errors().size(), 0u);
  EXPECT_EQ(QFileInfo(disc).size(), 0);
  for (const CopyJobRecorder::Event& e : rec.events())
    if (e.kind == CopyJobRecorder::Event::Progress) {
      EXPECT_LE(e.progress, 80 + 1e-9);
    }
}
