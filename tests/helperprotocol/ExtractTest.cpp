// Unpacking downloads: every archive kind and disk images into their target
// folders, hostile payloads refused without a trace, two unpacks at once,
// stopping, and the removal of staging folders a killed unpack left.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include "Bundle.h"
#include "ExtractArchive.h"
#include "ExtractDMG.h"
#include "InstallTestSupport.h"
#include "OVHPStrings.h"

using namespace installtest;

namespace {

struct Report {
  int calls = 0;
  bool ok = false;
  QString target;
  QString productName;
  QString error;
};

std::shared_ptr<ExtractBase> makeExtract(const QString& path, Report* r) {
  const auto take = [r](ExtractBase* e) {
    ++r->calls;
    r->ok = e->isExtractSucess();
    r->target = e->targetPath();
    r->productName = e->productName();
    r->error = e->errorText();
  };
  const QString ext = QFileInfo(path).suffix();
  if (ext == QLatin1String("dmg") || ext == QLatin1String("iso"))
    return std::make_shared<ExtractDMG>(path, [take](ExtractDMG* e) { take(e); });
  return std::make_shared<ExtractArchive>(path, [take](ExtractArchive* e) { take(e); });
}

// Unpacks and waits for the result (generous limit: a loaded machine).
Report unpack(const QString& path) {
  Report r;
  std::shared_ptr<ExtractBase> e = makeExtract(path, &r);
  EXPECT_TRUE(e->extract()) << path.toStdString();
  EXPECT_TRUE(testsupport::waitFor([&] { return r.calls > 0; }, 120000)) << path.toStdString();
  EXPECT_EQ(r.calls, 1);
  return r;
}

class ExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    work_ = dir_.path();
  }
  void TearDown() override { ArchiveUnpacker::setLimitsForTesting({}); }

  // A small product: an application folder with a nested folder, a link
  // inside and an executable.
  QString makePayload(const QString& folder) {
    const QString app =
        makeApplication(folder + QStringLiteral("/Player"), QStringLiteral("com.zadovizo.player"),
                        QStringLiteral("2.0"));
    testsupport::writeFile(app + QStringLiteral("/resources/en.lproj/InfoPlist.strings"),
                           QByteArray("\"CFBundleName\" = \"Player\";\n"));
    testsupport::writeFile(app + QStringLiteral("/lib/libcore.so"), noise(300000));
    ::symlink("libcore.so",
              QFile::encodeName(app + QStringLiteral("/lib/libcore.so.1")).constData());
    return folder;
  }

  QTemporaryDir dir_{testsupport::homeDir() + QStringLiteral("/extract-XXXXXX")};
  QString work_;
};

