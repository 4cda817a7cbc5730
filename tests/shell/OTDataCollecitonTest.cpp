/*
 * Checks which usage counts OTDataColleciton hands to OVHPHelper, and the identifier, language,
 * browser and first-run answers it gives. Most counting tests go through countedBy, which points
 * the helper at an empty store, runs a call, waits for the work to drain and returns the counts
 * for comparison with an expected list. The singletons, user defaults, environment variables and
 * preference files are shared by the whole process, so tests put the state they depend on in place
 * first. The last test lets a child process exit with a report still queued and reads the file it
 * leaves behind.
 */
#include "OTDataColleciton.h"

#include "OVHPHelper.h"
#include "OVHPUsageStore.h"
#include "Paths.h"
#include "SystemInfo.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QUuid>

#include <ctime>
#include <functional>

using Kind = OVHPUsageCount::Kind;

namespace {

// Gives failure messages a compact form, kind:target/key=amount, with entries separated by spaces;
// two finished recordings end in "Record_Complete/Yes=2".
std::string describe(const QList<OVHPUsageCount>& counts) {
  QStringList out;
  for (const OVHPUsageCount& c : counts)
    out << QStringLiteral("%1:%2/%3=%4").arg(OVHPUsageCount::kindName(c.kind), c.target, c.key).arg(c.amount);
  return out.join(' ').toStdString();
}

// Every case counts into an empty store of its own.
QList<OVHPUsageCount> countedBy(const std::function<void()>& call) {
  OVHPHelper& helper = OVHPHelper::share();
  // The random directory name means no earlier file can be loaded, so counts from a previous call
  // cannot leak into this one.
  helper.setUsageStorePath(testsupport::homeDir() + "/usage-" +
                           QUuid::createUuid().toString(QUuid::WithoutBraces) + "/UsageCounters.plist");
  // Lets the helper finish switching stores before anything is counted.
  helper.waitForUsageCounts();
  call();
  // The order of the two waits matters: work on the collect queue is what feeds the helper, so
  // waiting for the helper first could return before the last counts have been handed over.
  OTDataColleciton::share().waitForCollectQueue();
  helper.waitForUsageCounts();
  return helper.usageCounts();
}

// Shorthand for an expected entry with an amount of 1, which is what a single call in a fresh
// store produces.
OVHPUsageCount common(const QString& g, const QString& k) { return {Kind::Common, g, k, 1}; }
OVHPUsageCount autoc(const QString& g, const QString& k) { return {Kind::AutoCreated, g, k, 1}; }

// One row of the table below. The expected list is compared as a whole, so an empty list states
// that the call must count nothing at all.
struct Case {
  const char* name;
  std::function<void(OTDataColleciton&)> call;
  QList<OVHPUsageCount> expected;
};

}  // namespace

