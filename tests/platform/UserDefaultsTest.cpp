#include "Bundle.h"
#include "FileReplacementCounter.h"
#include "Paths.h"
#include "PropertyList.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "DateTimeZones.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

using platform::PropertyList;
using platform::UserDefaults;

namespace {

QString prefsFile() {
  return platform::Paths::preferences() + "/" + platform::Bundle::main().bundleIdentifier() + ".plist";
}

void removeFiles() {
  QDir dir(platform::Paths::preferences());
  const QString name = QFileInfo(prefsFile()).fileName();
  for (const QString& f : dir.entryList({name, name + ".corrupt*"}, QDir::Files)) QFile::remove(dir.filePath(f));
}

QVariantMap fileContent() {
  return PropertyList::readFile(prefsFile()).value_or(QVariant()).toMap();
}

// Spins (without an event loop) until pred() holds or timeoutMs passes.
template <typename Pred>
bool spinUntil(Pred pred, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > timeoutMs) return pred();
    QThread::msleep(1);
  }
  return true;
}

class UserDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserDefaults::resetStandardUserDefaults();
    removeFiles();
  }
  void TearDown() override {
    UserDefaults::resetStandardUserDefaults();
    removeFiles();
  }
};

}  // namespace

TEST_F(UserDefaultsTest, RegisteredValuesAreNeverWritten) {
  UserDefaults& d = UserDefaults::standard();
  EXPECT_EQ(d.filePath(), platform::Paths::preferences() + "/com.zadovizo.razodev.plist");
  d.registerDefaults({{"GeneralCheckForUpdata", 3}, {"ShowLoadDVDPreferencesWindow", true}, {"Absent", QVariant()}});
  EXPECT_EQ(d.integerForKey("GeneralCheckForUpdata"), 3);
  EXPECT_TRUE(d.boolForKey("ShowLoadDVDPreferencesWindow"));
  EXPECT_FALSE(d.objectForKey("Absent").isValid());
  EXPECT_FALSE(d.hasPersistentValue("GeneralCheckForUpdata"));
  EXPECT_TRUE(d.synchronize());
  EXPECT_FALSE(QFile::exists(prefsFile()));  // nothing stored, nothing written

  d.setInteger(2, "GeneralCheckForUpdata");
  d.setString("Always", "AppleShowScrollBars");
  ASSERT_TRUE(d.synchronize());
  EXPECT_EQ(fileContent(), (QVariantMap{{"GeneralCheckForUpdata", qint64(2)}, {"AppleShowScrollBars", "Always"}}));
  d.removeObjectForKey("GeneralCheckForUpdata");
  EXPECT_EQ(d.integerForKey("GeneralCheckForUpdata"), 3);  // the registered value shows again
  ASSERT_TRUE(d.synchronize());
  EXPECT_EQ(fileContent(), (QVariantMap{{"AppleShowScrollBars", "Always"}}));
  EXPECT_EQ(d.registeredDefaults().value("GeneralCheckForUpdata"), QVariant(qint64(3)));
}

