/*
 * Tests the SystemInfo queries in two ways. Parsing functions get fixed text or a fake processor
 * tree written under the test home folder, so their answers are known in advance. Live queries are
 * compared with what command line tools and system files report on the same machine, so those
 * expectations vary from host to host. Where lscpu or python3 gives no output, the checks based on
 * it are skipped, but getconf has to answer.
 */
#include "SystemInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <vector>

using platform::SystemInfo;

namespace {

// A failed run and a run that prints nothing both come back empty, so callers can only test for
// "no answer". Trimming drops the final newline, which would otherwise spoil the string
// comparisons.
QByteArray programOutput(const QString& program, const QStringList& args) {
  QByteArray out;
  if (testsupport::runProgram(program, args, &out) != 0) return QByteArray();
  return out.trimmed();
}

// The fields hold the text of the topology files. siblings lists the logical processors that share
// one core, such as "0,4".
struct FakeCpu {
  int index;
  QByteArray package, core, siblings;  // empty: file absent
};

QString makeCpuFolder(const QString& name, const std::vector<FakeCpu>& cpus) {
  const QString root = testsupport::homeDir() + "/sys-" + name;
  for (const FakeCpu& c : cpus) {
    const QString topo = root + QString("/cpu%1/topology/").arg(c.index);
    // With neither core nor siblings the processor counts as offline, whatever its package says.
    // Its cpuN folder still exists, so a count of folders alone would include it.
    if (c.core.isEmpty() && c.siblings.isEmpty()) {
      testsupport::writeFile(root + QString("/cpu%1/online").arg(c.index), "0\n");
      continue;
    }
    if (!c.package.isEmpty()) testsupport::writeFile(topo + "physical_package_id", c.package + "\n");
    if (!c.core.isEmpty()) testsupport::writeFile(topo + "core_id", c.core + "\n");
    if (!c.siblings.isEmpty()) testsupport::writeFile(topo + "thread_siblings_list", c.siblings + "\n");
  }
  // Folders beside the processors that are not processors.
  testsupport::writeFile(root + "/cpufreq/policy0/x", "1");
  // Both folder names begin with "cpu", so matching on that prefix alone would take them for
  // processors.
  testsupport::writeFile(root + "/cpuidle/x", "1");
  return root;
}

}  // namespace

TEST(SystemInfo, PhysicalCoresFromSysfsLayouts) {
  // Two packages, two cores each, two threads a core; core numbers repeat.
  const QString smt = makeCpuFolder("smt", {{0, "0", "0", "0,4"}, {1, "0", "1", "1,5"},
                                            {2, "1", "0", "2,6"}, {3, "1", "1", "3,7"},
                                            {4, "0", "0", "0,4"}, {5, "0", "1", "1,5"},
                                            {6, "1", "0", "2,6"}, {7, "1", "1", "3,7"}});
  // Eight processors share four distinct sibling lists. Core numbers alone would give 2, and
  // folders alone 8.
  EXPECT_EQ(SystemInfo::physicalCoreCountFromSysfs(smt), 4);

  // Without sibling lists the (package, core) pairs tell cores apart; an
  // offline processor without topology is not counted.
  const QString pairs = makeCpuFolder("pairs", {{0, "0", "0", ""}, {1, "0", "0", ""},
                                                {2, "1", "0", ""}, {3, "1", "2", ""}, {4, "", "", ""}});
  // The distinct pairs are (0,0), (1,0) and (1,2). The gap in package 1 shows that core numbers
  // need not be consecutive.
  EXPECT_EQ(SystemInfo::physicalCoreCountFromSysfs(pairs), 3);

  // Clusters that number their cores from 0 each: siblings still differ.
  const QString clusters = makeCpuFolder("clusters", {{0, "0", "0", "0"}, {1, "0", "1", "1"},
                                                      {2, "0", "0", "2"}, {3, "0", "1", "3"}});
  // The pairs repeat as (0,0) and (0,1) and would give 2, so sibling lists have to win over pairs
  // when both are present.
  EXPECT_EQ(SystemInfo::physicalCoreCountFromSysfs(clusters), 4);

  // A missing folder gives 0, which stands for "could not tell".
  EXPECT_EQ(SystemInfo::physicalCoreCountFromSysfs(testsupport::homeDir() + "/no-such"), 0);
}

