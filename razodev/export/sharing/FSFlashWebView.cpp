#include "FSFlashWebView.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>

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
  } else {
    QMetaObject::invokeMethod(
        this, [this, call] { callMethod(call); }, Qt::BlockingQueuedConnection);
  }
  return lastScriptResult();
}

void FSFlashWebView::callMethod(const QVariantMap& call) {
  const QString name = call.value(QStringLiteral("name")).toString();
  const QJsonArray args =
      QJsonArray::fromVariantList(call.value(QStringLiteral("arguments")).toList());
  const QString nameJson =
      QString::fromUtf8(QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact));
  const QString argsJson = QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
  // The name and the arguments go in as JSON values, never as script text.
  const QString script = QStringLiteral(
                             "(function(){var f=window[%1[0]];"
                             "return (typeof f==='function')?f.apply(window,%2):undefined;})()")
                             .arg(nameJson, argsJson);
  QEventLoop loop;
  auto result = std::make_shared<QVariant>();
  auto done = std::make_shared<bool>(false);
  QPointer<QEventLoop> loopGuard(&loop);
  page()->runJavaScript(script, [result, done, loopGuard](const QVariant& v) {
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