TEST_F(UserDefaultsTest, ChangesPersistForAFreshInstance) {
  const QDateTime when(QDate(2026, 12, 10), QTime(12, 0), kUtcZone);
  {
    UserDefaults& d = UserDefaults::standard();
    d.setInteger(-7, "int");
    d.setBool(true, "bool");
    d.setDouble(0.25, "double");
    d.setString(QString::fromUtf8("~/Vidéos/Zadovizo Razodev/Converted"), "convertedPath");
    d.setObject(QStringList{"a", "b"}, "list");
    d.setObject(QVariantMap{{"k", QVariantList{1, "x"}}}, "dict");
    d.setObject(QByteArray("\x00\x01", 2), "data");
    d.setObject(when, "date");
    d.setString("tab\tbell\x07", "control");  // XML cannot hold \x07; the value is kept anyway
    d.setInteger(1, "gone");
    d.setObject(QVariant(), "gone");
  }
  UserDefaults::resetStandardUserDefaults();
  UserDefaults& d = UserDefaults::standard();
  EXPECT_EQ(d.integerForKey("int"), -7);
  EXPECT_TRUE(d.boolForKey("bool"));
  EXPECT_EQ(d.doubleForKey("double"), 0.25);
  EXPECT_EQ(d.stringForKey("convertedPath"), QString::fromUtf8("~/Vidéos/Zadovizo Razodev/Converted"));
  EXPECT_EQ(d.arrayForKey("list"), (QVariantList{"a", "b"}));
  EXPECT_EQ(d.dictionaryForKey("dict"), (QVariantMap{{"k", QVariantList{qint64(1), "x"}}}));
  EXPECT_EQ(d.dataForKey("data"), QByteArray("\x00\x01", 2));
  EXPECT_EQ(d.objectForKey("date").toDateTime(), when);
  EXPECT_EQ(d.stringForKey("control"), "tab\tbell\x07");
  EXPECT_FALSE(d.hasPersistentValue("gone"));
  EXPECT_EQ(d.persistentDomain().size(), 9);
  // Unstorable values are refused and leave the old value.
  d.setObject(QPoint(1, 2), "int");
  EXPECT_EQ(d.integerForKey("int"), -7);
}

TEST_F(UserDefaultsTest, TheFileIsXmlThatOtherToolsRead) {
  UserDefaults::standard().setString("Always", "AppleShowScrollBars");
  UserDefaults::standard().setInteger(4, "MaximumDownloadingTaskCount");
  ASSERT_TRUE(UserDefaults::standard().synchronize());
  EXPECT_TRUE(testsupport::readFile(prefsFile()).startsWith("<?xml"));
  QByteArray out, err;
  ASSERT_EQ(testsupport::runProgram("python3",
                                    {"-c", "import plistlib,sys,json; print(json.dumps(plistlib.load(open(sys.argv[1],'rb')), sort_keys=True))",
                                     prefsFile()},
                                    &out, &err),
            0)
      << err.constData();
  EXPECT_EQ(out.trimmed(), R"({"AppleShowScrollBars": "Always", "MaximumDownloadingTaskCount": 4})");
}

TEST_F(UserDefaultsTest, ADroppedInstanceNoLongerWritesTheFile) {
  // The one-time preference reset: drop the shared object, delete the file,
  // store the marker. A stale reference must not bring the old file back.
  UserDefaults& old = UserDefaults::standard();
  old.setInteger(1, "before");
  UserDefaults::resetStandardUserDefaults();
  ASSERT_EQ(fileContent().value("before"), QVariant(qint64(1)));  // written out on reset
  QFile::remove(prefsFile());
  old.setInteger(2, "late");
  EXPECT_FALSE(QFile::exists(prefsFile()));
  UserDefaults& fresh = UserDefaults::standard();
  EXPECT_NE(&fresh, &old);
  EXPECT_FALSE(fresh.objectForKey("before").isValid());
  fresh.setBool(true, "ReplaceOldPreferenceWithUpdateKeyFor3X");
  ASSERT_TRUE(fresh.synchronize());
  EXPECT_EQ(fileContent(), (QVariantMap{{"ReplaceOldPreferenceWithUpdateKeyFor3X", true}}));
}

