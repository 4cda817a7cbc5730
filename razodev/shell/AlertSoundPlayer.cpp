#include "AlertSoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "Bundle.h"
#include "IM_Logger.h"

namespace {

AlertSoundPlayer::PlayHook& hook() {
  static AlertSoundPlayer::PlayHook h;
  return h;
}

}  // namespace

void AlertSoundPlayer::setPlayHook(PlayHook h) { hook() = std::move(h); }

QStringList AlertSoundPlayer::playerPrograms() {
  return {QStringLiteral("pw-play"), QStringLiteral("paplay"), QStringLiteral("aplay")};
}

bool AlertSoundPlayer::playResource(const QString& name, const QString& type) {
  try {
    const QString path = platform::Bundle::main().pathForResource(name, type);
    if (path.isEmpty()) {
      IM_Logger::share().info("%s no sound resource %s.%s", __func__, qPrintable(name),
                              qPrintable(type));
      return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = file.readAll();
    if (data.isEmpty()) return false;
    if (hook()) {
      hook()(path, data);
      return true;
    }
    QString program;
    for (const QString& candidate : playerPrograms()) {
      program = QStandardPaths::findExecutable(candidate);
      if (!program.isEmpty()) break;
    }
    if (program.isEmpty()) return false;
    // The player reads its own copy; it outlives this call and removes
    // nothing, so the copy goes into the temporary folder under a fixed name.
    const QString copy =
        QDir(QDir::tempPath())
            .filePath(QStringLiteral("razodev-%1-%2.%3")
                          .arg(QString::number(QCoreApplication::applicationPid()), name, type));
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size())
      return false;
    out.close();
    qint64 pid = 0;
    return QProcess::startDetached(program, {copy}, QString(), &pid);
  } catch (...) {
    // A sound is a courtesy: nothing about it may disturb the end of a run.
    return false;
  }
}