TEST_F(ExtractTest, EveryKindUnpacksIntoItsTargetFolder) {
  const QString payload = makePayload(work_ + QStringLiteral("/payload"));
  const QString downloads = work_ + QStringLiteral("/downloads");
  QDir().mkpath(downloads);
  ASSERT_TRUE(bsdtarPack(downloads + QStringLiteral("/update.tar.gz"), payload, {"Player"}));
  ASSERT_TRUE(bsdtarPack(downloads + QStringLiteral("/plain.tar"), payload, {"Player"}));
  ASSERT_TRUE(bsdtarPack(downloads + QStringLiteral("/update.tar.bz2"), payload, {"Player"}));
  ASSERT_TRUE(bsdtarPack(downloads + QStringLiteral("/update.zip"), payload, {"Player"}));
  QFile::copy(downloads + QStringLiteral("/update.tar.gz"),
              downloads + QStringLiteral("/other.tgz"));
  QFile::copy(downloads + QStringLiteral("/update.tar.bz2"),
              downloads + QStringLiteral("/other.tbz"));
  QFile::copy(downloads + QStringLiteral("/update.tar.bz2"),
              downloads + QStringLiteral("/other.bz"));
  ASSERT_TRUE(makeIso(downloads + QStringLiteral("/image.iso"), payload));
  QFile::copy(downloads + QStringLiteral("/image.iso"), downloads + QStringLiteral("/image.dmg"));
  const std::string expected = tree(payload);
  ASSERT_NE(expected.find("Player/lib/libcore.so.1: link -> libcore.so"), std::string::npos);

  struct Case {
    const char* file;
    const char* target;  // nullptr: a new unique folder beside the image
  };
  const Case cases[] = {
      {"update.tar.gz", "update.tar"}, {"plain.tar", "plain"}, {"update.tar.bz2", "update.tar"},
      {"update.zip", "update"},        {"other.tgz", "other"}, {"other.tbz", "other"},
      {"other.bz", "other"},           {"image.iso", nullptr}, {"image.dmg", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = downloads + QLatin1Char('/') + QString::fromLatin1(c.file);
    const Report r = unpack(path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.error.isEmpty());
    if (c.target) {
      EXPECT_EQ(r.target, downloads + QLatin1Char('/') + QString::fromLatin1(c.target));
    } else {
      EXPECT_EQ(QFileInfo(r.target).absolutePath(), downloads);
      EXPECT_FALSE(QFileInfo(r.target).fileName().isEmpty());
    }
    EXPECT_EQ(tree(r.target), expected);
    EXPECT_EQ(r.productName, QStringLiteral("Player"));
    EXPECT_EQ(stagingLeft(downloads), "");
    QDir(r.target).removeRecursively();
  }
}

TEST_F(ExtractTest, ImageSkipsTheLinksAtItsTop) {
  const QString payload = makePayload(work_ + QStringLiteral("/payload"));
  ::symlink("/", QFile::encodeName(payload + QStringLiteral("/Applications")).constData());
  ::symlink("Player", QFile::encodeName(payload + QStringLiteral("/Shortcut")).constData());
  const QString image = work_ + QStringLiteral("/product.dmg");
  ASSERT_TRUE(makeIso(image, payload));
  const Report r = unpack(image);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(QDir(r.target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("Player")});
  EXPECT_EQ(r.productName, QStringLiteral("Player"));
  // Links below the top stay.
  EXPECT_TRUE(QFileInfo(r.target + QStringLiteral("/Player/lib/libcore.so.1")).isSymLink());
}

TEST_F(ExtractTest, HostilePayloadsFailWithoutATrace) {
  const QString outside = work_ + QStringLiteral("/outside");
  testsupport::writeFile(outside + QStringLiteral("/secret.txt"), "keep me");
  const QString downloads = work_ + QStringLiteral("/downloads");
  QDir().mkpath(downloads);
  const QString absolute = work_ + QStringLiteral("/absolute-escape.txt");

  const QByteArray garbage = noise(200000);
  QByteArray udif = garbage;
  udif.replace(udif.size() - 512, 4, "koly");

  struct Case {
    const char* name;
    const char* file;
    Format format;
    std::vector<Entry> entries;  // empty with raw set: the raw bytes are the file
    QByteArray raw{};
    bool rawFile = false;
  };
  std::vector<Case> cases{
      {"dot-dot name", "a.tar.gz", Format::TarGzip, {{"../escape.txt", Entry::File, "x"}}},
      {"dot-dot inside a name",
       "b.tar.gz",
       Format::TarGzip,
       {{"a", Entry::Folder}, {"a/../../escape.txt", Entry::File, "x"}}},
      {"absolute name", "c.tar.gz", Format::TarGzip, {{absolute, Entry::File, "x"}}},
      {"dot-dot name in a zip", "d.zip", Format::Zip, {{"../escape.txt", Entry::File, "x"}}},
      {"link out, then a file through it",
       "e.tar.gz",
       Format::TarGzip,
       {{"link", Entry::Symlink, {}, "../outside"}, {"link/evil.txt", Entry::File, "x"}}},
      {"absolute link, then a file through it",
       "f.tar.gz",
       Format::TarGzip,
       {{"link", Entry::Symlink, {}, outside}, {"link/evil.txt", Entry::File, "x"}}},
      {"link inside, then a file through it",
       "g.tar.gz",
       Format::TarGzip,
       {{"d", Entry::Folder}, {"l", Entry::Symlink, {}, "d"}, {"l/x.txt", Entry::File, "x"}}},
      {"link at the top of an archive leading out",
       "h.tar",
       Format::Tar,
       {{"Applications", Entry::Symlink, {}, "/"}}},
      {"link out in a zip", "i.zip", Format::Zip, {{"link", Entry::Symlink, {}, "../../.."}}},
      {"hard link out",
       "j.tar.gz",
       Format::TarGzip,
       {{"h", Entry::Hardlink, {}, "../outside/secret.txt"}}},
      {"hard link absolute",
       "k.tar.gz",
       Format::TarGzip,
       {{"h", Entry::Hardlink, {}, outside + QStringLiteral("/secret.txt")}}},
      {"hard link to a missing file",
       "l.tar",
       Format::Tar,
       {{"h", Entry::Hardlink, {}, "nothing"}}},
      {"device node",
       "m.tar.gz",
       Format::TarGzip,
       {{"ok.txt", Entry::File, "x"}, {"null", Entry::CharDevice}}},
      {"FIFO", "n.tar.bz2", Format::TarBzip2, {{"pipe", Entry::Fifo}}},
      {"set-uid program", "o.tar.gz", Format::TarGzip, {{"prog", Entry::File, "x", {}, 04755}}},
      {"zip bomb, tar.gz",
       "p.tar.gz",
       Format::TarGzip,
       {{"bomb", Entry::File, "z", {}, 0644, qint64(400) << 20}}},
      {"zip bomb, zip",
       "q.zip",
       Format::Zip,
       {{"bomb", Entry::File, "z", {}, 0644, qint64(400) << 20}}},
      {"no entries", "r.tar.gz", Format::TarGzip, {}},
      {"garbage tar.gz", "s.tar.gz", Format::TarGzip, {}, garbage, true},
      {"garbage image", "t.iso", Format::Iso, {}, garbage, true},
      {"UDIF image", "u.dmg", Format::Iso, {}, udif, true},
      {"empty download", "v.tar.gz", Format::TarGzip, {}, QByteArray(), true},
      {"empty image", "w.dmg", Format::Iso, {}, QByteArray(), true},
      {"control character in a name", "x.tar.gz", Format::TarGzip, {{"a\nb", Entry::File, "x"}}},
      // Links judged as the kernel follows them: ".." after a link climbs
      // from where the link leads.
      {"a link through a link that climbs",
       "la.tar.gz",
       Format::TarGzip,
       {{"a/b", Entry::Folder},
        {"a/b/up", Entry::Symlink, {}, ".."},
        {"esc", Entry::Symlink, {}, "a/b/up/../.."}}},
      {"the same in a zip",
       "lb.zip",
       Format::Zip,
       {{"a/b/", Entry::Folder},
        {"a/b/up", Entry::Symlink, {}, ".."},
        {"esc", Entry::Symlink, {}, "a/b/up/../.."}}},
      {"climbing 32 folders to the root",
       "lc.tar",
       Format::Tar,
       {{"a/b", Entry::Folder},
        {"a/b/up", Entry::Symlink, {}, ".."},
        {"root",
         Entry::Symlink,
         {},
         QStringLiteral("a/b/up/../").repeated(16) + QStringLiteral("../").repeated(32)}}},
      {"a name that was missing when the link came, a link later",
       "ld.tar.gz",
       Format::TarGzip,
       {{"x", Entry::Symlink, {}, "e/d/../.."},
        {"e", Entry::Folder},
        {"e/d", Entry::Symlink, {}, "."}}},
      {"a loop of links",
       "le.tar.gz",
       Format::TarGzip,
       {{"l1", Entry::Symlink, {}, "l2"}, {"l2", Entry::Symlink, {}, "l1"}}},
      {"a link, later a folder of its name",
       "lf.tar.gz",
       Format::TarGzip,
       {{"d", Entry::Folder}, {"l", Entry::Symlink, {}, "d"}, {"l", Entry::Folder}}},
      {"a hard link through a link",
       "lg.tar.gz",
       Format::TarGzip,
       {{"d/f", Entry::File, "x"},
        {"l", Entry::Symlink, {}, "d"},
        {"h", Entry::Hardlink, {}, "l/f"}}},
  };
  // A truncated archive of a real application.
  const QString payload = makePayload(work_ + QStringLiteral("/payload"));
  ASSERT_TRUE(bsdtarPack(work_ + QStringLiteral("/whole.tar.gz"), payload, {"Player"}));
  const QByteArray whole = testsupport::readFile(work_ + QStringLiteral("/whole.tar.gz"));
  cases.push_back(
      {"truncated tar.gz", "y.tar.gz", Format::TarGzip, {}, whole.left(whole.size() / 2), true});
  ASSERT_TRUE(makeIso(work_ + QStringLiteral("/whole.iso"), payload));
  const QByteArray wholeIso = testsupport::readFile(work_ + QStringLiteral("/whole.iso"));
  cases.push_back(
      {"truncated image", "z.iso", Format::Iso, {}, wholeIso.left(wholeIso.size() / 2), true});

  const std::string outsideBefore = tree(outside);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = downloads + QLatin1Char('/') + QString::fromLatin1(c.file);
    if (c.rawFile)
      ASSERT_TRUE(testsupport::writeFile(path, c.raw));
    else
      ASSERT_TRUE(writeArchive(path, c.format, c.entries));
    QElapsedTimer clock;
    clock.start();
    const Report r = unpack(path);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_FALSE(QFileInfo::exists(r.target)) << r.target.toStdString();
    EXPECT_EQ(stagingLeft(downloads), "");
    EXPECT_EQ(tree(outside), outsideBefore);
    EXPECT_FALSE(QFileInfo::exists(work_ + QStringLiteral("/escape.txt")));
    EXPECT_FALSE(QFileInfo::exists(absolute));
    // Only the downloads are left in their folder.
    QFile::remove(path);
    EXPECT_EQ(QDir(downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                        QDir::System),
              QStringList());
  }
}

