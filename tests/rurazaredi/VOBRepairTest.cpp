#include "OVVOBRepair.h"

#include "MediaFixtures.h"
#include "Paths.h"
#include "TestSupport.h"
#include "VOBPack.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kPack = 2048;

// Collects the callback's messages from whatever thread they come on.
struct VOBEvents {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<int, int64_t>> events;
  // When set, the first progress message above 0 waits here until released.
  bool holdAtFirstProgress = false;
  bool held = false;
  bool released = false;

  std::vector<std::pair<int, int64_t>> snapshot() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
};

int recordEvent(int code, int64_t value, void*, void* privateData) {
  auto* e = static_cast<VOBEvents*>(privateData);
  std::unique_lock<std::mutex> lock(e->mutex);
  e->events.emplace_back(code, value);
  if (code == kVOBRepairProgress && value > 0 && e->holdAtFirstProgress && !e->held) {
    e->held = true;
    e->changed.notify_all();
    e->changed.wait(lock, [e] { return e->released; });
  }
  e->changed.notify_all();
  return 1;
}

QString fixtureVob() {
  const QString folder = testsupport::fixtureDvdFolder();
  return folder.isEmpty() ? QString() : folder + "/VIDEO_TS/VTS_01_1.VOB";
}

// Progress values only grow, never repeat, stay within 0..100, and the last
// message is the only code 1.
void expectWellFormedEvents(const std::vector<std::pair<int, int64_t>>& events) {
  ASSERT_FALSE(events.empty());
  int finishes = 0;
  int64_t last = -1;
  for (const auto& [code, value] : events) {
    if (code == kVOBRepairFinished) {
      ++finishes;
      continue;
    }
    EXPECT_EQ(code, kVOBRepairProgress);
    EXPECT_GT(value, last) << "progress must change and grow";
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 100);
    last = value;
  }
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(events.back().first, kVOBRepairFinished);
}

// Files in the folder other than `except` (temporary copies left behind).
QStringList strayFiles(const QString& folder, const QString& except = {}) {
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  names.removeAll(except);
  return names;
}

struct RunResult {
  bool finished = false;
  bool succeeded = false;
  QString error;
  qint64 read = 0;
  qint64 dropped = 0;
  std::vector<std::pair<int, int64_t>> events;
};

RunResult runRepair(const QString& src, const QString& dst) {
  VOBEvents events;
  RunResult r;
  OVVOBRepair repair(src, dst);
  repair.setCallBack(recordEvent, &events);
  if (!repair.startRepair()) return r;
  r.finished = repair.waitForFinished(120000);
  r.succeeded = repair.succeeded();
  r.error = repair.errorString();
  r.read = repair.packsRead();
  r.dropped = repair.packsDropped();
  r.events = events.snapshot();
  return r;
}

struct ProbeFacts {
  QStringList streams;  // "type:codec" in file order
  double duration = 0;
};

bool probe(const QString& path, ProbeFacts* facts) {
  QByteArray out;
  const int rc = testsupport::runProgram(
      "ffprobe",
      {"-v", "error", "-show_entries", "stream=codec_type,codec_name:format=duration", "-of", "json",
       path},
      &out);
  if (rc != 0) return false;
  const QJsonObject root = QJsonDocument::fromJson(out).object();
  for (const auto& s : root.value("streams").toArray()) {
    const QJsonObject o = s.toObject();
    facts->streams << o.value("codec_type").toString() + ":" + o.value("codec_name").toString();
  }
  facts->duration = root.value("format").toObject().value("duration").toString().toDouble();
  return true;
}

class VOBRepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    vob_ = fixtureVob();
    ASSERT_FALSE(vob_.isEmpty()) << "the DVD fixture could not be made";
    original_ = testsupport::readFile(vob_);
    ASSERT_GT(original_.size(), 100 * kPack);
    ASSERT_EQ(original_.size() % kPack, 0);
  }

  QByteArray pack(int index) const { return original_.mid(qsizetype(index) * kPack, kPack); }
  int packCount() const { return int(original_.size() / kPack); }

  QTemporaryDir tmp_;
  QString vob_;
  QByteArray original_;
};

