/*
 * Turns each delegate call into an Event and appends it under a mutex, so tests can examine a
 * job's course from another thread. Stop and all-finish also set the atomic flag that waitForEnd()
 * polls, while a plain finish does not end the wait. The queries work on the locked list or on a
 * copy of it. The dvdtest helpers run outside programs and read folders to compare what the jobs
 * produced.
 */
#include "CopyJobRecorder.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include "MainThread.h"
#include "TestSupport.h"

// The status and the thread are taken before the lock, so the mutex is not held while calling into
// the controller.
void CopyJobRecorder::add(Event e) {
  e.status = ctrl_->curDVDStatus();
  e.onMainThread = platform::MainThread::isMainThread();
  std::lock_guard<std::mutex> l(mutex_);
  events_.push_back(e);
}

void CopyJobRecorder::dvdControlDidRecieveProgress(MediaDVDController*, double progress) {
  Event e(Event::Progress);
  e.progress = progress;
  add(e);
  // Runs after add() has released the mutex, so the callback may call count() or events().
  if (onProgress) onProgress(ctrl_->curDVDStatus(), progress);
}

void CopyJobRecorder::dvdControlDidFinish(MediaDVDController*, const BurnhollowError* error) {
  Event e(Event::Finish);
  // A null error means the step succeeded. Otherwise it is copied, so it can be read after this
  // call returns.
  if (error) {
    e.hasError = true;
    e.error = *error;
  }
  add(e);
}

void CopyJobRecorder::dvdControlDidStop(MediaDVDController*) {
  add(Event(Event::Stop));
  // Set after the event is stored, so whoever sees the end also finds its event.
  ended_ = true;
}

void CopyJobRecorder::dvdControlAllFinish(MediaDVDController*) {
  add(Event(Event::AllFinish));
  ended_ = true;
}

std::optional<bool> CopyJobRecorder::dvdControlAllReadyToBurn(MediaDVDController*) {
  add(Event(Event::AskBurn));
  if (onAsk) onAsk();
  // An unset answer and an answer of nullopt both come out as nullopt; only a stored true or false
  // is passed on.
  return answer ? *answer : std::nullopt;
}

void CopyJobRecorder::dvdControlDvdInOut(MediaDVDController*, bool inserted,
                                         const QString& stateInfo) {
  Event e(Event::InOut);
  // Disc events reuse the progress field: 1 for inserted, 0 for removed.
  e.progress = inserted ? 1 : 0;
  e.info = stateInfo;
  add(e);
}

// The flag stays set until clear(), so waiting for a second job without clearing returns at once.
bool CopyJobRecorder::waitForEnd(int timeoutMs) {
  return testsupport::waitFor([this] { return ended_.load(); }, timeoutMs);
}

int CopyJobRecorder::count(Event::Kind kind) const {
  std::lock_guard<std::mutex> l(mutex_);
  int n = 0;
  for (const Event& e : events_)
    if (e.kind == kind) ++n;
  return n;
}

int CopyJobRecorder::progressReports(int status) const {
  std::lock_guard<std::mutex> l(mutex_);
  int n = 0;
  for (const Event& e : events_)
    if (e.kind == Event::Progress && e.status == status) ++n;
  return n;
}

std::vector<CopyJobRecorder::Event> CopyJobRecorder::events() const {
  std::lock_guard<std::mutex> l(mutex_);
  return events_;
}

std::vector<BurnhollowError> CopyJobRecorder::errors() const {
  std::vector<BurnhollowError> out;
  // No lock here: events() takes the mutex itself, and locking it twice on one thread is not
  // allowed.
  for (const Event& e : events())
    if (e.kind == Event::Finish && e.hasError) out.push_back(e.error);
  return out;
}

QString CopyJobRecorder::firstErrorText() const {
  const std::vector<BurnhollowError> errs = errors();
  return errs.empty() ? QString()
                      : errs.front().userInfo.value(MediaDVDErrorDescriptionKey).toString();
}

void CopyJobRecorder::clear() {
  std::lock_guard<std::mutex> l(mutex_);
  events_.clear();
  ended_ = false;
}

namespace dvdtest {

QStringList lsdvdTitles(const QString& path) {
  QByteArray out;
  if (testsupport::runProgram(QStringLiteral("lsdvd"), {path}, &out) != 0) return {};
  QStringList titles;
  // "Title: 01, Length: 00:00:04.004 ..." becomes "01 00:00:04.004"; lines of any other form are
  // skipped.
  static const QRegularExpression re(QStringLiteral("^Title: (\\d+), Length: ([0-9:.]+)"));
  for (const QByteArray& line : out.split('\n')) {
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(line));
    if (m.hasMatch()) titles << m.captured(1) + QLatin1Char(' ') + m.captured(2);
  }
  return titles;
}

// The map is ordered by name, so two results compare equal whatever order the folders list their
// files in. Subfolders are not entered.
QMap<QString, QByteArray> videoTsFiles(const QString& dir) {
  QMap<QString, QByteArray> out;
  QDirIterator it(dir + QStringLiteral("/VIDEO_TS"), QDir::Files);
  while (it.hasNext()) {
    const QString f = it.next();
    QFile file(f);
    // An unreadable file is left out and so shows as missing in a comparison.
    if (!file.open(QIODevice::ReadOnly)) continue;
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&file);
    out.insert(QFileInfo(f).fileName(), h.result().toHex());
  }
  return out;
}

QString dvdbackupMirror(const QString& source, const QString& work) {
  QDir().mkpath(work);
  // The name given with -n fixes the folder dvdbackup creates, so the returned path is known
  // beforehand.
  if (testsupport::runProgram(QStringLiteral("dvdbackup"),
                              {"-M", "-n", "MIRROR", "-i", source, "-o", work}, nullptr, nullptr,
                              120000) != 0)
    return {};
  return work + QStringLiteral("/MIRROR");
}

QStringList hiddenTargetsIn(const QString& folder) {
  QStringList out;
  // Without the Hidden flag, names starting with a dot would not be listed at all. A name such as
  // ".copy.part-abcdef" matches.
  for (const QString& n : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                 QDir::NoDotAndDotDot))
    if (n.startsWith(QLatin1Char('.')) && n.contains(QLatin1String(".part-"))) out << n;
  return out;
}

QString freshFolder(const QString& name) {
  const QString path = testsupport::homeDir() + QStringLiteral("/") + name;
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path;
}

bool extractIso(const QString& iso, const QString& folder) {
  QDir().mkpath(folder);
  return testsupport::runProgram(QStringLiteral("xorriso"),
                                 {"-osirrox", "on", "-indev", iso, "-extract", "/", folder},
                                 nullptr, nullptr, 120000) == 0;
}

}  // namespace dvdtest