TEST_F(UserDefaultsTest, ObserversSeeTheInitialValueAndEachChange) {
  UserDefaults& d = UserDefaults::standard();
  d.registerDefaults({{"ConvertTaskNumber", 4}});
  QVariantList seen;
  const quint64 token = d.addObserver(
      "ConvertTaskNumber",
      [&](const QString& key, const QVariant& value) {
        EXPECT_EQ(key, "ConvertTaskNumber");
        EXPECT_EQ(UserDefaults::standard().objectForKey(key), value);  // no lock is held here
        seen << value;
      },
      true);
  int quietCalls = 0;
  const quint64 quiet = d.addObserver("ConvertTaskNumber", [&](const QString&, const QVariant&) { ++quietCalls; });
  EXPECT_EQ(seen, (QVariantList{qint64(4)}));
  EXPECT_EQ(quietCalls, 0);  // no initial call unless asked

  d.setInteger(6, "ConvertTaskNumber");
  d.setInteger(6, "ConvertTaskNumber");              // same value: no call
  d.setInteger(1, "SpeedUpConvert");                  // other key: no call
  d.registerDefaults({{"ConvertTaskNumber", 2}});     // hidden by the stored value: no call
  d.removeObjectForKey("ConvertTaskNumber");          // back to the registered 2
  d.registerDefaults({{"ConvertTaskNumber", 3}});     // now visible
  EXPECT_EQ(seen, (QVariantList{qint64(4), qint64(6), qint64(2), qint64(3)}));
  EXPECT_EQ(quietCalls, 3);

  d.removeObserver(token);
  d.setInteger(8, "ConvertTaskNumber");
  EXPECT_EQ(seen.size(), 4);
  EXPECT_EQ(quietCalls, 4);
  d.removeObserver(quiet);
  UserDefaults::resetStandardUserDefaults();  // observers go with the old object
  UserDefaults::standard().setInteger(9, "ConvertTaskNumber");
  EXPECT_EQ(quietCalls, 4);
}

TEST_F(UserDefaultsTest, ADamagedFileIsMovedAsideNotOverwritten) {
  const QByteArray valid = PropertyList::toData(QVariantMap{{"x", 1}}, PropertyList::Format::Binary);
  const QByteArray cases[] = {
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>x</key>",
      valid.left(valid.size() - 5),
      PropertyList::toData(QVariantList{1, 2}, PropertyList::Format::Xml),  // not a dictionary
      "this is { not a property list",
  };
  for (const QByteArray& damaged : cases) {
    UserDefaults::resetStandardUserDefaults();  // (writes out the previous round's object)
    removeFiles();
    ASSERT_TRUE(testsupport::writeFile(prefsFile(), damaged));
    ASSERT_TRUE(testsupport::writeFile(prefsFile() + ".corrupt", "an older damaged copy"));
    UserDefaults& d = UserDefaults::standard();
    EXPECT_FALSE(d.objectForKey("x").isValid());
    EXPECT_TRUE(d.persistentDomain().isEmpty());
    EXPECT_FALSE(QFile::exists(prefsFile()));
    EXPECT_EQ(testsupport::readFile(prefsFile() + ".corrupt.1"), damaged);
    EXPECT_EQ(testsupport::readFile(prefsFile() + ".corrupt"), "an older damaged copy");
    d.setInteger(2, "y");
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(fileContent(), (QVariantMap{{"y", qint64(2)}}));
    EXPECT_EQ(testsupport::readFile(prefsFile() + ".corrupt.1"), damaged);
  }
  // An empty file holds nothing to lose: it is simply replaced.
  UserDefaults::resetStandardUserDefaults();
  removeFiles();
  ASSERT_TRUE(testsupport::writeFile(prefsFile(), ""));
  UserDefaults::standard().setInteger(3, "z");
  ASSERT_TRUE(UserDefaults::standard().synchronize());
  EXPECT_EQ(fileContent(), (QVariantMap{{"z", qint64(3)}}));
  EXPECT_FALSE(QFile::exists(prefsFile() + ".corrupt"));
}