TEST_F(VOBRepairTest, EveryPackOfTheFixturePassesTheCheck) {
  for (int i = 0; i < packCount(); ++i)
    ASSERT_TRUE(VOBPack::isValid(reinterpret_cast<const uint8_t*>(original_.constData()) +
                                 qsizetype(i) * kPack))
        << "pack " << i;
}

TEST_F(VOBRepairTest, PackCheckRejectsBrokenStructure) {
  // Pack 0 holds the pack header, the system header and the navigation packets.
  const QByteArray nav = pack(0);
  ASSERT_EQ(uint8_t(nav[17]), 0xBB);
  // Find a video pack (one PES packet of stream 0xE0 with a PTS).
  QByteArray video;
  for (int i = 0; i < packCount() && video.isEmpty(); ++i) {
    const QByteArray p = pack(i);
    if (uint8_t(p[17]) == 0xE0 && (uint8_t(p[21]) >> 6) >= 2) video = p;
  }
  ASSERT_FALSE(video.isEmpty());

  struct Case {
    const char* what;
    bool fromVideo;
    int offset;
    uint8_t andMask;
    uint8_t orMask;
  };
  const Case cases[] = {
      {"pack start code", true, 3, 0x00, 0xBB},
      {"'01' after the start code", true, 4, 0x3F, 0x80},
      {"SCR marker", true, 6, 0xFB, 0x00},
      {"SCR extension marker", true, 9, 0xFE, 0x00},
      {"mux rate markers", true, 12, 0xFC, 0x00},
      {"stuffing length without stuffing", true, 13, 0xF8, 0x03},
      {"PES start code", true, 16, 0x00, 0x02},
      {"PES length past the pack", true, 18, 0x00, 0x08},
      {"PES length short of the pack", true, 19, 0x00, 0x01},
      {"'10' of the PES header", true, 20, 0x3F, 0x00},
      {"PTS marker", true, 23, 0xFE, 0x00},
      {"forbidden PTS/DTS flags", true, 21, 0x3F, 0x40},
      {"PTS prefix", true, 23, 0x0F, 0x10},
      {"system header marker", false, 20, 0x7F, 0x00},
      {"system header stream entry", false, 29, 0x3F, 0x00},
  };
  const auto check = [](const QByteArray& p) {
    return VOBPack::isValid(reinterpret_cast<const uint8_t*>(p.constData()));
  };
  ASSERT_TRUE(check(video));
  ASSERT_TRUE(check(nav));
  for (const Case& c : cases) {
    QByteArray p = c.fromVideo ? video : nav;
    p[c.offset] = char((uint8_t(p[c.offset]) & c.andMask) | c.orMask);
    ASSERT_NE(p, c.fromVideo ? video : nav) << c.what;
    EXPECT_FALSE(check(p)) << c.what;
  }
}

TEST_F(VOBRepairTest, CleanFileComesThroughByteIdentical) {
  const QString dst = tmp_.filePath("clean.vob");
  const RunResult r = runRepair(vob_, dst);
  ASSERT_TRUE(r.finished);
  EXPECT_TRUE(r.succeeded) << r.error.toStdString();
  EXPECT_TRUE(r.error.isEmpty());
  EXPECT_EQ(r.read, packCount());
  EXPECT_EQ(r.dropped, 0);
  EXPECT_EQ(testsupport::readFile(dst), original_);
  expectWellFormedEvents(r.events);
  EXPECT_EQ(r.events.front(), std::make_pair(int(kVOBRepairProgress), int64_t(0)));
  EXPECT_EQ(r.events[r.events.size() - 2], std::make_pair(int(kVOBRepairProgress), int64_t(100)));
  EXPECT_EQ(r.events.back().second, 0);
  EXPECT_EQ(strayFiles(tmp_.path(), "clean.vob"), QStringList());
}

