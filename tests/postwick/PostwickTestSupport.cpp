#include "PostwickTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QVariant>
#include <chrono>
#include <cstdlib>

#include "Bundle.h"
#include "PropertyList.h"

namespace postwicktest {

const char kScriptPrelude[] = R"PY(
import json, os, threading
_LOG_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "calls.jsonl")
_LOG_LOCK = threading.Lock()

def log(name, *args):
    with _LOG_LOCK, open(_LOG_PATH, "a", encoding="utf-8") as f:
        f.write(json.dumps([name] + list(args)) + "\n")
)PY";

namespace {
bool g_processHasScript = false;
}

bool ScriptTest::useScript(const Setup& setup) {
  if (g_processHasScript) {
    // This process already runs another test's script: run this test again
    // alone in a process of its own.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QStringLiteral("--gtest_filter=%1.%2")
            .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {filter});
    EXPECT_TRUE(child.waitForStarted(60000));
    EXPECT_TRUE(child.waitForFinished(600000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    return false;
  }
  g_processHasScript = true;

  // A folder name with a quote and non-ASCII letters: the framework must
  // take it as a value, never as part of Python source.
  dir_.emplace(QDir::tempPath() + QStringLiteral("/postwick it's \u00fcber-XXXXXX"));
  EXPECT_TRUE(dir_->isValid());
  if (!dir_->isValid()) return true;

  const QString original = platform::Bundle::main().resourcePath() + QStringLiteral("/Info.plist");
  std::optional<QVariant> info = platform::PropertyList::readFile(original);
  EXPECT_TRUE(info.has_value()) << original.toStdString();
  QVariantMap plist = info ? info->toMap() : QVariantMap();
  plist.remove(QStringLiteral("UploadServiceEndpoints"));
  if (setup.endpoints) plist.insert(QStringLiteral("UploadServiceEndpoints"), *setup.endpoints);
  EXPECT_TRUE(platform::PropertyList::writeFile(dir_->filePath(QStringLiteral("Info.plist")), plist,
                                                platform::PropertyList::Format::Xml));

  const QString folder = dir_->filePath(QStringLiteral("pysocialnetwork"));
  EXPECT_TRUE(QDir().mkpath(folder));
  if (setup.script) {
    QByteArray text = setup.raw ? QByteArray() : QByteArray(kScriptPrelude);
    text += setup.script;
    EXPECT_TRUE(testsupport::writeFile(folder + QStringLiteral("/authupload.py"), text));
  }
  if (setup.realScript) {
    const QDir real(testsupport::sourceDir() + QStringLiteral("/resources/pysocialnetwork"));
    const QStringList scripts = real.entryList({QStringLiteral("*.py")}, QDir::Files);
    EXPECT_TRUE(scripts.contains(QStringLiteral("authupload.py")));
    for (const QString& name : scripts)
      EXPECT_TRUE(QFile::copy(real.filePath(name), folder + QLatin1Char('/') + name));
  }
  for (const auto& [name, contents] : setup.moduleFiles)
    EXPECT_TRUE(testsupport::writeFile(folder + QLatin1Char('/') + name, contents));

  resourcesGuard_.emplace("RAZODEV_RESOURCES");
  ::setenv("RAZODEV_RESOURCES", QFile::encodeName(dir_->path()).constData(), 1);
  platform::Bundle::main().reload();
  return true;
}

QList<QJsonArray> ScriptTest::calls() const {
  QList<QJsonArray> list;
  if (!dir_) return list;
  const QByteArray data =
      testsupport::readFile(dir_->filePath(QStringLiteral("pysocialnetwork/calls.jsonl")));
  for (const QByteArray& line : data.split('\n'))
    if (!line.isEmpty()) list.append(QJsonDocument::fromJson(line).array());
  return list;
}

QStringList ScriptTest::callNames() const {
  QStringList names;
  for (const QJsonArray& call : calls()) names.append(call.at(0).toString());
  return names;
}

bool ScriptTest::waitForCall(const QString& name, int timeoutMs) const {
  return testsupport::waitFor([&] { return callNames().contains(name); }, timeoutMs);
}

long CallbackLog::record(void* user, unsigned int code, int value, char* text) {
  auto* log = static_cast<CallbackLog*>(user);
  Event event{code, value, text == nullptr, text ? std::string(text) : std::string()};
  if (log->onEvent) log->onEvent(event);
  {
    std::lock_guard lock(log->mutex_);
    log->events_.push_back(std::move(event));
  }
  log->changed_.notify_all();
  return 0;
}

std::vector<CallbackLog::Event> CallbackLog::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

bool CallbackLog::waitUntil(const std::function<bool(const std::vector<Event>&)>& pred,
                            int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return pred(events_); });
}

bool CallbackLog::waitFor(unsigned int code, const std::string& text, int timeoutMs) const {
  return waitUntil(
      [&](const std::vector<Event>& events) {
        for (const Event& e : events)
          if (e.code == code && e.text == text) return true;
        return false;
      },
      timeoutMs);
}

}  // namespace postwicktest
