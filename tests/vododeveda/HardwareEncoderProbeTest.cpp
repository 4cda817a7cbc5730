// Hardware encoder probe: runs in the background with the configured
// ffmpeg program, remembers its answer per program and render nodes, and
// never makes a lookup wait. A fake ffmpeg (a small script that writes down
// every call) and fake render nodes stand in for the machine's.

#include "CodecFourCC.h"
#include "VuvavadorFunctions.h"
#include "EncoderTable.h"
#include "FFmpegCommand.h"
#include "HardwareEncoderProbe.h"
#include "MediaFixtures.h"
#include "OVMediaFileInfo.h"
#include "ProcessHandle.h"
#include "TestSupport.h"
#include "Vododeveda.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <csignal>

namespace {

constexpr int kProbeWaitMs = 30000;

uint32_t cc(const char* text) { return StringToFourCC(QString::fromLatin1(text)); }

// A folder with fake render nodes, a fake ffmpeg and a place for the cache.
class ProbeTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    nodes_ = dir_.filePath(QStringLiteral("dri"));
    ASSERT_TRUE(QDir().mkpath(nodes_));
    program_ = dir_.filePath(QStringLiteral("bin/ffmpeg"));
    record_ = dir_.filePath(QStringLiteral("calls.txt"));
    cache_ = dir_.filePath(QStringLiteral("cache/HardwareEncoders.plist"));
  }
  void TearDown() override {
    HardwareEncoderProbe::share().forget();
    HardwareEncoderProbe::share().setRenderNodeFolder(QStringLiteral("/dev/dri"));
    Vododeveda::setFFmpegProgram(QString());
  }

  void addNode(const QString& name) { ASSERT_TRUE(testsupport::writeFile(nodes_ + '/' + name, "")); }

  // The fake ffmpeg: writes its arguments down, then succeeds for the
  // "node encoder" pairs in `works` (node by file name) and fails for any
  // other. With `hang` it sleeps instead, as a stuck driver would.
  void writeProgram(const QStringList& works, bool hang = false, const QByteArray& extra = {}) {
    QByteArray script = "#!/bin/sh\n";
    script += "printf '%s\\n' \"$*\" >> '" + QFile::encodeName(record_) + "'\n";
    script += extra;
    if (hang) script += "exec sleep 60\n";
    script += "dev=; enc=\n"
              "while [ $# -gt 0 ]; do\n"
              "  case \"$1\" in -vaapi_device) dev=$2 ;; -c:v) enc=$2 ;; esac\n"
              "  shift\n"
              "done\n"
              "case \"${dev##*/} $enc\" in\n";
    for (const QString& w : works) script += "  '" + w.toUtf8() + "') exit 0 ;;\n";
    script += "esac\necho \"no VA-API here\" >&2\nexit 1\n";
    ASSERT_TRUE(testsupport::writeFile(program_, script));
    ASSERT_TRUE(QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Vododeveda::setFFmpegProgram(program_);
  }

  QStringList calls() const {
    return QString::fromUtf8(testsupport::readFile(record_)).split('\n', Qt::SkipEmptyParts);
  }

  // Probes with a fresh object (as a new start of the application would)
  // and returns its answer.
  HardwareEncoderProbe::Answer probeOnce() {
    HardwareEncoderProbe probe(nodes_, cache_);
    probe.start();
    EXPECT_TRUE(probe.waitUntilIdle(kProbeWaitMs));
    return probe.lookup();
  }

  QTemporaryDir dir_;
  QString nodes_;
  QString program_;
  QString record_;
  QString cache_;
};

TEST_F(ProbeTest, UsesTheConfiguredProgramAndRemembersTheAnswer) {
  addNode(QStringLiteral("renderD128"));
  addNode(QStringLiteral("renderD129"));
  // Only the second node encodes, and only H.264.
  writeProgram({QStringLiteral("renderD129 h264_vaapi")});

  const HardwareEncoderProbe::Answer first = probeOnce();
  EXPECT_TRUE(first.known);
  EXPECT_EQ(first.device, nodes_ + QStringLiteral("/renderD129"));
  EXPECT_EQ(first.encoders, QStringList{QStringLiteral("h264_vaapi")});
  // Every test encode ran the configured program on the fake nodes.
  const QStringList ran = calls();
  ASSERT_FALSE(ran.isEmpty());
  for (const QString& c : ran) {
    EXPECT_TRUE(c.contains(QStringLiteral("-vaapi_device ") + nodes_ + QStringLiteral("/renderD12"))) << qPrintable(c);
  }
  EXPECT_TRUE(ran.first().contains(QLatin1String("renderD128 ")) && ran.first().contains(QLatin1String("h264_vaapi")))
      << qPrintable(ran.first());
  EXPECT_TRUE(QFileInfo::exists(cache_));

  // The next start takes the remembered answer without running anything.
  const HardwareEncoderProbe::Answer second = probeOnce();
  EXPECT_TRUE(second.known);
  EXPECT_EQ(second.device, first.device);
  EXPECT_EQ(second.encoders, first.encoders);
  EXPECT_EQ(calls(), ran);
}