TEST_F(UserDefaultsTest, AFileOfSharedObjectsThatExpandsBeyondReasonIsDamaged) {
  // { "k": a } where a holds b twice, b holds c twice, ... down to a string:
  // a few bytes per level, 2^levels strings when written out again.
  auto sharedChain = [](int levels) {
    QList<QByteArray> objects{QByteArray("\xD1\x01\x02", 3), QByteArray("\x51k", 2)};
    for (int i = 0; i < levels; ++i) objects << QByteArray("\xA2") + char(i + 3) + char(i + 3);
    objects << QByteArray("\x51z", 2);
    QByteArray out("bplist00");
    QByteArray table;
    for (const QByteArray& o : objects) {
      table += char(out.size());
      out += o;
    }
    const int tableOffset = int(out.size());
    out += table + QByteArray(6, '\0') + char(1) + char(1) + QByteArray(7, '\0') + char(objects.size()) +
           QByteArray(16, '\0');
    out[out.size() - 1] = char(tableOffset);
    return out;
  };
  for (const int levels : {20, 30}) {
    UserDefaults::resetStandardUserDefaults();
    removeFiles();
    const QByteArray damaged = sharedChain(levels);
    ASSERT_TRUE(testsupport::writeFile(prefsFile(), damaged));
    QElapsedTimer timer;
    timer.start();
    UserDefaults& d = UserDefaults::standard();
    // Kept aside like any damaged file; the setting change below would
    // otherwise write 2^levels strings.
    ASSERT_FALSE(QFile::exists(prefsFile())) << levels << " levels";
    EXPECT_EQ(testsupport::readFile(prefsFile() + ".corrupt"), damaged);
    EXPECT_TRUE(d.persistentDomain().isEmpty());
    d.setInteger(2, "y");
    EXPECT_TRUE(d.synchronize());
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(fileContent(), (QVariantMap{{"y", qint64(2)}}));
  }
}

TEST_F(UserDefaultsTest, TypedGettersConvert) {
  struct Case {
    QVariant stored;
    QString asString;
    qint64 asInteger;
    bool asBool;
    double asDouble;
  };
  const qint64 max = std::numeric_limits<qint64>::max();
  const Case cases[] = {
      {qint64(42), "42", 42, true, 42.0},
      {2.9, "2.9", 2, true, 2.9},
      {-2.9, "-2.9", -2, true, -2.9},
      {1e30, "1e+30", max, true, 1e30},
      {true, "1", 1, true, 1.0},
      {false, "0", 0, false, 0.0},
      {qint64(0), "0", 0, false, 0.0},
      {"42", "42", 42, true, 42.0},
      {" 17 apples", " 17 apples", 17, true, 17.0},
      {"3.7", "3.7", 3, true, 3.7},
      {"-1e2x", "-1e2x", -100, true, -100.0},
      {"YES", "YES", 0, true, 0.0},
      {"true", "true", 0, true, 0.0},
      {"no", "no", 0, false, 0.0},
      {"", "", 0, false, 0.0},
      {QVariantList{1}, "", 0, false, 0.0},
      {QByteArray("5"), "", 0, false, 0.0},
      {QVariant(), "", 0, false, 0.0},
  };
  UserDefaults& d = UserDefaults::standard();
  for (const Case& c : cases) {
    d.setObject(c.stored, "k");
    SCOPED_TRACE(c.stored.toString().toStdString() + " / " +
                 (c.stored.isValid() ? c.stored.metaType().name() : "invalid"));
    EXPECT_EQ(d.stringForKey("k"), c.asString);
    EXPECT_EQ(d.integerForKey("k"), c.asInteger);
    EXPECT_EQ(d.boolForKey("k"), c.asBool);
    EXPECT_DOUBLE_EQ(d.doubleForKey("k"), c.asDouble);
  }
  d.setObject(QVariantList{"a"}, "k");
  EXPECT_EQ(d.arrayForKey("k"), QVariantList{"a"});
  EXPECT_TRUE(d.dictionaryForKey("k").isEmpty());
  EXPECT_TRUE(d.dataForKey("k").isEmpty());
  d.setObject(QVariantMap{{"a", 1}}, "k");
  EXPECT_EQ(d.dictionaryForKey("k").value("a"), QVariant(qint64(1)));
  EXPECT_TRUE(d.arrayForKey("k").isEmpty());
  d.setString("text", "k");
  EXPECT_TRUE(d.dataForKey("k").isEmpty());
  EXPECT_TRUE(d.arrayForKey("k").isEmpty());
}