TEST_F(ExtractTest, LinksThatStayInsideThroughOtherLinksAreKept) {
  const QString downloads = work_ + QStringLiteral("/downloads");
  const QString archive = downloads + QStringLiteral("/links.tar.gz");
  ASSERT_TRUE(writeArchive(archive, Format::TarGzip,
                           {{"Kit/Versions/A/libkit.so", Entry::File, "kit"},
                            {"Kit/Versions/Current", Entry::Symlink, {}, "A"},
                            {"Kit/libkit.so", Entry::Symlink, {}, "Versions/Current/libkit.so"},
                            {"a/b/data.txt", Entry::File, "data"},
                            {"a/b/up", Entry::Symlink, {}, ".."},
                            {"a/again", Entry::Symlink, {}, "b/up/b/data.txt"},
                            {"early", Entry::Symlink, {}, "later/x.txt"},
                            {"later/x.txt", Entry::File, "late"}}));
  const Report r = unpack(archive);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(testsupport::readFile(r.target + QStringLiteral("/Kit/libkit.so")), "kit");
  EXPECT_EQ(testsupport::readFile(r.target + QStringLiteral("/a/again")), "data");
  EXPECT_EQ(testsupport::readFile(r.target + QStringLiteral("/early")), "late");
  EXPECT_TRUE(QFileInfo(r.target + QStringLiteral("/a/b/up")).isSymLink());
  EXPECT_EQ(stagingLeft(downloads), "");
}