TEST_F(VOBRepairTest, DamagedPacksAreDroppedAndTheRestKept) {
  const int n = packCount();
  ASSERT_GT(n, 300);
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  auto randomBytes = [&](int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = char(byte(rng));
    return b;
  };

  // Damage, with the packs that must go:
  //  - packs 10, 11 (a navigation pack among them) and 100 overwritten with noise;
  //  - 700 bytes cut out of the middle of pack 200 (the rest shifts off the grid);
  //  - 1000 bytes cut across the border of packs 250 and 251;
  //  - the last pack cut short.
  std::vector<bool> damaged(size_t(n), false);
  QByteArray corrupt;
  for (int i = 0; i < n; ++i) {
    QByteArray p = pack(i);
    if (i == 10 || i == 11 || i == 100) {
      p = randomBytes(kPack);
      damaged[size_t(i)] = true;
    } else if (i == 200) {
      p.remove(500, 700);
      damaged[size_t(i)] = true;
    } else if (i == 250) {
      p.truncate(1500);
      damaged[size_t(i)] = true;
    } else if (i == 251) {
      p.remove(0, 452);  // 548 + 452 = 1000 bytes cut in all
      damaged[size_t(i)] = true;
    } else if (i == n - 1) {
      p.truncate(kPack - 1000);
      damaged[size_t(i)] = true;
    }
    corrupt += p;
  }
  const QString src = tmp_.filePath("damaged/VTS_01_1.VOB");
  ASSERT_TRUE(testsupport::writeFile(src, corrupt));

  QByteArray expected;
  int good = 0;
  for (int i = 0; i < n; ++i)
    if (!damaged[size_t(i)]) {
      expected += pack(i);
      ++good;
    }

  const QString dst = tmp_.filePath("out/repaired.vob");
  ASSERT_TRUE(QDir().mkpath(tmp_.filePath("out")));
  const RunResult r = runRepair(src, dst);
  ASSERT_TRUE(r.finished);
  ASSERT_TRUE(r.succeeded) << r.error.toStdString();
  EXPECT_EQ(r.dropped, n - good);
  EXPECT_EQ(r.read, n);
  const QByteArray repaired = testsupport::readFile(dst);
  EXPECT_EQ(repaired.size(), expected.size());
  EXPECT_TRUE(repaired == expected) << "the repaired copy is not the good packs in order";
  expectWellFormedEvents(r.events);
  EXPECT_EQ(r.events.back().second, n - good);
  EXPECT_EQ(strayFiles(tmp_.filePath("out"), "repaired.vob"), QStringList());

  // ffprobe reads it as the same program.
  ProbeFacts before, after;
  ASSERT_TRUE(probe(vob_, &before));
  ASSERT_TRUE(probe(dst, &after));
  EXPECT_FALSE(before.streams.isEmpty());
  EXPECT_EQ(after.streams, before.streams);
  EXPECT_GT(before.duration, 3.0);
  EXPECT_NEAR(after.duration, before.duration, 0.5);
}

TEST_F(VOBRepairTest, StopEndsPromptlyAndLeavesNothing) {
  // A large file: the fixture many times over.
  const QString src = tmp_.filePath("big.vob");
  {
    QFile f(src);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(f.write(original_), original_.size());
  }
  const QString dstDir = tmp_.filePath("stopped");
  ASSERT_TRUE(QDir().mkpath(dstDir));
  const QString dst = dstDir + "/big.vob";

  VOBEvents events;
  events.holdAtFirstProgress = true;
  OVVOBRepair repair(src, dst);
  repair.setCallBack(recordEvent, &events);
  ASSERT_TRUE(repair.startRepair());
  EXPECT_FALSE(repair.startRepair()) << "a second start while running";
  {
    std::unique_lock<std::mutex> lock(events.mutex);
    ASSERT_TRUE(events.changed.wait_for(lock, std::chrono::seconds(60), [&] { return events.held; }));
  }
  // The repair is mid-way, held inside its progress message until this test
  // releases it once stopRepair() has returned, or a thread of its own does
  // seconds later, so that a stopRepair() waiting for the repair ends.
  const size_t heldAt = events.snapshot().size();
  std::thread releaser([&events] {
    std::unique_lock<std::mutex> lock(events.mutex);
    if (!events.changed.wait_for(lock, std::chrono::seconds(20), [&] { return events.released; })) {
      events.released = true;
      events.changed.notify_all();
    }
  });
  repair.stopRepair();
  {
    std::lock_guard<std::mutex> lock(events.mutex);
    EXPECT_FALSE(events.released) << "stopRepair() waited for the repair";
    events.released = true;
  }
  events.changed.notify_all();
  releaser.join();
  ASSERT_TRUE(repair.waitForFinished(60000));

  const auto e = events.snapshot();
  expectWellFormedEvents(e);
  EXPECT_LT(e.back().second, 0);
  EXPECT_LT(e[e.size() - 2].second, 100);
  // Released, it stopped at its next step: nothing read after the progress
  // it was held in.
  EXPECT_EQ(e.size(), heldAt + 1);
  EXPECT_FALSE(repair.succeeded());
  EXPECT_FALSE(repair.errorString().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(dst));
  EXPECT_EQ(strayFiles(dstDir), QStringList());
}

