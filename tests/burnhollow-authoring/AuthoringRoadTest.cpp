// DVDs authored end to end through the controller's entry points, from
// clips generated with ffmpeg, with the real engine, renderer, builder,
// ISO tool and burner; read back with lsdvd, libdvdread (rurazaredi),
// ffprobe, dvdunauthor and spuunmux.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QStandardPaths>

#include "AuthoringJobSupport.h"
#include "AuthoringTestSupport.h"
#include "BurnhollowTestSupport.h"
#include "DVDCopyTestEnv.h"
#include "MediaDVDCommon.h"
#include "MediaDVDController.h"
#include "OVIFOFileInfo.h"
#include "TestSupport.h"

using namespace authoringjob;

namespace {

// Clips of the titles: 1280 x 720 H.264/AAC, and one 640 x 480.
QString hdClip(int seconds) {
  return authoringtest::clip(QStringLiteral("road-hd-%1s.mp4").arg(seconds), seconds,
                             QStringLiteral("1280x720"));
}
QString sdClip(int seconds) {
  return authoringtest::clip(QStringLiteral("road-sd-%1s.mp4").arg(seconds), seconds,
                             QStringLiteral("640x480"));
}
// Background music: a tone of 20 s.
QString music() {
  return testsupport::ffmpegFixture(
      QStringLiteral("road-music.m4a"),
      {"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=20", "-c:a", "aac"});
}

// A frame picture: a coloured border around a clear middle.
QString framePicture(const QString& path) {
  QImage image(120, 90, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setPen(QPen(QColor(240, 200, 0), 6));
  p.drawRect(QRect(3, 3, 114, 84));
  p.end();
  QDir().mkpath(QFileInfo(path).absolutePath());
  return image.save(path) ? path : QString();
}

// A page laid out by one of MediaDVDCommon's templates on the television
// picture (720 x 480 or 576): frames, their texts and the buttons.
MenuPagePtr templatePage(const QString& folder, int height, int templateType, int frames,
                         int firstToken, int pageType, const QStringList& texts,
                         const QString& musicPath) {
  auto page = MenuPage::initWithTemplateName(templateType == MediaDVDCommon::kTemplateGrid
                                                 ? QStringLiteral("grid")
                                                 : QStringLiteral("list"),
                                             0);
  page->setBkgImagePath(
      authoringtest::picture(folder + QStringLiteral("/bg-%1.png").arg(firstToken),
                             QSize(720, height), QColor(20, 60, 120)));
  page->setBkgMusicPath(musicPath);
  const auto layout = MediaDVDCommon::getFramesRectInOnePageWithPageRect(
      QRectF(0, 0, 720, height), frames, templateType, QSizeF(50, 50));
  EXPECT_TRUE(layout.has_value());
  if (!layout) return page;
  const QStringList frameRects = layout->value("frames").toStringList();
  const QStringList textRects = layout->value("texts").toStringList();
  const QStringList buttonRects = layout->value("btns").toStringList();
  const QString frameImage = framePicture(folder + QStringLiteral("/frame.png"));
  for (int i = 0; i < frames; ++i) {
    page->addFrameWithItem(QVariant::fromValue(quintptr(firstToken + i)));
  }
  for (int i = 0; i < frames; ++i) {
    const QRectF r = MediaDVDCommon::rectFromString(frameRects.value(i));
    QVariantMap& frame = page->frames()[i];
    frame.insert(kMenuFrameRectKey, r);
    frame.insert(kMenuFrameVideoRectKey, r.adjusted(6, 6, -6, -6));
    frame.insert(kMenuFrameImageFileKey, frameImage);
    if (i < texts.size()) {
      QFont font(QStringLiteral("DejaVu Sans"));
      font.setPixelSize(14);
      page->addTitle({{kMenuTitleKey, texts[i]},
                      {kMenuTitleRectKey, MediaDVDCommon::rectFromString(textRects.value(i))},
                      {kMenuTitleAttributeKey, QVariantMap{{kMenuTextFontKey, font}}}});
    }
  }
  page->setMenuPageType(pageType);
  const QString button = authoringtest::picture(folder + QStringLiteral("/button.png"),
                                                QSize(50, 50), QColor(200, 30, 30));
  auto place = [&](QVariantMap b, int i) {
    b.insert(kMenuButtonRectKey, MediaDVDCommon::rectFromString(buttonRects.value(i)));
    b.insert(kMenuButtonImageKey, button);
    return b;
  };
  page->setBtnPlay(place(page->btnPlay(), 0));
  if (auto pre = page->btnPre()) page->setBtnPre(place(*pre, 1));
  if (auto next = page->btnNext()) page->setBtnNext(place(*next, 2));
  return page;
}

QByteArray sha1(const QString& file, qint64 length = -1) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha1);
  h.addData(length < 0 ? f.readAll() : f.read(length));
  return h.result().toHex();
}