TEST_F(UserDefaultsTest, AppleLanguagesComeFromTheLocale) {
  const QByteArray saved = qgetenv("LANGUAGE");
  qputenv("LANGUAGE", "fr:de");
  UserDefaults::resetStandardUserDefaults();
  UserDefaults& d = UserDefaults::standard();
  const QVariantList langs = d.arrayForKey("AppleLanguages");
  ASSERT_FALSE(langs.isEmpty());
  EXPECT_EQ(langs.first(), QVariant("fr"));
  EXPECT_TRUE(langs.contains("de")) << QVariant(langs).toStringList().join(',').toStdString();
  EXPECT_FALSE(d.hasPersistentValue("AppleLanguages"));
  d.setObject(QStringList{"ja"}, "AppleLanguages");  // the user's own value wins
  EXPECT_EQ(d.arrayForKey("AppleLanguages"), QVariantList{"ja"});
  if (saved.isNull()) qunsetenv("LANGUAGE");
  else qputenv("LANGUAGE", saved);
}

TEST_F(UserDefaultsTest, ConcurrentChangesEndConsistent) {
  constexpr int kThreads = 6;
  constexpr int kEach = 20;
  UserDefaults& d = UserDefaults::standard();
  std::atomic<int> calls{0};
  d.addObserver("shared", [&](const QString&, const QVariant&) { ++calls; });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&d, t] {
      for (int j = 0; j < kEach; ++j) {
        d.setInteger(j, QStringLiteral("t%1-%2").arg(t).arg(j));
        d.setInteger(t * 1000 + j + 1, "shared");
        (void)d.integerForKey("shared");
      }
    });
  }
  for (auto& th : threads) th.join();
  const QVariantMap domain = d.persistentDomain();
  EXPECT_EQ(domain.size(), kThreads * kEach + 1);
  // Every value stored under "shared" differs from all others, so each store
  // changed it and was due one call.
  EXPECT_EQ(calls.load(), kThreads * kEach);
  ASSERT_TRUE(d.synchronize());
  EXPECT_EQ(fileContent(), domain);
  UserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(UserDefaults::standard().persistentDomain(), domain);
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(UserDefaults::standard().integerForKey(QStringLiteral("t%1-%2").arg(t).arg(kEach - 1)), kEach - 1);
}

TEST_F(UserDefaultsTest, ABurstOfChangesIsWrittenOnceAndReadAtOnce) {
  UserDefaults& d = UserDefaults::standard();
  ASSERT_TRUE(QDir().mkpath(platform::Paths::preferences()));
  testsupport::FileReplacementCounter writes(prefsFile());
  ASSERT_TRUE(writes.isValid());

  // One pick in the format list stores some seventeen keys at once.
  for (int i = 0; i < 40; ++i) {
    d.setInteger(i, QStringLiteral("burst/%1").arg(i % 17));
    EXPECT_EQ(d.integerForKey(QStringLiteral("burst/%1").arg(i % 17)), i);  // memory is the truth
  }
  d.removeObjectForKey("burst/0");
  EXPECT_FALSE(d.objectForKey("burst/0").isValid());
  EXPECT_EQ(writes.count(), 0);

  // About a second later the file follows, in one write.
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(spinUntil([&] { return writes.count() > 0; }));
  EXPECT_GE(timer.elapsed(), 500);
  EXPECT_EQ(writes.count(), 1);
  EXPECT_EQ(fileContent(), d.persistentDomain());
  EXPECT_EQ(fileContent().size(), 16);

  // synchronize() writes at once and takes the place of the pending write.
  d.setInteger(99, "burst/1");
  ASSERT_TRUE(d.synchronize());
  EXPECT_EQ(writes.count(), 2);
  EXPECT_EQ(fileContent().value("burst/1"), QVariant(qint64(99)));
  QThread::msleep(1500);
  EXPECT_EQ(writes.count(), 2) << "nothing changed since the last write";
}

TEST_F(UserDefaultsTest, QuittingAndEndingWriteWhatIsPending) {
  // The tool stores a value and then either quits its event loop and ends
  // at once (only the quit can have written it) or returns from main without
  // an event loop (only the destructor can have written it), both well
  // within the second after which the file is written anyway.
  for (const QString& how : {QStringLiteral("quit"), QStringLiteral("return")}) {
    removeFiles();
    QByteArray out, err;
    const QString key = QStringLiteral("SavedOn-") + how;
    EXPECT_EQ(testsupport::runProgram(testsupport::binDir() + "/platform-testtool",
                                      {"defaults", how, key, "yes"}, &out, &err),
              0)
        << err.toStdString();
    EXPECT_EQ(out.trimmed(), QByteArray("stored"));
    EXPECT_EQ(fileContent(), (QVariantMap{{key, "yes"}})) << how.toStdString();
  }
}