TEST(SystemInfo, PhysicalCoresFromCpuInfo) {
  // Five processors form the pairs (0,0), (0,1), (0,0), (1,0), (1,0), of which three are distinct.
  const QByteArray twoSockets =
      "processor\t: 0\nphysical id\t: 0\ncore id\t\t: 0\n\n"
      "processor\t: 1\nphysical id\t: 0\ncore id\t\t: 1\n\n"
      "processor\t: 2\nphysical id\t: 0\ncore id\t\t: 0\n\n"
      "processor\t: 3\nphysical id\t: 1\ncore id\t\t: 0\n\n"
      "processor\t: 4\nphysical id\t: 1\ncore id\t\t: 0\n";
  EXPECT_EQ(SystemInfo::physicalCoreCountFromCpuInfo(twoSockets), 3);
  const QByteArray noCoreIds = "processor\t: 0\nBogoMIPS\t: 48.00\n\nprocessor\t: 1\nBogoMIPS\t: 48.00\n";
  // Two processors are listed, but without core ids the answer is 0 and not a guess of 2.
  EXPECT_EQ(SystemInfo::physicalCoreCountFromCpuInfo(noCoreIds), 0);
  EXPECT_EQ(SystemInfo::physicalCoreCountFromCpuInfo(""), 0);
}

TEST(SystemInfo, ProcessorCountsMatchTheSystemTools) {
  const QByteArray online = programOutput("getconf", {"_NPROCESSORS_ONLN"});
  ASSERT_FALSE(online.isEmpty());
  EXPECT_EQ(SystemInfo::logicalCoreCount(), online.toInt());

  const int physical = SystemInfo::physicalCoreCount();
  // The sources may each answer 0, but the combined query must still report at least one core.
  EXPECT_GE(physical, 1);
  EXPECT_LE(physical, SystemInfo::logicalCoreCount());
  const QByteArray lscpu = programOutput("lscpu", {"-p=CORE,SOCKET"});
  if (!lscpu.isEmpty()) {
    // lscpu prints one "core,socket" line per logical processor, so threads of one core give equal
    // lines and the set keeps one of them. Lines starting with # are headers.
    QSet<QByteArray> cores;
    for (const QByteArray& line : lscpu.split('\n'))
      if (!line.startsWith('#') && !line.isEmpty()) cores.insert(line);
    EXPECT_EQ(physical, cores.size());
  }
}

TEST(SystemInfo, MachineIdentifier) {
  EXPECT_EQ(SystemInfo::machineIdentifierFromText("3d1219c7c4c5404aaa1f6d2a48adfda4\n"),
            "3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4");
  // In turn: empty, a word, 31 digits, 32 characters ending in a non-hex letter, and 33 digits.
  // Each must give an empty string, not a partial identifier.
  for (const QByteArray& bad : {QByteArray(""), QByteArray("uninitialized\n"),
                               QByteArray("3d1219c7c4c5404aaa1f6d2a48adfda"),
                               QByteArray("3d1219c7c4c5404aaa1f6d2a48adfdaz"),
                               QByteArray("3d1219c7c4c5404aaa1f6d2a48adfda44")})
    EXPECT_TRUE(SystemInfo::machineIdentifierFromText(bad).isEmpty()) << bad.constData();

  QByteArray raw = testsupport::readFile("/etc/machine-id").trimmed();
  if (raw.isEmpty()) raw = testsupport::readFile("/var/lib/dbus/machine-id").trimmed();
  const QString id = SystemInfo::machineIdentifier();
  if (raw.isEmpty()) {
    EXPECT_TRUE(id.isEmpty());
  } else {
    static const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    EXPECT_TRUE(uuid.match(id).hasMatch()) << id.toStdString();
    // The pattern checks only the shape. Undoing the upper case and dashes proves the digits are
    // those of the file.
    EXPECT_EQ(id.toLower().remove('-').toLatin1(), raw.toLower());
  }
}