TEST_F(ProbeTest, NoWorkingNodeIsRememberedAsSoftware) {
  addNode(QStringLiteral("renderD128"));
  writeProgram({});
  const HardwareEncoderProbe::Answer first = probeOnce();
  EXPECT_TRUE(first.known);
  EXPECT_TRUE(first.device.isEmpty());
  EXPECT_TRUE(first.encoders.isEmpty());
  const int ran = calls().size();
  EXPECT_GT(ran, 0);
  const HardwareEncoderProbe::Answer second = probeOnce();
  EXPECT_TRUE(second.known);
  EXPECT_TRUE(second.device.isEmpty());
  EXPECT_EQ(calls().size(), ran);
}

TEST_F(ProbeTest, AChangedKeyOrDamagedCacheProbesAgain) {
  const struct {
    const char* change;
    std::function<void(ProbeTest*)> apply;
  } cases[] = {
      {"another program version",
       [](ProbeTest* t) { t->writeProgram({QStringLiteral("renderD128 h264_vaapi")}, false, "# 7.1\n"); }},
      {"another configured program",
       [](ProbeTest* t) {
         const QString other = t->dir_.filePath(QStringLiteral("other/ffmpeg"));
         ASSERT_TRUE(QDir().mkpath(QFileInfo(other).absolutePath()));
         ASSERT_TRUE(QFile::copy(t->program_, other));
         Vododeveda::setFFmpegProgram(other);
       }},
      {"a render node added", [](ProbeTest* t) { t->addNode(QStringLiteral("renderD129")); }},
      {"a render node replaced",
       [](ProbeTest* t) {
         ASSERT_TRUE(QFile::remove(t->nodes_ + "/renderD128"));
         t->addNode(QStringLiteral("renderD129"));
       }},
      {"a damaged cache file", [](ProbeTest* t) { ASSERT_TRUE(testsupport::writeFile(t->cache_, "<plist><dict><key>")); }},
      {"a cache file of another shape",
       [](ProbeTest* t) {
         ASSERT_TRUE(testsupport::writeFile(
             t->cache_, "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    QFile::remove(record_);
    QFile::remove(cache_);
    QDir(nodes_).removeRecursively();
    QDir().mkpath(nodes_);
    addNode(QStringLiteral("renderD128"));
    writeProgram({QStringLiteral("renderD128 h264_vaapi")});
    ASSERT_EQ(probeOnce().device, nodes_ + QStringLiteral("/renderD128"));
    const int before = calls().size();
    ASSERT_GT(before, 0);
    ASSERT_EQ(probeOnce().device, nodes_ + QStringLiteral("/renderD128"));
    ASSERT_EQ(calls().size(), before);  // unchanged: remembered

    c.apply(this);
    const HardwareEncoderProbe::Answer again = probeOnce();
    EXPECT_GT(calls().size(), before);
    EXPECT_TRUE(again.known);
    // A new answer is remembered in place of the old or damaged one.
    const int after = calls().size();
    probeOnce();
    EXPECT_EQ(calls().size(), after);
  }
}

TEST_F(ProbeTest, LookupsNeverWaitForARunningProbe) {
  addNode(QStringLiteral("renderD128"));
  writeProgram({QStringLiteral("renderD128 h264_vaapi")}, /*hang=*/true);
  HardwareEncoderProbe& probe = HardwareEncoderProbe::share();
  probe.forget();
  probe.setRenderNodeFolder(nodes_);

  // The engine's lookup starts the probe and answers software at once: the
  // probe, whose first test encode hangs until the probe's limit of seconds
  // kills it, is still under way when it returns.
  EncoderChoice h264 = VideoEncoderFor(cc("H264"), true);
  EXPECT_TRUE(probe.isRunning()) << "the lookup waited for the probe";
  EXPECT_EQ(h264.encoder, QStringLiteral("libx264"));
  EXPECT_FALSE(h264.hardware);
  ASSERT_TRUE(testsupport::waitFor([&] { return !calls().isEmpty(); }, kProbeWaitMs));
  ASSERT_TRUE(probe.isRunning());

  // While the test encode hangs, every lookup still answers at once: they
  // all come back while it is the only one that has run.
  for (int i = 0; i < 20; ++i) {
    h264 = VideoEncoderFor(cc("H264"), true);
    EXPECT_FALSE(h264.hardware);
    EXPECT_TRUE(WorkingVaapiDevice().isEmpty());
  }
  EXPECT_EQ(calls().size(), 1) << "a lookup waited for the test encode";
  EXPECT_TRUE(probe.isRunning());
  EXPECT_FALSE(probe.waitUntilIdle(50));

  // Forgetting stops the hung test encode at once instead of after its limit.
  QElapsedTimer clock;
  clock.start();
  probe.forget();
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_FALSE(probe.isRunning());
}

TEST_F(ProbeTest, ATestEncodeEndsWithTheApplication) {
  // The application is killed while a test encode hangs, as on a stuck
  // driver: the encode must not stay behind.
  const QString tool = testsupport::binDir() + QStringLiteral("/vododeveda-testtool");
  ASSERT_TRUE(QFileInfo(tool).isExecutable()) << tool.toStdString();
  addNode(QStringLiteral("renderD128"));
  const QString pidFile = dir_.filePath(QStringLiteral("encode.pid"));
  writeProgram({}, /*hang=*/true, "echo $$ > '" + QFile::encodeName(pidFile) + "'\n");

  QProcess app;
  app.start(tool, {QStringLiteral("probe"), nodes_, program_});
  ASSERT_TRUE(app.waitForStarted());
  qint64 encode = 0;
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        encode = testsupport::readFile(pidFile).trimmed().toLongLong();
        return encode > 0 || app.state() != QProcess::Running;
      },
      kProbeWaitMs));
  ASSERT_GT(encode, 0) << app.readAllStandardOutput().constData() << app.readAllStandardError().constData();
  // Held while it is known to be the application's child: once it has ended,
  // init reaps it and its number may go to any process.
  const QByteArray appPid = QByteArray::number(app.processId());
  struct KillLeftover {  // whatever happens below, the encode does not stay
    testsupport::ProcessHandle encode;
    ~KillLeftover() { encode.signal(SIGKILL); }
  } guard{testsupport::ProcessHandle(
      encode, [&](qint64 p) { return testsupport::procStatField(p, 4) == appPid; })};
  ASSERT_TRUE(guard.encode.isValid()) << "the test encode " << encode << " is not the application's";
  ASSERT_FALSE(guard.encode.hasEnded());

  testsupport::signalChild(app, SIGKILL);
  ASSERT_TRUE(app.waitForFinished(10000));
  EXPECT_TRUE(testsupport::waitFor([&] { return guard.encode.hasEnded(); }, 2000))
      << "the test encode " << encode << " outlived the application";
}

TEST_F(ProbeTest, TheEngineUsesTheHardwareEncoderOnceFound) {
  addNode(QStringLiteral("renderD128"));
  writeProgram({QStringLiteral("renderD128 h264_vaapi")});
  HardwareEncoderProbe& probe = HardwareEncoderProbe::share();
  probe.forget();
  probe.setRenderNodeFolder(nodes_);
  probe.start();
  ASSERT_TRUE(probe.waitUntilIdle(kProbeWaitMs));

  const EncoderChoice h264 = VideoEncoderFor(cc("H264"), true);
  EXPECT_EQ(h264.encoder, QStringLiteral("h264_vaapi"));
  EXPECT_TRUE(h264.hardware);
  EXPECT_EQ(h264.device, nodes_ + QStringLiteral("/renderD128"));
  EXPECT_EQ(WorkingVaapiDevice(), nodes_ + QStringLiteral("/renderD128"));
  // Not allowed, or not found working: software.
  EXPECT_FALSE(VideoEncoderFor(cc("H264"), false).hardware);
  EXPECT_EQ(VideoEncoderFor(cc("HEVC"), true).encoder, QStringLiteral("libx265"));
  EXPECT_FALSE(VideoEncoderFor(cc("MP4V"), true).hardware);

  // A conversion that may accelerate names the node the encoder works on.
  const auto info = OVMediaFileInfo::initWithMediaFilePath(testsupport::fixtureMp4());
  ASSERT_TRUE(info && info->isValid());
  const auto item = IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
  ASSERT_TRUE(item);
  tagEncodeParamEx p{};
  p.dwFourCC = cc("MMP4");
  p.video.dwFourCC = cc("H264");
  p.audio.dwFourCC = cc("AAC ");
  item->setEncodeParam(&p);
  ConversionOptions options;
  options.accelerateAllowed = true;
  const FFmpegJob job = BuildConversionJob(*item, dir_.filePath(QStringLiteral("out.mp4")), options);
  ASSERT_TRUE(job.error.isEmpty()) << qPrintable(job.error);
  EXPECT_TRUE(job.usesHardwareEncoder);
  const qsizetype at = job.arguments.indexOf(QStringLiteral("-vaapi_device"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(job.arguments.value(at + 1), nodes_ + QStringLiteral("/renderD128"));

  // The answer belongs to that program: another one is not taken for it.
  Vododeveda::setFFmpegProgram(QStringLiteral("/nonexistent/ffmpeg"));
  EXPECT_FALSE(VideoEncoderFor(cc("H264"), true).hardware);
}

}  // namespace