TEST_F(VOBRepairTest, FailuresReportCodeOneWithAReason) {
  struct Case {
    const char* what;
    QString src;
    QString dst;
    QString mentions;
  };
  const QString garbage = tmp_.filePath("garbage.vob");
  ASSERT_TRUE(testsupport::writeFile(garbage, QByteArray(5 * kPack, '\x5A')));
  const QString plainFile = tmp_.filePath("plain");
  ASSERT_TRUE(testsupport::writeFile(plainFile, "x"));
  const QString missing = tmp_.filePath("nowhere/VTS_09_1.VOB");
  const Case cases[] = {
      {"missing source", missing, tmp_.filePath("a.vob"), missing},
      {"source is a folder", tmp_.path(), tmp_.filePath("b.vob"), tmp_.path()},
      {"destination folder missing", vob_, tmp_.filePath("no/such/dir/c.vob"),
       tmp_.filePath("no/such/dir/c.vob")},
      {"destination below a file", vob_, plainFile + "/d.vob", plainFile + "/d.vob"},
      {"nothing to keep", garbage, tmp_.filePath("e.vob"), garbage},
      {"destination is the source", vob_, vob_, vob_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = runRepair(c.src, c.dst);
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.succeeded);
    EXPECT_TRUE(r.error.contains(c.mentions)) << r.error.toStdString();
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.back().first, kVOBRepairFinished);
    EXPECT_LT(r.events.back().second, 0);
    int finishes = 0;
    for (const auto& ev : r.events) finishes += ev.first == kVOBRepairFinished;
    EXPECT_EQ(finishes, 1);
    if (c.src != c.dst) {
      EXPECT_FALSE(QFileInfo::exists(c.dst));
    }
  }
  EXPECT_EQ(testsupport::readFile(vob_), original_) << "the source is never touched";
  EXPECT_EQ(strayFiles(tmp_.path(), "garbage.vob"), QStringList({"plain"}));
}

TEST_F(VOBRepairTest, PacksAroundOffGridDamage) {
  // Pack 3 lost its tail and pack 4 its head (2748 bytes are left of the
  // two, which may look like one valid pack followed by junk); pack 5 comes
  // off the grid after them. After pack 7 come 100 bytes of pack 8 and junk
  // that starts like a pack, then pack 9 off the grid. Pack 2 and pack 7,
  // whole and followed by what looks like a pack start, stay.
  QByteArray src;
  for (int i = 0; i < 3; ++i) src += pack(i);
  src += pack(3).left(1200) + pack(4).mid(500);
  src += pack(5) + pack(6) + pack(7);
  src += pack(8).left(100) + QByteArray("\x00\x00\x01\xBA junk", 9);
  for (int i = 9; i < 12; ++i) src += pack(i);
  const QString in = tmp_.filePath("splice.vob");
  ASSERT_TRUE(testsupport::writeFile(in, src));
  const QString out = tmp_.filePath("splice-out.vob");
  const RunResult r = runRepair(in, out);
  ASSERT_TRUE(r.succeeded) << r.error.toStdString();
  QByteArray expected;
  for (int i : {0, 1, 2, 5, 6, 7, 9, 10, 11}) expected += pack(i);
  EXPECT_TRUE(testsupport::readFile(out) == expected);
  // 2748 bytes of packs 3 and 4 (two packs' worth), 109 bytes after pack 7.
  EXPECT_EQ(r.dropped, 3);
  EXPECT_EQ(r.read, 12);
}

TEST(VOBRepairPathTest, DefaultFolderIsTheUsersOwnCache) {
  // Never the temporary folder that every user of the machine shares.
  EXPECT_EQ(DefaultVOBRepairPath(), platform::Paths::caches() + "/Razodev/VOBRepair");
}

}  // namespace