// What a made DVD must show.
struct Expect {
  QString format;  // "PAL" / "NTSC"
  QString aspect;  // "16/9" / "4/3"
  std::vector<double> lengths;
  // Per menu page: the titles of its frames (1-based), and whether it has
  // previous / next buttons. Empty: the blank menu.
  struct Page {
    std::vector<int> titles;
    bool previous = false, next = false;
    std::vector<QRect> frameRects;  // top-left origin
  };
  std::vector<Page> pages;
};

std::string str(const QString& s) { return s.toStdString(); }

// Reads the DVD folder (or an image's files extracted into a folder) with
// every reader and checks what it must show.
void checkDvd(const QString& dvd, const Expect& e, const QString& work) {
  SCOPED_TRACE(str(dvd));
  // lsdvd: the titles, their lengths and video.
  const std::vector<TitleFacts> titles = lsdvdTitles(dvd);
  ASSERT_EQ(titles.size(), e.lengths.size());
  for (size_t i = 0; i < titles.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "title " << i + 1);
    EXPECT_NEAR(titles[i].length, e.lengths[i], 0.5);
    EXPECT_EQ(titles[i].format, e.format);
    EXPECT_EQ(titles[i].aspect, e.aspect);
    EXPECT_EQ(titles[i].width, 720);
    EXPECT_EQ(titles[i].height, e.format == QLatin1String("PAL") ? 576 : 480);
    EXPECT_EQ(titles[i].audioStreams, 1);
  }
  // libdvdread through rurazaredi: the same number of titles.
  const auto ifo = OVIFOFileInfo::initWithDVDPath(dvd);
  ASSERT_TRUE(ifo && ifo->isValid());
  ASSERT_EQ(size_t(ifo->programInfos().count()), e.lengths.size());
  for (int i = 0; i < ifo->programInfos().count(); ++i)
    EXPECT_NEAR(ifo->programInfos().itemAtIndex(i)->mediaLength(), e.lengths[size_t(i)], 0.5) << i;

  // ffprobe on every VOB: MPEG-2 of the standard, the aspect, 48 kHz audio.
  const bool pal = e.format == QLatin1String("PAL");
  const QString dar =
      e.aspect == QLatin1String("16/9") ? QStringLiteral("16:9") : QStringLiteral("4:3");
  QDirIterator it(dvd + QStringLiteral("/VIDEO_TS"), {QStringLiteral("*.VOB")}, QDir::Files);
  int vobs = 0;
  while (it.hasNext()) {
    const QString vob = it.next();
    SCOPED_TRACE(str(vob));
    ++vobs;
    const VobFacts f = probeVob(vob);
    EXPECT_EQ(f.videoCodec, QStringLiteral("mpeg2video"));
    EXPECT_EQ(f.width, 720);
    EXPECT_EQ(f.height, pal ? 576 : 480);
    EXPECT_EQ(f.frameRate, pal ? QStringLiteral("25/1") : QStringLiteral("30000/1001"));
    EXPECT_EQ(f.displayAspect, dar);
    const bool menu =
        vob.endsWith(QLatin1String("_0.VOB")) || vob.endsWith(QLatin1String("VIDEO_TS.VOB"));
    if (!menu) {
      EXPECT_EQ(f.audioRate, 48000);
    }
    if (f.audioRate) {
      EXPECT_EQ(f.audioRate, 48000);
    }
  }
  EXPECT_GE(vobs, 2);

  // dvdunauthor: each menu page, its buttons and where they jump; every
  // menu movie 15 s.
  const std::vector<MenuFacts> menus = dvdunauthorMenus(dvd, work + QStringLiteral("/unauthor"));
  const size_t pages = e.pages.empty() ? 1 : e.pages.size();
  ASSERT_EQ(menus.size(), pages);
  for (size_t p = 0; p < menus.size(); ++p) {
    SCOPED_TRACE(::testing::Message()
                 << "menu " << p + 1 << ": " << str(menus[p].buttons.join(QStringLiteral(" | ")))
                 << " from " << str(menus[p].raw));
    const QStringList& b = menus[p].buttons;
    if (e.pages.empty()) {
      // The blank menu: one button that plays the titles.
      ASSERT_EQ(b.size(), 1);
      EXPECT_TRUE(b[0].contains(QLatin1String("jump title 1"))) << str(b[0]);
      continue;
    }
    const Expect::Page& page = e.pages[p];
    ASSERT_EQ(size_t(b.size()), page.titles.size() + 1 + page.previous + page.next);
    for (size_t k = 0; k < page.titles.size(); ++k)
      EXPECT_TRUE(b[int(k)].contains(QStringLiteral("jump title %1;").arg(page.titles[k])))
          << str(b[int(k)]);
    // play: the page's first title; previous / next: the other pages.
    EXPECT_TRUE(b[int(page.titles.size())].contains(
        QStringLiteral("jump title %1;").arg(page.titles.front())));
    int at = int(page.titles.size()) + 1;
    const int count = int(e.pages.size());
    if (page.previous) {
      EXPECT_TRUE(b[at++].contains(
          QStringLiteral("jump vmgm menu %1;").arg((int(p) - 1 + count) % count + 1)));
    }
    if (page.next) {
      EXPECT_TRUE(
          b[at].contains(QStringLiteral("jump vmgm menu %1;").arg((int(p) + 1) % count + 1)));
    }
  }
  QStringList menuVobs;
  for (const QString& n : QDir(work + QStringLiteral("/unauthor")).entryList({"*.vob", "*.VOB"}))
    if (n.contains(QLatin1String("_00m_"))) menuVobs << n;  // the manager's menus
  menuVobs.sort();
  ASSERT_EQ(size_t(menuVobs.size()), pages) << str(menuVobs.join(' '));
  for (int p = 0; p < menuVobs.size(); ++p) {
    const QString vob = work + QStringLiteral("/unauthor/") + menuVobs[p];
    EXPECT_NEAR(probeVob(vob).duration, 15.0, 0.6) << str(vob);
    if (e.pages.empty()) continue;
    // spuunmux: the highlights sit on the frames.
    const std::vector<QRect> buttons = spuButtons(vob, work + QStringLiteral("/spu"));
    const Expect::Page& page = e.pages[size_t(p)];
    ASSERT_GE(buttons.size(), page.frameRects.size()) << str(vob);
    for (size_t k = 0; k < page.frameRects.size(); ++k) {
      const QRect& want = page.frameRects[k];
      const QRect& got = buttons[k];
      EXPECT_LE(std::abs(got.left() - want.left()), 2) << k;
      EXPECT_LE(std::abs(got.right() - want.right()), 2) << k;
      EXPECT_LE(std::abs(got.top() - want.top()), 2) << k;
      EXPECT_LE(std::abs(got.bottom() - want.bottom()), 2) << k;
    }
  }
}

