// What a start of the real program maps by the time its window is drawn: none
// of the libraries that only a sign-in, an upload or a player needs (the web
// engine, the sharing framework with its interpreter, libmpv, libavfilter),
// which come with the first use of those.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include "FirstPaintReporter.h"
#include "TestSupport.h"

namespace {

// The files mapped into the process.
QSet<QString> mappedFiles(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  QSet<QString> files;
  if (!maps.open(QIODevice::ReadOnly)) return files;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const qsizetype slash = line.indexOf('/');
    if (slash >= 0) files.insert(QFileInfo(QString::fromLocal8Bit(line.mid(slash))).fileName());
  }
  return files;
}

TEST(StartupLibraries, TheDrawnWindowMapsNothingOfTheWebEngineTheInterpreterOrThePlayers) {
  const QString program = testsupport::binDir() + "/razodev";
  ASSERT_TRUE(QFileInfo(program).isExecutable());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(FirstPaintReporter::kEnvironmentVariable, "1");
  QProcess p;
  p.setProcessEnvironment(env);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(program, {});
  ASSERT_TRUE(p.waitForStarted());
  QByteArray err;
  QElapsedTimer waited;
  waited.start();
  // Long enough for the window to show even under the sanitizers.
  while (waited.elapsed() < 45000 && p.state() == QProcess::Running &&
         !err.contains("razodev-first-paint:")) {
    p.waitForReadyRead(100);
    err += p.readAllStandardError();
  }
  ASSERT_TRUE(err.contains("razodev-first-paint:")) << err.toStdString();

  const QSet<QString> files = mappedFiles(p.processId());
  // What the window itself is drawn with is there.
  bool widgets = false;
  for (const QString& file : files)
    widgets = widgets || file.startsWith(QLatin1String("libQt6Widgets"));
  EXPECT_TRUE(widgets) << QStringList(files.values()).join(QLatin1Char(' ')).toStdString();
  for (const char* unwanted : {"libQt6WebEngineCore", "libQt6WebEngineWidgets", "libpython3",
                               "libPostwick", "librazodev-sharing", "libmpv", "libavfilter"}) {
    for (const QString& file : files)
      EXPECT_FALSE(file.startsWith(QLatin1String(unwanted))) << file.toStdString();
  }

  p.terminate();
  EXPECT_TRUE(p.waitForFinished(20000));
}

}  // namespace
