/*
 * Gives each test a fixture that writes its own Info.plist into a temporary folder, names that
 * folder in RAZODEV_RESOURCES and has the main bundle read it again. Set-up then clears the stored
 * defaults and collected data, so tests that share one process do not see each other's rooms. A
 * test may call setInfo again for other settings, then fill a product folder and look at what is
 * left of it or at the archive made. The environment variable, bundle and defaults are
 * process-wide, so tests using this fixture cannot run in parallel threads.
 */
#pragma once
// Surroundings of the usage-data upload tests: the helper's information list
// of the test's own (pointing at a loopback platform service), fresh data
// rooms, and small file helpers.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QVariantMap>

#include "Bundle.h"
#include "FakePlatformService.h"
#include "OVHPConfig.h"
#include "OVHPURLBuilder.h"
#include "PropertyList.h"
#include "TestSupport.h"
#include "UserDefaults.h"

namespace collecttest {

class CollectTestEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources_.isValid());
    setInfo({});
    auto& d = platform::UserDefaults::standard();
    for (const char* key :
         {"CurrentDataRoom", "DataLastRoom", "RoomLanuch", "DataCollectTimeRecord",
          "ServerAutoSetProductCollect", "OVHPParticipatePlan"})
      d.removeObjectForKey(QString::fromLatin1(key));
    // Old rooms and defaults go before the two calls below, so these start from an empty state.
    QDir(OVHPConfig::dataCollectPath()).removeRecursively();
    OVHPConfig::setDataCollectPath();
    OVHPConfig::initDataCollectDefaults();
  }
  // Runs while resources_ still exists; the reload after unsetting the variable keeps the bundle
  // from staying on a folder about to be deleted.
  void TearDown() override {
    ::unsetenv("RAZODEV_RESOURCES");
    platform::Bundle::main().reload();
  }
  // Writes the whole list anew, so entries from an earlier call do not linger. On equal keys the
  // service's entries replace the basic ones, and extra replaces both.
  void setInfo(const QVariantMap& extra) {
    QVariantMap info{
        {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.zadovizo.helper_compact")},
        {QStringLiteral("CFBundleVersion"), QStringLiteral("1.0.0.1")},
        {QStringLiteral("client ID"), QStringLiteral("{C0LL-ECT0}")}};
    const QVariantMap service = service_.infoPlistEntries();
    for (auto it = service.cbegin(); it != service.cend(); ++it) info.insert(it.key(), it.value());
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) info.insert(it.key(), it.value());
    ASSERT_TRUE(platform::PropertyList::writeFile(resources_.filePath(QStringLiteral("Info.plist")),
                                                  info, platform::PropertyList::Format::Xml));
    ::setenv("RAZODEV_RESOURCES", QFile::encodeName(resources_.path()).constData(), 1);
    platform::Bundle::main().reload();
    OVHPURLBuilder::Instance().reloadClientIDForTesting();
  }

  // The same seed gives the same bytes. Sizes are multiples of 4, as whole 32-bit words are
  // filled: 3000 bytes take 750.
  static QByteArray randomBytes(int size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
  }
  // A product folder of "head.xml", day files under "data" (names
  // "yy.MM.dd.xml", oldest first) and, when asked, a custom target file.
  static void makeProduct(const QString& folder, const QStringList& days, int daySize,
                          int customSize = 0) {
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/head.xml"), "<HeadInfo/>"));
    // Raised before each use, so ten days get seeds 8 to 17 and no two files match.
    quint32 seed = 7;
    for (const QString& day : days)
      ASSERT_TRUE(
          testsupport::writeFile(folder + QStringLiteral("/data/") + day + QStringLiteral(".xml"),
                                 randomBytes(daySize, ++seed)));
    if (customSize > 0) {
      ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/custom/t1/17.03.08.txt"),
                                         randomBytes(customSize, 99)));
    }
  }
  // Two-digit fields make name order date order within a century: 17.01.09 comes before 17.01.10.
  static QStringList dayFiles(const QString& folder) {
    QStringList names = QDir(folder + QStringLiteral("/data")).entryList(QDir::Files, QDir::Name);
    return names;
  }

  // The entries of a zip file as python's zipfile reads them, one line each:
  // "name|Y-M-D h:m:s|compress type|crc ok"; empty when it cannot be read.
  static QStringList zipListing(const QString& zipPath) {
    // testzip covers the whole archive, so one damaged entry turns the last field of every line to
    // False.
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "bad = z.testzip()\n"
        "for i in z.infolist():\n"
        "  d = i.date_time\n"
        "  print('%s|%04d-%02d-%02d %02d:%02d:%02d|%d|%s' % ((i.filename,) + tuple(d) + "
        "(i.compress_type, bad is None)))\n");
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, zipPath});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  }

  testsupport::FakePlatformService service_;
  QTemporaryDir resources_;
};

}  // namespace collecttest