// The frames of a page as the builder places them: top-left origin.
std::vector<QRect> topLeftFrames(const MenuPagePtr& page, int height) {
  std::vector<QRect> out;
  for (const QVariantMap& f : page->frames()) {
    const tagRECT r = MediaDVDCommon::nsRectToRECT(f.value(kMenuFrameRectKey).toRectF(), height);
    out.push_back(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
  }
  return out;
}

class AuthoringRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = dvdtest::freshFolder(QStringLiteral("road"));
    work_ = dvdtest::freshFolder(QStringLiteral("road-work"));
  }
  IM_MediaItemList load(const QStringList& files) {
    for (const QString& f : files) EXPECT_FALSE(f.isEmpty());
    const IM_MediaItemList items = authoringtest::loadItems(files);
    EXPECT_EQ(items.size(), files.size());
    return items;
  }
  QString out_, work_;
};

}  // namespace

// PAL 16:9 into a folder (createDVDMedia): two pages, the first laid out by
// the grid template with texts and music, the second by the page's own
// layout; one title trimmed. The controller reports two starts, the shares
// of a folder job, and the folder appears only at the end.
TEST_F(AuthoringRoad, PalWideFolderWithTwoPages) {
  IM_MediaItemList items = load({hdClip(3), hdClip(5), sdClip(4), hdClip(4)});
  ASSERT_EQ(items.size(), 4);
  items[1]->addTrimSection(TrimSection::initWithStart(1.0, 2.5));
  const auto first =
      templatePage(work_, 576, MediaDVDCommon::kTemplateGrid, 3, 1, MenuPage::kPageFirst,
                   {QStringLiteral("Tom & Jerry <3>"), QStringLiteral("\"quoted\" 'single'"),
                    QStringLiteral("Beach 🏖 ünïcödé")},
                   music());
  auto second = authoringtest::makePage(work_ + QStringLiteral("/p2"), 1, 4, MenuPage::kPageLast);
  // What spumux and dvdauthor say goes into a log as well: no "ERR:" in it.
  const QString log = work_ + QStringLiteral("/builder.log");
  const QString bin = work_ + QStringLiteral("/logging-bin");
  QDir().mkpath(bin);
  for (const QString& tool : {QStringLiteral("spumux"), QStringLiteral("dvdauthor")}) {
    const QString real = QStandardPaths::findExecutable(tool);
    ASSERT_FALSE(real.isEmpty());
    ASSERT_TRUE(testsupport::writeFile(bin + QLatin1Char('/') + tool,
                                       "#!/bin/bash\n\"" + QFile::encodeName(real) +
                                           "\" \"$@\" 2> >(tee -a \"" + QFile::encodeName(log) +
                                           "\" >&2)\n"));
    QFile::setPermissions(bin + QLatin1Char('/') + tool,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  testsupport::EnvGuard path("PATH");
  ::setenv("PATH",
           QFile::encodeName(bin + QLatin1Char(':') + qEnvironmentVariable("PATH")).constData(), 1);

  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  QString why;
  ASSERT_TRUE(ctrl.prepareDVDCreateParam(
      items, {first, second}, {{"tvType", 1}, {"ratioType", 0}, {"qualityType", 1}}, 500, 0, &why))
      << str(why);
  const QString target = out_ + QStringLiteral("/Holiday DVD");
  bool sawHidden = false;
  rec.onProgress = [&](int, double) {
    if (!sawHidden) sawHidden = !dvdtest::hiddenTargetsIn(out_).isEmpty();
    EXPECT_FALSE(QFileInfo::exists(target)) << "the folder is there before the end";
  };
  ctrl.createDVDMedia(target);
  EXPECT_EQ(rec.starts(), 2);
  ASSERT_TRUE(rec.waitForEnd(600000));
  ASSERT_TRUE(rec.allFinished()) << str(rec.firstErrorText());
  EXPECT_EQ(rec.count(CopyJobRecorder::Event::Stop), 0);
  EXPECT_TRUE(sawHidden);
  expectProgressInShares(rec, 1);
  EXPECT_EQ(entries(out_), QStringList{QStringLiteral("Holiday DVD")});
  EXPECT_EQ(ctrl.dvdCreater(), nullptr);
  const QByteArray said = testsupport::readFile(log);
  EXPECT_TRUE(said.contains("INFO:")) << said.constData();  // the tools wrote into it
  EXPECT_FALSE(said.contains("ERR:")) << said.constData();
  checkDvd(target,
           {QStringLiteral("PAL"),
            QStringLiteral("16/9"),
            {3, 2.5, 4, 4},
            {{{1, 2, 3}, false, true, topLeftFrames(first, 576)},
             {{4}, true, false, topLeftFrames(second, 576)}}},
           work_);
  EXPECT_TRUE(runningTools().isEmpty()) << str(runningTools().join(' '));
}

// NTSC 4:3 into an image: a page of the list template and a page of four
// frames of the grid template, without music, a 4:3 clip among the titles.
// The image reads as a DVD with the same titles, and its files as the folder
// would be.
TEST_F(AuthoringRoad, NtscImageWithListAndGridPages) {
  const IM_MediaItemList items =
      load({sdClip(4), hdClip(3), hdClip(3), sdClip(4), hdClip(4), hdClip(5)});
  ASSERT_EQ(items.size(), 6);
  const auto page =
      templatePage(work_, 480, MediaDVDCommon::kTemplateList, 2, 1, MenuPage::kPageFirst,
                   {QStringLiteral("One"), QStringLiteral("Two")}, QString());
  const auto grid =
      templatePage(work_ + QStringLiteral("/grid"), 480, MediaDVDCommon::kTemplateGrid, 4, 3,
                   MenuPage::kPageLast, {}, QString());
  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  ASSERT_TRUE(ctrl.prepareDVDCreateParam(
      items, {page, grid}, {{"tvType", 0}, {"ratioType", 1}, {"qualityType", 0}}, 500, 0));
  const QString iso = out_ + QStringLiteral("/Film $(echo x) `y` ;.iso");
  ctrl.createDVDISO(iso);
  EXPECT_EQ(rec.starts(), 1);
  ASSERT_TRUE(rec.waitForEnd(600000));
  ASSERT_TRUE(rec.allFinished()) << str(rec.firstErrorText());
  expectProgressInShares(rec, 2);
  EXPECT_EQ(entries(out_), QStringList{QFileInfo(iso).fileName()});
  const QString files = work_ + QStringLiteral("/iso-files");
  ASSERT_TRUE(dvdtest::extractIso(iso, files));
  const Expect expect{QStringLiteral("NTSC"),
                      QStringLiteral("4/3"),
                      {4, 3, 3, 4, 4, 5},
                      {{{1, 2}, false, true, topLeftFrames(page, 480)},
                       {{3, 4, 5, 6}, true, false, topLeftFrames(grid, 480)}}};
  checkDvd(files, expect, work_);
  // The image itself reads as the same DVD.
  const std::vector<TitleFacts> fromImage = lsdvdTitles(iso);
  const std::vector<TitleFacts> fromFiles = lsdvdTitles(files);
  ASSERT_EQ(fromImage.size(), fromFiles.size());
  for (size_t i = 0; i < fromImage.size(); ++i)
    EXPECT_DOUBLE_EQ(fromImage[i].length, fromFiles[i].length);
}

// NTSC 16:9 on a disc with the blank menu: paused and resumed while a title
// converts; burned (the delegate does not take the ready question) to a
// fake drive, then once more with createMoreBurnDisc(). Each disc holds the
// image byte for byte.
TEST_F(AuthoringRoad, NtscDiscWithTheBlankMenuPausedAndBurnedTwice) {
  // The first title is long enough to be held while it converts.
  const IM_MediaItemList items = load({hdClip(20), hdClip(3)});
  ASSERT_EQ(items.size(), 2);
  burnhollowtest::FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("burner"));
  const QString disc1 = work_ + QStringLiteral("/disc1.img");
  ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("burner"), disc1));
  fake.drives->setEjectAfterBurn(QStringLiteral("burner"), false);

  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  ASSERT_TRUE(ctrl.prepareDVDCreateParam(
      items, {}, {{"tvType", 0}, {"ratioType", 0}, {"qualityType", 2}}, 100, 0));
  bool paused = false;
  rec.onProgress = [&](int status, double progress) {
    if (paused || status != 0 || progress <= 0) return;
    paused = true;
    ctrl.pauseEncoding();
  };
  ctrl.createDVDDisc(0, QStringLiteral("Blank Menu"));
  // The converting ffmpeg is held, and nothing advances while paused.
  ASSERT_TRUE(testsupport::waitFor([&] { return paused; }, 300000));
  auto heldTools = [] {
    QStringList held;
    for (const QString& t : runningTools()) {
      const qint64 pid = t.section(' ', 1).toLongLong();
      const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
      if (stat.mid(stat.lastIndexOf(')') + 2, 1) == "T") held << t;
    }
    return held;
  };
  ASSERT_TRUE(testsupport::waitFor([&] { return !heldTools().isEmpty(); }, 30000));
  const size_t before = rec.events().size();
  testsupport::waitFor([] { return false; }, 1500);
  EXPECT_EQ(rec.events().size(), before);
  ctrl.resumeEncoding();
  EXPECT_TRUE(testsupport::waitFor([&] { return heldTools().isEmpty(); }, 30000));

  ASSERT_TRUE(rec.waitForEnd(600000));
  ASSERT_TRUE(rec.allFinished()) << str(rec.firstErrorText());
  expectProgressInShares(rec, 3);
  EXPECT_EQ(rec.count(CopyJobRecorder::Event::AskBurn), 1);
  const QString image = ctrl.getTempISOFilePath();
  ASSERT_TRUE(QFileInfo::exists(image));
  EXPECT_EQ(sha1(disc1), sha1(image));
  const Expect expect{QStringLiteral("NTSC"), QStringLiteral("16/9"), {20, 3}, {}};
  const QString files = work_ + QStringLiteral("/disc-files");
  ASSERT_TRUE(dvdtest::extractIso(disc1, files));
  checkDvd(files, expect, work_);

  // Another copy of the same image.
  fake.drives->ejectDisc(QStringLiteral("burner"));
  const QString disc2 = work_ + QStringLiteral("/disc2.img");
  ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("burner"), disc2));
  rec.clear();
  ASSERT_TRUE(ctrl.createMoreBurnDisc(0, QStringLiteral("Blank Menu")));
  ASSERT_TRUE(rec.waitForEnd(120000));
  ASSERT_TRUE(rec.allFinished()) << str(rec.firstErrorText());
  EXPECT_EQ(sha1(disc2), sha1(image));
}
