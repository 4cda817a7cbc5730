// A helper program for the conversion engine tests: it plays an application
// that is killed in the middle of a conversion or of the hardware probe.
//
//   vododeveda-testtool convert <source> <output>
//       Converts <source> to <output> (H.264/AAC in MP4, 1280x720) and
//       prints "converting" once ffmpeg reports progress. Runs until it is
//       killed; when the conversion ends first it prints "ended <state>" and
//       exits 3.
//   vododeveda-testtool probe <render node folder> <ffmpeg program>
//       Starts the hardware encoder probe of the nodes with that program
//       (remembering nothing) and prints "probing". Runs until it is killed;
//       when the probe ends first it prints "ended" and exits 3.

#include "HardwareEncoderProbe.h"
#include "IM_ConvertTask.h"
#include "OVMediaFileInfo.h"
#include "Vododeveda.h"
#include "VuvavadorFunctions.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void say(const QByteArray& line) {
  std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int usage() {
  std::fprintf(stderr,
               "usage: vododeveda-testtool convert <source> <output>\n"
               "       vododeveda-testtool probe <render node folder> <ffmpeg program>\n");
  return 2;
}

int runProbe(QCoreApplication& app, const QString& nodes, const QString& program) {
  Vododeveda::setFFmpegProgram(program);
  HardwareEncoderProbe probe(nodes, QString());
  probe.start();
  say("probing");
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &app, [&] {
    if (probe.isRunning()) return;
    say("ended");
    QCoreApplication::exit(3);
  });
  poll.start(50);
  return app.exec();
}

class Reporter : public IM_ConvertTaskDelegate {
 public:
  void mediaConvertProgressTask(IM_ConvertTask* task) override {
    if (said_ || task->progressPercent() <= 0) return;
    said_ = true;
    say("converting");
  }
  void mediaConvertEndTask(IM_ConvertTask* task) override {
    say("ended " + QByteArray::number(task->state()) + " " + task->lastErrorString().toUtf8());
    QCoreApplication::exit(3);
  }

 private:
  bool said_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() == 3 && args[0] == QLatin1String("probe")) return runProbe(app, args[1], args[2]);
  if (args.size() != 3 || args[0] != QLatin1String("convert")) return usage();

  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(args[1]);
  if (!info || !info->isValid() || info->programInfos().count() == 0) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
    return 2;
  }
  IM_MediaItemPtr item = IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
  auto record = std::make_unique<tagEncodeParamEx>();  // zeroed
  record->dwFourCC = StringToFourCC(QStringLiteral("MMP4"));
  record->video.dwFourCC = StringToFourCC(QStringLiteral("H264"));
  record->video.nWidth = 1280;
  record->video.nHeight = 720;
  record->video.dFrameRate = 25;
  record->video.nBitrate = 2000000;
  record->video.nMaxBitrate = 4000000;
  record->video.nResizeStyle = 1;
  record->audio.dwFourCC = StringToFourCC(QStringLiteral("AAC "));
  record->audio.nSampleRate = 44100;
  record->audio.nChannels = 2;
  record->audio.nBitrate = 128000;
  record->audio.nBitsPerSample = 16;
  item->setEncodeParam(record.get());

  Reporter reporter;
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, args[2], &reporter, true);
  if (!task) return 2;
  task->start();
  const int rc = app.exec();
  task.reset();
  return rc;
}
