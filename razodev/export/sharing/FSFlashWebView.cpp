#include "FSFlashWebView.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <QWebEnginePage>
#include <memory>

#include "WebEngineSetup.h"

namespace {
QMutex g_stateMutex;
QVariant g_retID;
int g_newFrameRate = 16;
bool g_canDrawRect = true;
int g_count = 0;

// An answer that never comes (a page gone, a script that hangs) ends the
// wait after this long.
constexpr int kScriptAnswerLimitMs = 30000;
}  // namespace

FSFlashWebView::FSFlashWebView(QWidget* parent) : QWebEngineView(parent) {
  setPage(new QWebEnginePage(platform::WebEngineSetup::offTheRecordProfile(), this));
  for (QObject* child : children())
    if (child->isWidgetType()) child->installEventFilter(this);
}

QVariant FSFlashWebView::callWebScriptMethod(const QString& name, const QVariantList& arguments) {
  const QVariantMap call{{QStringLiteral("name"), name}, {QStringLiteral("arguments"), arguments}};
  if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
    callMethod(call);
    return lastScriptResult();
  }
  // From another thread the script is started on the main thread, which then
  // goes back to its own event loop, where the engine delivers the answer;
  // this thread waits for it. A local loop on the main thread would be run
  // from inside the delivery of this very call, and there the engine's
  // answer can stay undelivered until the limit.
  struct Answer {
    QMutex mutex;
    QWaitCondition arrived;
    bool started = false;
    bool done = false;
    QVariant value;
  };
  // Dropped with the queued call: if the view goes away before the call
  // starts, the call is thrown away unrun and the caller stops waiting.
  struct DropGuard {
    std::shared_ptr<Answer> answer;
    ~DropGuard() {
      QMutexLocker lock(&answer->mutex);
      if (answer->started) return;
      answer->done = true;
      answer->arrived.wakeAll();
    }
  };
  auto answer = std::make_shared<Answer>();
  auto guard = std::make_shared<DropGuard>();
  guard->answer = answer;
  const QString script = scriptFor(call);
  QMetaObject::invokeMethod(
      this,
      [this, script, answer, guard = std::move(guard)] {
        {
          QMutexLocker lock(&answer->mutex);
          answer->started = true;
        }
        page()->runJavaScript(script, [answer](const QVariant& v) {
          QMutexLocker lock(&answer->mutex);
          answer->value = v;
          answer->done = true;
          answer->arrived.wakeAll();
        });
      },
      Qt::QueuedConnection);
  QVariant value;
  {
    QMutexLocker lock(&answer->mutex);
    QDeadlineTimer deadline(kScriptAnswerLimitMs);
    while (!answer->done && answer->arrived.wait(&answer->mutex, deadline)) {
    }
    if (answer->done) value = answer->value;
  }
  QMutexLocker lock(&g_stateMutex);
  g_retID = value;
  return value;
}

QString FSFlashWebView::scriptFor(const QVariantMap& call) {
  const QString name = call.value(QStringLiteral("name")).toString();
  const QJsonArray args =
      QJsonArray::fromVariantList(call.value(QStringLiteral("arguments")).toList());
  const QString nameJson =
      QString::fromUtf8(QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact));
  const QString argsJson = QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
  // The name and the arguments go in as JSON values, never as script text.
  return QStringLiteral(
             "(function(){var f=window[%1[0]];"
             "return (typeof f==='function')?f.apply(window,%2):undefined;})()")
      .arg(nameJson, argsJson);
}

void FSFlashWebView::callMethod(const QVariantMap& call) {
  QEventLoop loop;
  auto result = std::make_shared<QVariant>();
  auto done = std::make_shared<bool>(false);
  QPointer<QEventLoop> loopGuard(&loop);
  page()->runJavaScript(scriptFor(call), [result, done, loopGuard](const QVariant& v) {
    *result = v;
    *done = true;
    if (loopGuard) loopGuard->quit();
  });
  if (!*done) {
    QTimer::singleShot(kScriptAnswerLimitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  QMutexLocker lock(&g_stateMutex);
  g_retID = *result;
}

void FSFlashWebView::setFlashFrame(int frameRate) {
  QMutexLocker lock(&g_stateMutex);
  g_newFrameRate = frameRate;
}

void FSFlashWebView::setCanDrawRect(bool canDraw) {
  QMutexLocker lock(&g_stateMutex);
  g_canDrawRect = canDraw;
}

bool FSFlashWebView::shouldDrawFrame() {
  QMutexLocker lock(&g_stateMutex);
  if (!g_canDrawRect) return false;
  switch (g_newFrameRate) {
    case 8:
      return ++g_count % 3 == 0;
    case 12:
      return ++g_count % 2 != 0;
    case 16:
      return ++g_count % 3 != 0;
    default:
      return true;
  }
}

QVariant FSFlashWebView::lastScriptResult() {
  QMutexLocker lock(&g_stateMutex);
  return g_retID;
}

void FSFlashWebView::resetFrameState() {
  QMutexLocker lock(&g_stateMutex);
  g_newFrameRate = 16;
  g_canDrawRect = true;
  g_count = 0;
  g_retID = QVariant();
}

void FSFlashWebView::childEvent(QChildEvent* event) {
  QWebEngineView::childEvent(event);
  if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
}

bool FSFlashWebView::eventFilter(QObject* watched, QEvent* event) {
  // The page's pictures are painted by the view's render child.
  if (event->type() == QEvent::Paint && !shouldDrawFrame()) return true;
  return QWebEngineView::eventFilter(watched, event);
}