TEST_F(ExtractTest, ErrorsSayWhatIsWrong) {
  QByteArray udif(4096, 'u');
  udif.replace(udif.size() - 512, 4, "koly");
  ASSERT_TRUE(testsupport::writeFile(work_ + QStringLiteral("/apple.dmg"), udif));
  ASSERT_TRUE(testsupport::writeFile(work_ + QStringLiteral("/empty.zip"), QByteArray()));
  ASSERT_TRUE(writeArchive(work_ + QStringLiteral("/up.tar.gz"), Format::TarGzip,
                           {{"../x", Entry::File, "x"}}));
  const struct {
    const char* file;
    const char* says;
  } cases[] = {{"apple.dmg", "UDIF"}, {"empty.zip", "empty"}, {"up.tar.gz", "\"../x\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Report r = unpack(work_ + QLatin1Char('/') + QString::fromLatin1(c.file));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.says))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.file))) << r.error.toStdString();
  }
}

TEST_F(ExtractTest, BoundsOnSizeAndEntriesFailTheUnpack) {
  std::vector<Entry> many;
  for (int i = 0; i < 30; ++i) many.push_back({QStringLiteral("f%1").arg(i), Entry::File, "x"});
  ASSERT_TRUE(writeArchive(work_ + QStringLiteral("/many.tar.gz"), Format::TarGzip, many));
  ASSERT_TRUE(writeArchive(work_ + QStringLiteral("/big.tar"), Format::Tar,
                           {{"big", Entry::File, "b", {}, 0644, 2 << 20}}));
  const struct {
    const char* file;
    ArchiveUnpacker::Limits limits;
    bool ok;
  } cases[] = {{"many.tar.gz", {-1, 29}, false},
               {"many.tar.gz", {-1, 30}, true},
               {"big.tar", {1 << 20, -1}, false},
               {"big.tar", {4 << 20, -1}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.limits.maxBytes) + " " +
                 std::to_string(c.limits.maxEntries));
    ArchiveUnpacker::setLimitsForTesting(c.limits);
    const Report r = unpack(work_ + QLatin1Char('/') + QString::fromLatin1(c.file));
    EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
    EXPECT_EQ(QFileInfo::exists(r.target), c.ok);
    QDir(r.target).removeRecursively();
    EXPECT_EQ(stagingLeft(work_), "");
  }
}