TEST(OTDataColleciton, EveryCounterReachesTheHelperClient) {
  using O = OTDataColleciton;
  // Rows named "empty", "null", "zero" or "negative" pin down input that is dropped: a record time
  // of 0 or -3 leaves no entry. That is not a general rule for zero, since a music size of 0 is
  // counted under the key "0". Targets and keys must match character for character, and some
  // methods use Common where similar ones use AutoCreated, so the kind is part of each
  // expectation.
  const Case cases[] = {
      {"auto forward", [](O& o) { o.autoCreatedIncreaseDataCollect("Volume", "42"); }, {autoc("Volume", "42")}},
      {"common forward", [](O& o) { o.commIncreaseDataCollect("ImportFrom", "DragImport"); },
       {common("ImportFrom", "DragImport")}},
      {"custom forward", [](O& o) { o.customStringDataCollect("Notes", "text"); },
       {{Kind::CustomString, "Notes", "text", 1}}},
      {"main feature", [](O& o) { o.collectMainFeature("Convert"); }, {common("MainFeature", "Convert")}},
      {"main feature null", [](O& o) { o.collectMainFeature(QString()); }, {}},
      {"transfer yes", [](O& o) { o.collectTransferComplete(true); },
       {autoc("Transfer_Complete", "Transfer_Complete_Yes")}},
      {"transfer no", [](O& o) { o.collectTransferComplete(false); },
       {autoc("Transfer_Complete", "Transfer_Complete_No")}},
      {"transfer state", [](O& o) { o.collectTransferState("Fast"); }, {common("TransferRate", "Fast")}},
      {"transfer state empty", [](O& o) { o.collectTransferState(""); }, {}},
      {"transfer reason", [](O& o) { o.collectTransferFailedReason("Timeout"); },
       {autoc("TransferFailedReason", "Timeout")}},
      {"transfer reason empty", [](O& o) { o.collectTransferFailedReason(QString()); }, {}},
      {"transfer format", [](O& o) { o.collectTransferSourceFormat("mkv"); }, {autoc("Transfer_SourceFormat", "mkv")}},
      {"transfer format empty", [](O& o) { o.collectTransferSourceFormat(""); }, {}},
      {"transfer from", [](O& o) { o.collectTransferSourceFrom("Phone"); }, {common("Transfer_SourceFrom", "Phone")}},
      {"transfer from empty", [](O& o) { o.collectTransferSourceFrom(""); }, {}},
      {"record yes", [](O& o) { o.collectRecordComplete(true); }, {common("Record_Complete", "Yes")}},
      {"record no", [](O& o) { o.collectRecordComplete(false); }, {common("Record_Complete", "No")}},
      {"record state", [](O& o) { o.collectRecordState("Cancel"); }, {common("Record_State", "Cancel")}},
      {"record state empty", [](O& o) { o.collectRecordState(""); }, {}},
      {"record time", [](O& o) { o.collectRecordTime(42); }, {autoc("RecordTime", "42")}},
      {"record time zero", [](O& o) { o.collectRecordTime(0); }, {}},
      {"record time negative", [](O& o) { o.collectRecordTime(-3); }, {}},
      {"record size", [](O& o) { o.collectRecordScreenSize(1080); }, {autoc("RecordSize", "1080p")}},
      {"card ok", [](O& o) { o.collectRecordAudioCardState(true); },
       {common("VirtualCardInstalled", "VirtualCardInstalledSuccess")}},
      {"card failed", [](O& o) { o.collectRecordAudioCardState(false); },
       {common("VirtualCardInstalled", "VirtualCardInstalledFailed")}},
      {"card reason", [](O& o) { o.collectRecordAudioCardFailedReason("denied"); },
       {autoc("VirtualCardFailedReason", "denied")}},
      {"card reason empty", [](O& o) { o.collectRecordAudioCardFailedReason(""); }, {}},
      {"music count", [](O& o) { o.collectitunesLibMusicCount(120); }, {autoc("iTunesMusicAmount", "120")}},
      {"music size", [](O& o) { o.collectitunesLibMusicSize(0); }, {autoc("iTunesMusicSize", "0")}},
      {"brand", [](O& o) { o.collectDeviceInfoDeviceBrand("Acme"); }, {autoc("DeviceBrand", "Acme")}},
      {"type", [](O& o) { o.collectDeviceInfoDeviceType("Phone"); }, {autoc("DeviceType", "Phone")}},
      {"system", [](O& o) { o.collectDeviceInfoDeviceSystem("Android"); }, {autoc("DeviceSystem", "Android")}},
      {"model", [](O& o) { o.collectDeviceInfoDeviceModel("X1"); }, {autoc("DeviceNameModel", "X1")}},
      {"android", [](O& o) { o.collectDeviceInfoSystemVersionAndroid("13"); }, {autoc("SystemVersionAndroid", "13")}},
      {"ios", [](O& o) { o.collectDeviceInfoSystemVersioniOS("17.1"); }, {autoc("SystemVersioniOS", "17.1")}},
      {"ios capacity", [](O& o) { o.collectiOSDeviceCapacity("128GB"); }, {autoc("DeivceCapacityiOS", "128GB")}},
      {"carrier", [](O& o) { o.collectDeviceInfoDeviceCarrier("Net"); }, {autoc("DeviceCarrier", "Net")}},
      {"screen", [](O& o) { o.collectDeviceInfoDeviceScreenSize("6.1"); }, {autoc("DeviceScreenSize", "6.1")}},
      {"android capacity", [](O& o) { o.collectDeviceInfoDeivceCapacity("64GB"); },
       {autoc("DeivceCapacityAndroid", "64GB")}},
      {"sd capacity", [](O& o) { o.collectDeviceInfoSDCardCapacity("32GB"); }, {autoc("SDCardCapacity", "32GB")}},
      {"sd yes", [](O& o) { o.collectSDCardOrNot(true); }, {common("AndroidSDCard", "AndroidSDCard_Yes")}},
      {"sd no", [](O& o) { o.collectSDCardOrNot(false); }, {common("AndroidSDCard", "AndroidSDCard_No")}},
      {"root yes", [](O& o) { o.collectAndroidIsRoot(true); }, {common("AndroidRoot", "AndroidRoot_Yes")}},
      {"root no", [](O& o) { o.collectAndroidIsRoot(false); }, {common("AndroidRoot", "AndroidRoot_No")}},
      {"cast connect", [](O& o) { o.dataCollectionCastDeviceConnectState(nullptr, 1); }, {}},
      {"cast result", [](O& o) { o.dataCollectionCastDeviceResultState(nullptr, 0); }, {}},
  };
  // All rows share this one instance; they are kept apart by the fresh store, not by a new object.
  OTDataColleciton& counters = OTDataColleciton::share();
  for (const Case& c : cases) {
    // Adds the row's name to a failure message, which would otherwise point at the same line for
    // every row.
    SCOPED_TRACE(c.name);
    const QList<OVHPUsageCount> got = countedBy([&] { c.call(counters); });
    EXPECT_TRUE(got == c.expected) << "got  " << describe(got) << "\nwant " << describe(c.expected);
  }
  // Counts add up.
  const QList<OVHPUsageCount> twice = countedBy([&] {
    // Both calls run inside one countedBy, hence against one store, and must merge into a single
    // entry with amount 2 instead of two entries with amount 1.
    counters.collectRecordComplete(true);
    counters.collectRecordComplete(true);
  });
  // The extra parentheses keep the commas inside the braces from being read as separators between
  // macro arguments.
  EXPECT_TRUE(twice == (QList<OVHPUsageCount>{{Kind::Common, "Record_Complete", "Yes", 2}})) << describe(twice);
}