TEST(SystemInfo, OsVersionParsing) {
  struct Case {
    QByteArray osRelease;
    QString kernel;
    bool known;
    int major, minor, patch;
    QString versionText, displayText;
  };
  // Missing version parts become 0, and "04" is read as 4. Without PRETTY_NAME the display text is
  // NAME plus VERSION, and with no name at all it is the version alone. Without VERSION_ID the
  // kernel release supplies both the numbers and the version text, as in the third case. With
  // neither source the version is unknown and the display text is "Linux".
  const std::vector<Case> cases = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
       "6.1.0-18-amd64", true, 12, 0, 0, "12", "Debian GNU/Linux 12 (bookworm)"},
      {"NAME=Ubuntu\nVERSION_ID='22.04'\nVERSION=\"22.04.3 LTS (Jammy Jellyfish)\"\n", "5.15.0", true,
       22, 4, 0, "22.04", "Ubuntu 22.04.3 LTS (Jammy Jellyfish)"},
      {"# comment\nNAME=\"Arch Linux\"\nPRETTY_NAME=\"Arch \\\"Linux\\\"\"\nBUILD_ID=rolling\n",
       "6.7.4-arch1-1", true, 6, 7, 4, "6.7.4-arch1-1", "Arch \"Linux\""},
      {"VERSION_ID=1.2.3\n", "", true, 1, 2, 3, "1.2.3", "1.2.3"},
      {"", "", false, 0, 0, 0, "", "Linux"},
  };
  for (const Case& c : cases) {
    const SystemInfo::OsVersion v = SystemInfo::osVersionFrom(c.osRelease, c.kernel);
    SCOPED_TRACE(c.osRelease.constData());
    EXPECT_EQ(v.known, c.known);
    EXPECT_EQ(v.major, c.major);
    EXPECT_EQ(v.minor, c.minor);
    EXPECT_EQ(v.patch, c.patch);
    EXPECT_EQ(v.versionText, c.versionText);
    EXPECT_EQ(v.displayText, c.displayText);
    EXPECT_EQ(v.kernelRelease, c.kernel);
  }
}

TEST(SystemInfo, RunningSystemMatchesIndependentSources) {
  const SystemInfo::OsVersion v = SystemInfo::osVersion();
  EXPECT_EQ(v.kernelRelease, QString::fromUtf8(programOutput("uname", {"-r"})));
  // Python's own os-release parser serves as the second opinion. If it cannot run or finds no
  // file, the output is empty and these checks are skipped.
  const QByteArray json = programOutput(
      "python3", {"-c", "import json, platform; print(json.dumps(platform.freedesktop_os_release()))"});
  if (!json.isEmpty()) {
    const QJsonObject fields = QJsonDocument::fromJson(json).object();
    if (fields.contains("VERSION_ID")) {
      EXPECT_EQ(v.versionText, fields.value("VERSION_ID").toString());
      // Only the part before the first dot counts, so "22.04" gives 22.
      EXPECT_EQ(v.major, fields.value("VERSION_ID").toString().section('.', 0, 0).toInt());
    }
    if (fields.contains("PRETTY_NAME")) {
      EXPECT_EQ(v.displayText, fields.value("PRETTY_NAME").toString());
    }
  }
  EXPECT_TRUE(v.known);

  EXPECT_EQ(SystemInfo::hostName().toUtf8(), testsupport::readFile("/proc/sys/kernel/hostname").trimmed());
  const QByteArray product = testsupport::readFile("/sys/class/dmi/id/product_name").trimmed();
  EXPECT_EQ(SystemInfo::model(), product.isEmpty() ? QString("unknown") : QString::fromUtf8(product));
}