TEST_F(ExtractTest, TheHelpersInfoPlistBoundsTheUnpack) {
  ASSERT_TRUE(
      writeArchive(work_ + QStringLiteral("/data.tar"), Format::Tar,
                   {{"a.bin", Entry::File, noise(6000)}, {"b.bin", Entry::File, noise(6000)}}));
  const struct {
    const char* name;
    QVariantMap info;
    bool ok;
  } cases[] = {{"no bound", {}, true},
               {"size bound", {{"Unpack Max Bytes", 10000}}, false},
               {"entry bound", {{"Unpack Max Entries", 1}}, false},
               {"bounds above", {{"Unpack Max Bytes", 20000}, {"Unpack Max Entries", 2}}, true}};
  testsupport::EnvGuard guard("RAZODEV_RESOURCES");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString resources =
        work_ + QStringLiteral("/bundle-%1/resources").arg(QString::fromLatin1(c.name));
    QVariantMap info{
        {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.zadovizo.helper_compact")}};
    for (auto it = c.info.begin(); it != c.info.end(); ++it) info.insert(it.key(), it.value());
    QDir().mkpath(resources);
    ASSERT_TRUE(platform::PropertyList::writeFile(resources + QStringLiteral("/Info.plist"), info,
                                                  platform::PropertyList::Format::Xml));
    ::setenv("RAZODEV_RESOURCES", QFile::encodeName(resources).constData(), 1);
    platform::Bundle::main().reload();
    const Report r = unpack(work_ + QStringLiteral("/data.tar"));
    EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
    QDir(r.target).removeRecursively();
    EXPECT_EQ(stagingLeft(work_), "");
  }
  ::unsetenv("RAZODEV_RESOURCES");
  platform::Bundle::main().reload();
}

TEST_F(ExtractTest, TwoUnpacksAtOnceStaySeparate) {
  std::vector<Entry> a, b;
  for (int i = 0; i < 200; ++i) {
    a.push_back({QStringLiteral("A/a%1.txt").arg(i), Entry::File, noise(4000)});
    b.push_back({QStringLiteral("B/b%1.txt").arg(i), Entry::File, noise(4000)});
  }
  ASSERT_TRUE(writeArchive(work_ + QStringLiteral("/first.tar.gz"), Format::TarGzip, a));
  ASSERT_TRUE(writeArchive(work_ + QStringLiteral("/second.zip"), Format::Zip, b));
  Report ra, rb;
  std::shared_ptr<ExtractBase> ea = makeExtract(work_ + QStringLiteral("/first.tar.gz"), &ra);
  std::shared_ptr<ExtractBase> eb = makeExtract(work_ + QStringLiteral("/second.zip"), &rb);
  ASSERT_TRUE(ea->extract());
  ASSERT_TRUE(eb->extract());
  ASSERT_TRUE(testsupport::waitFor([&] { return ra.calls && rb.calls; }, 120000));
  ASSERT_TRUE(ra.ok) << ra.error.toStdString();
  ASSERT_TRUE(rb.ok) << rb.error.toStdString();
  EXPECT_EQ(ra.target, work_ + QStringLiteral("/first.tar"));
  EXPECT_EQ(rb.target, work_ + QStringLiteral("/second"));
  EXPECT_EQ(QDir(ra.target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"A"});
  EXPECT_EQ(QDir(rb.target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"B"});
  EXPECT_EQ(QDir(ra.target + QStringLiteral("/A")).count() - 2, 200u);
  EXPECT_EQ(QDir(rb.target + QStringLiteral("/B")).count() - 2, 200u);
  EXPECT_EQ(testsupport::readFile(ra.target + QStringLiteral("/A/a7.txt")), a[7].data);
  EXPECT_EQ(testsupport::readFile(rb.target + QStringLiteral("/B/b7.txt")), b[7].data);
}

TEST_F(ExtractTest, ATargetInTheWayIsNeverReplacedAndTheUnpackGoesBesideIt) {
  // A folder left by an earlier run (or anything else) at the target stays as
  // it is, and the update still unpacks: into the first free name beside it.
  const QString payload = makePayload(work_ + QStringLiteral("/payload"));
  ASSERT_TRUE(bsdtarPack(work_ + QStringLiteral("/update.tar.gz"), payload, {"Player"}));
  testsupport::writeFile(work_ + QStringLiteral("/update.tar/mine.txt"), "the user's");
  testsupport::writeFile(work_ + QStringLiteral("/update.tar-2"), "a file in the way");
  const Report r = unpack(work_ + QStringLiteral("/update.tar.gz"));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.target, work_ + QStringLiteral("/update.tar-3"));
  EXPECT_TRUE(QFileInfo(r.target + QStringLiteral("/Player/resources/Info.plist")).isFile());
  EXPECT_EQ(QDir(work_ + QStringLiteral("/update.tar"))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"mine.txt"});
  EXPECT_EQ(testsupport::readFile(work_ + QStringLiteral("/update.tar/mine.txt")), "the user's");
  EXPECT_EQ(testsupport::readFile(work_ + QStringLiteral("/update.tar-2")), "a file in the way");
  EXPECT_EQ(stagingLeft(work_), "");
}