TEST(OTDataColleciton, FirstRunFlagAndClientIdentifier) {
  OTDataColleciton& counters = OTDataColleciton::share();
  auto& defaults = platform::UserDefaults::standard();
  // Both keys may be left over from an earlier test or run, so they are removed to get a true
  // first-run state.
  defaults.removeObjectForKey("IsFirstTimeRunDAZ");
  defaults.removeObjectForKey("MAC_IDENTITY");
  EXPECT_TRUE(counters.isFirstTimeRunApp());
  // A missing identifier is reported as the text "ERROR", not as an empty string, so callers
  // cannot detect it with isEmpty().
  EXPECT_EQ(counters.getClietIdFromUserInfo(), "ERROR");
  // Looking the identifier up must not create one as a side effect.
  EXPECT_FALSE(defaults.persistentDomain().contains("MAC_IDENTITY"));
  defaults.setString("", "MAC_IDENTITY");
  EXPECT_EQ(counters.getClietIdFromUserInfo(), "ERROR");
  EXPECT_FALSE(defaults.persistentDomain().contains("MAC_IDENTITY")) << "an empty value is no identifier";

  // Writing an empty identifier is ignored, so the key stays absent.
  counters.writeClientIdToUserInfo("");
  EXPECT_FALSE(defaults.persistentDomain().contains("MAC_IDENTITY"));
  const QString id = counters.createClientID();
  // A machine may have no identifier, in which case there is nothing to store and the round trip
  // is left out.
  if (!platform::SystemInfo::machineIdentifier().isEmpty()) {
    ASSERT_FALSE(id.isEmpty());
    counters.writeClientIdToUserInfo(id);
    EXPECT_EQ(counters.getClietIdFromUserInfo(), id);
    EXPECT_EQ(defaults.stringForKey("MAC_IDENTITY"), id);
  }

  counters.writeFirstTimeFlagToUserInfo();
  // The stored text reads "FirstTime", yet its presence marks the first run as over:
  // isFirstTimeRunApp() turns false once it is written.
  EXPECT_EQ(defaults.stringForKey("IsFirstTimeRunDAZ"), "FirstTime");
  EXPECT_FALSE(counters.isFirstTimeRunApp());
}