TEST_F(UserDefaultsTest, ObserversSeeValuesInTheOrderTheyWereStored) {
  UserDefaults& d = UserDefaults::standard();

  // A handler that changes the value it observes: every observer sees the
  // value it was told first and the corrected one after it.
  d.addObserver("Volume", [&d](const QString&, const QVariant& v) {
    if (v.toLongLong() > 10) d.setInteger(10, "Volume");
  });
  QList<qint64> seen;
  d.addObserver("Volume", [&](const QString&, const QVariant& v) { seen << v.toLongLong(); });
  d.setInteger(50, "Volume");
  EXPECT_EQ(seen, (QList<qint64>{50, 10}));
  EXPECT_EQ(d.integerForKey("Volume"), 10);

  // Two threads: the call for the first value is still under way when the
  // second value is stored; the second is delivered after it.
  std::mutex m;
  QList<qint64> order;
  std::atomic<bool> firstEntered{false};
  d.addObserver("Speed", [&](const QString&, const QVariant& v) {
    if (v.toLongLong() == 1) {
      firstEntered = true;
      spinUntil([&] { return d.integerForKey("Speed") == 2; }, 2000);
    }
    std::lock_guard lock(m);
    order << v.toLongLong();
  });
  std::thread first([&] { d.setInteger(1, "Speed"); });
  ASSERT_TRUE(spinUntil([&] { return firstEntered.load(); }));
  d.setInteger(2, "Speed");
  first.join();
  EXPECT_EQ(order, (QList<qint64>{1, 2}));

  // Many threads: each thread's values arrive in its order, every store is
  // seen once, and the last value seen is the stored one.
  constexpr int kThreads = 4;
  constexpr int kEach = 150;
  QList<qint64> all;
  d.addObserver("Many", [&](const QString&, const QVariant& v) {
    std::lock_guard lock(m);
    all << v.toLongLong();
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&d, t] {
      for (int j = 1; j <= kEach; ++j) d.setInteger(t * 100000 + j, "Many");
    });
  for (auto& th : threads) th.join();
  ASSERT_EQ(all.size(), kThreads * kEach);
  EXPECT_EQ(all.back(), d.integerForKey("Many"));
  std::vector<qint64> last(kThreads, 0);
  for (qint64 v : all) {
    const int t = int(v / 100000);
    EXPECT_GT(v, last[size_t(t)]) << "thread " << t;
    last[size_t(t)] = v;
  }
}

TEST_F(UserDefaultsTest, NoCallAfterRemoveObserverReturned) {
  UserDefaults& d = UserDefaults::standard();
  std::atomic<int> calls{0};
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
  const quint64 token = d.addObserver("k", [&](const QString&, const QVariant&) {
    ++calls;
    entered = true;
    QThread::msleep(300);
    finished = true;
  });
  std::thread other([&] { d.setInteger(1, "k"); });
  ASSERT_TRUE(spinUntil([&] { return entered.load(); }));
  d.removeObserver(token);  // the call on the other thread is under way
  EXPECT_TRUE(finished.load()) << "removeObserver returned while its handler was still running";
  other.join();
  d.setInteger(2, "k");
  std::thread([&] { d.setInteger(3, "k"); }).join();
  EXPECT_EQ(calls.load(), 1);

  // A handler may remove itself (no wait for its own call) and is not called again.
  int selfCalls = 0;
  quint64 self = 0;
  self = d.addObserver("j", [&](const QString&, const QVariant&) {
    ++selfCalls;
    d.removeObserver(self);
  });
  d.setInteger(1, "j");
  d.setInteger(2, "j");
  EXPECT_EQ(selfCalls, 1);
}