TEST_F(ExtractTest, StopEndsTheUnpackWithoutAResult) {
  std::vector<Entry> entries;
  for (int i = 0; i < 50; ++i) entries.push_back({QStringLiteral("f%1").arg(i), Entry::File, "x"});
  ASSERT_TRUE(writeArchive(work_ + QStringLiteral("/slow.tar.gz"), Format::TarGzip, entries));
  QSemaphore reached, goOn;
  ArchiveUnpacker::setEntryHookForTesting([&](const QString& name) {
    if (name == QLatin1String("f10")) {
      reached.release();
      goOn.acquire();
    }
  });
  Report r;
  {
    std::shared_ptr<ExtractBase> e = makeExtract(work_ + QStringLiteral("/slow.tar.gz"), &r);
    ASSERT_TRUE(e->extract());
    ASSERT_TRUE(reached.tryAcquire(1, 60000));
    EXPECT_NE(stagingLeft(work_), "");
    e->stop();
    goOn.release();
    ASSERT_TRUE(testsupport::waitFor([&] { return !e->isRunning(); }, 60000));
    EXPECT_FALSE(e->isExtractSucess());
  }
  ArchiveUnpacker::setEntryHookForTesting({});
  QCoreApplication::processEvents();
  EXPECT_EQ(r.calls, 0);
  EXPECT_EQ(stagingLeft(work_), "");
  EXPECT_FALSE(QFileInfo::exists(work_ + QStringLiteral("/slow.tar")));
}

TEST_F(ExtractTest, DroppedBeforeItsResultLeavesNothing) {
  ASSERT_TRUE(writeArchive(work_ + QStringLiteral("/quick.tar.gz"), Format::TarGzip,
                           {{"App/x.txt", Entry::File, "x"}}));
  Report r;
  {
    std::shared_ptr<ExtractBase> e = makeExtract(work_ + QStringLiteral("/quick.tar.gz"), &r);
    ASSERT_TRUE(e->extract());
    // The folder is whole; its result waits on the event loop, which does not run.
    QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(work_ + QStringLiteral("/quick.tar")) && !deadline.hasExpired())
      QThread::msleep(5);
    ASSERT_TRUE(QFileInfo::exists(work_ + QStringLiteral("/quick.tar")));
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(r.calls, 0);
  EXPECT_FALSE(QFileInfo::exists(work_ + QStringLiteral("/quick.tar")));
  EXPECT_EQ(stagingLeft(work_), "");
}