TEST(OTDataColleciton, TheClientIdentifierIsTheMachinesMadeOwnByTheApplication) {
  // Known answer: HMAC-SHA256 keyed with the 16 bytes of the machine id over
  // "Razodev", first 16 bytes, version 4 and variant 1 bits set.
  const QString machine = "0123456789abcdef0123456789abcdef";
  // The fixed bits can be seen in the result: the third group, 4B5E, starts with the version digit
  // 4, and the fourth, 8DC8, starts with 8, whose top two bits are the variant 10.
  EXPECT_EQ(OTDataColleciton::systemUUIDFromMachineId(machine, "Razodev"), "50F4C803-647C-4B5E-8DC8-0314821CC08F");
  // Dashes and upper case do not matter: this is the same 16 bytes in another spelling, so the
  // result must be identical.
  EXPECT_EQ(OTDataColleciton::systemUUIDFromMachineId("01234567-89AB-CDEF-0123-456789ABCDEF", "Razodev"),
            "50F4C803-647C-4B5E-8DC8-0314821CC08F");
  // The application name is the message being hashed, so another name gives an unrelated
  // identifier on the same machine.
  EXPECT_EQ(OTDataColleciton::systemUUIDFromMachineId(machine, "Other"), "66EBCA27-2575-457D-858C-A912942E4E83");
  // Rejected input yields a null string: empty, too short, the right length of 32 but ending in
  // the non-hex digit "g", and free text.
  for (const char* bad : {"", "0123", "0123456789abcdef0123456789abcdeg", "not a machine id at all, no"})
    EXPECT_TRUE(OTDataColleciton::systemUUIDFromMachineId(bad, "Razodev").isNull()) << bad;

  const QString raw = platform::SystemInfo::machineIdentifier();
  const QString own = OTDataColleciton::share().getSystemUUID();
  // Without a machine identifier there is nothing to derive from, so the result has to be null and
  // the remaining checks do not apply.
  if (raw.isEmpty()) {
    EXPECT_TRUE(own.isNull());
    return;
  }
  // 32 hex digits plus 4 dashes.
  EXPECT_EQ(own.size(), 36);
  EXPECT_NE(own, raw) << "the machine's own identifier must not leave it";
  EXPECT_EQ(own, OTDataColleciton::share().getSystemUUID()) << "stable";
  EXPECT_EQ(OTDataColleciton::share().createClientID(), own);
}

TEST(OTDataColleciton, MachineQuestions) {
  OTDataColleciton& o = OTDataColleciton::share();
  // Pairs a localization with the name reported for it. Regional forms may collapse, as "es-419"
  // becomes "es" and both Chinese entries become "hk", and languages without a name of their own
  // here, "ar" and "ru", fall back to "en_us".
  const struct {
    const char* localization;
    const char* reported;
  } languages[] = {{"en", "en_us"}, {"it", "it"},    {"fr", "fr"},    {"de", "de"},    {"es", "es"},
                   {"es-419", "es"}, {"zh_HK", "hk"}, {"zh_TW", "hk"}, {"ja", "jp"},    {"pt", "pt"},
                   {"ar", "en_us"}, {"ru", "en_us"}};
  for (const auto& c : languages)
    EXPECT_EQ(OTDataColleciton::languageNameForLocalization(c.localization), c.reported) << c.localization;
  EXPECT_EQ(o.getCurrentLanguageName(), "en_us");
  EXPECT_EQ(o.defaultSupportPath(), platform::Paths::applicationSupport() + "/Razodev");
  EXPECT_TRUE(o.getItunesVersion().isNull());

  const QString config = platform::Paths::preferences();
  testsupport::EnvGuard configDirs("XDG_CONFIG_DIRS");
  testsupport::EnvGuard dataDirs("XDG_DATA_DIRS");
  ::setenv("XDG_CONFIG_DIRS", qPrintable(testsupport::homeDir() + "/no-system-config"), 1);
  ::setenv("XDG_DATA_DIRS", qPrintable(testsupport::homeDir() + "/no-system-data"), 1);
  // Both system search paths now lead to directories without a mimeapps.list. The null result also
  // depends on the preferences directory having none, so this check has to come before the write
  // to config below.
  EXPECT_TRUE(o.getSystemBrowser().isNull());
  // An http handler in a system data directory is enough when nothing else names a browser, and
  // the ".desktop" ending is cut off.
  ASSERT_TRUE(testsupport::writeFile(testsupport::homeDir() + "/no-system-data/applications/mimeapps.list",
                                     "[Default Applications]\nx-scheme-handler/http=chromium.desktop\n"));
  EXPECT_EQ(o.getSystemBrowser(), "chromium");
  // The user's file wins over the system one. Its decoys check the parser: the https entry under
  // Added Associations and the text/html line must be ignored, the spaces around "=" tolerated,
  // and the first of the two listed handlers taken, which leaves "firefox-esr".
  ASSERT_TRUE(testsupport::writeFile(config + "/mimeapps.list",
                                     "# mine\n[Added Associations]\nx-scheme-handler/https=other.desktop;\n"
                                     "[Default Applications]\ntext/html=editor.desktop\n"
                                     "x-scheme-handler/https = firefox-esr.desktop;chromium.desktop;\n"));
  EXPECT_EQ(o.getSystemBrowser(), "firefox-esr");
}