TEST_F(ExtractTest, UnknownExtensionsAreNotUnpacked) {
  for (const char* name : {"update", "update.rar", "update.7z", "update.tar.xz"}) {
    SCOPED_TRACE(name);
    const QString path = work_ + QLatin1Char('/') + QString::fromLatin1(name);
    testsupport::writeFile(path, "data");
    Report r;
    std::shared_ptr<ExtractBase> e = makeExtract(path, &r);
    EXPECT_FALSE(e->extract());
    QCoreApplication::processEvents();
    EXPECT_EQ(r.calls, 0);
  }
  EXPECT_EQ(stagingLeft(work_), "");
}

TEST_F(ExtractTest, LeftoverStagingFoldersGoAndNothingElse) {
  const QString folder = work_ + QStringLiteral("/downloads");
  const QString ours =
      folder + QLatin1Char('/') + ArchiveUnpacker::stagingPrefix() + QStringLiteral("Ab12Cd");
  testsupport::writeFile(ours + QStringLiteral("/App/resources/Info.plist"), "half");
  QFile::setPermissions(ours + QStringLiteral("/App"),
                        QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  ::symlink(QFile::encodeName(work_ + QStringLiteral("/keep")).constData(),
            QFile::encodeName(ours + QStringLiteral("/out")).constData());
  testsupport::writeFile(work_ + QStringLiteral("/keep/file.txt"), "kept");
  const QStringList kept{QStringLiteral("user-folder"), QStringLiteral("update.tar"),
                         QStringLiteral("x.zivezoz-staging-abcdef"),
                         ArchiveUnpacker::stagingPrefix() + QStringLiteral("longer-name")};
  for (const QString& name : kept)
    testsupport::writeFile(folder + QLatin1Char('/') + name + "/f", "f");
  testsupport::writeFile(folder + QStringLiteral("/update.tar.gz"), "download");

  EXPECT_EQ(ArchiveUnpacker::removeLeftoverStaging(folder), 1);
  EXPECT_FALSE(QFileInfo::exists(ours));
  for (const QString& name : kept)
    EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + name + "/f"));
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/update.tar.gz")));
  EXPECT_EQ(testsupport::readFile(work_ + QStringLiteral("/keep/file.txt")), "kept");
}

TEST(StringsFileTest, MergesIntoAnExistingFileInUtf16) {
  QTemporaryDir dir(testsupport::homeDir() + QStringLiteral("/strings-XXXXXX"));
  const QString file = dir.path() + QStringLiteral("/InfoPlist.strings");
  testsupport::writeFile(
      file, QByteArray("/* start page */\n\"JumpAfterInstallURL\" = \"http://a/?m=i\";\n"
                       "\"CFBundleName\" = \"Caf\xc3\xa9 \\\"Player\\\"\";\n"));
  ASSERT_TRUE(OVHPStrings::saveFile(
      {{QStringLiteral("JumpAfterInstallURL"), QStringLiteral("http://a/?m=si")},
       {QStringLiteral("New"), QStringLiteral("line\nbreak")}},
      file));
  const QByteArray bytes = testsupport::readFile(file);
  ASSERT_GE(bytes.size(), 2);
  EXPECT_TRUE(bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"));
  const std::optional<QVariantMap> read = OVHPStrings::readFile(file);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read,
            (QVariantMap{{QStringLiteral("JumpAfterInstallURL"), QStringLiteral("http://a/?m=si")},
                         {QStringLiteral("CFBundleName"), QStringLiteral("Caf\u00e9 \"Player\"")},
                         {QStringLiteral("New"), QStringLiteral("line\nbreak")}}));
  // Nothing to merge: nothing written; no path: no success.
  EXPECT_TRUE(OVHPStrings::saveFile({}, dir.path() + QStringLiteral("/none.strings")));
  EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/none.strings")));
  EXPECT_FALSE(OVHPStrings::saveFile({{QStringLiteral("a"), QStringLiteral("b")}}, QString()));
}

}  // namespace