TEST(OTDataColleciton, FirstRunReportGoesToTheHelperClientOnce) {
  OTDataColleciton& o = OTDataColleciton::share();
  platform::UserDefaults::standard().removeObjectForKey("IsFirstTimeRunDAZ");
  // The first entry is expected in the report unchanged, as "de-AT", and not shortened to "de" as
  // languageNameForLocalization would have it.
  platform::UserDefaults::standard().setObject(QVariantList{"de-AT", "en"}, "AppleLanguages");
  testsupport::EnvGuard tz("TZ");
  ::setenv("TZ", "Europe/Vienna", 1);
  ::tzset();
  // Keeps the browser setting of the machine running the test out of the result, so the file
  // written below decides it.
  testsupport::EnvGuard configDirs("XDG_CONFIG_DIRS");
  ::setenv("XDG_CONFIG_DIRS", qPrintable(testsupport::homeDir() + "/none"), 1);
  testsupport::EnvGuard dataDirs("XDG_DATA_DIRS");
  ::setenv("XDG_DATA_DIRS", qPrintable(testsupport::homeDir() + "/none"), 1);
  ASSERT_TRUE(testsupport::writeFile(platform::Paths::preferences() + "/mimeapps.list",
                                     "[Default Applications]\nx-scheme-handler/https=firefox-esr.desktop\n"));

  ASSERT_TRUE(o.isFirstTimeRunApp());
  const QList<OVHPUsageCount> got = countedBy([&] { o.collectSystemParam(); });
  // Browser, country and language are fixed by the setup above; the other values differ between
  // machines and are taken from the object's own getters. List comparison depends on order, and
  // the entries are expected sorted by target.
  const QList<OVHPUsageCount> want = {
      autoc("Browser", "firefox-esr"),
      autoc("MacType", o.getCurMacType()),
      autoc("SysCountry", "Europe/Vienna"),
      autoc("SysLanguage", "de-AT"),
      autoc("SysOS", o.getCurMacSystemVersion()),
      autoc("SysResolution", o.getSystemPix()),
  };
  EXPECT_TRUE(got == want) << "got  " << describe(got) << "\nwant " << describe(want);
  EXPECT_TRUE(o.isFirstTimeRunApp()) << "the report does not set the flag";

  o.writeFirstTimeFlagToUserInfo();
  // With the flag written, the same call in a fresh store must count nothing, which is what limits
  // the report to one run.
  EXPECT_TRUE(countedBy([&] { o.collectSystemParam(); }).isEmpty());
  ::unsetenv("TZ");
  ::tzset();
}

TEST(OTDataColleciton, AReportStillRunningAtExitReachesTheStore) {
  // The death test runs in a fresh copy of this program with a home of its
  // own, so the file is named through the environment it inherits.
  testsupport::EnvGuard storeVar("RAZODEV_TEST_EXIT_STORE");
  // True in the parent process. The child inherits the variable and keeps its value; if it made up
  // a new random directory, the parent would look for the file in the wrong place.
  if (qEnvironmentVariableIsEmpty("RAZODEV_TEST_EXIT_STORE")) {
    const QString dir = testsupport::homeDir() + "/exit-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ::setenv("RAZODEV_TEST_EXIT_STORE", qPrintable(dir + "/UsageCounters.plist"), 1);
  }
  const QString path = qEnvironmentVariable("RAZODEV_TEST_EXIT_STORE");
  // In this style the child starts the program afresh and runs this test up to the exit statement.
  // A plain fork would copy just the calling thread, leaving the child without any worker threads
  // started earlier.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The process ends right after queuing the report: the report finishes
  // before the helper client writes its store for the last time.
  EXPECT_EXIT(
      {
        OVHPHelper::share().setUsageStorePath(qEnvironmentVariable("RAZODEV_TEST_EXIT_STORE"));
        OVHPHelper::share().waitForUsageCounts();
        testsupport::writeFile(platform::Paths::preferences() + "/mimeapps.list",
                               "[Default Applications]\nx-scheme-handler/https=firefox-esr.desktop\n");
        platform::UserDefaults::standard().removeObjectForKey("IsFirstTimeRunDAZ");
        OTDataColleciton::share().collectSystemParam();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");

  // The child's memory is gone, so the parent reads the file through a store object of its own; a
  // successful load shows that the counts were written during exit.
  OVHPUsageStore store(path);
  ASSERT_TRUE(store.load()) << path.toStdString();
  QStringList targets;
  for (const OVHPUsageCount& c : store.counts()) targets << c.target;
  // Just the targets are compared, since several keys depend on the machine; the browser is known
  // from the child's setup and is checked with its amount below.
  EXPECT_EQ(targets, (QStringList{"Browser", "MacType", "SysCountry", "SysLanguage", "SysOS", "SysResolution"}))
      << describe(store.counts());
  EXPECT_EQ(store.amount(Kind::AutoCreated, "Browser", "firefox-esr"), 1);
}
