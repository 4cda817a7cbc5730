// A client product of the suite for the helper's update tests: an
// application folder program (this program beside resources/Info.plist) that
//   - holds the one-copy lock of its bundle id while it runs (so the helper
//     and the install tool see it running),
//   - writes its record for the helper's product registry (PID, Version,
//     ExecutableFile = its folder),
//   - serves its endpoint for the helper's events and answers them as its
//     options say,
//   - appends one line per thing that happened to a log file the test reads.
//
//   zivezoz-fakeproduct [--log FILE] [--upgrade-answer YES|NO|ignore]
//                       [--bind-answer YES|NO] [--helper-id ID] [--stay]
//                       [--announce]
//
// Without arguments (the install tool reopens it that way) the options come
// from $ZIVEZOZ_FAKEPRODUCT_ARGS (split at blanks); the log file defaults to
// $ZIVEZOZ_FAKEPRODUCT_LOG.
//
// --announce: once it runs, the product tells the helper that it started
// (OVHPHelperControl start:prodeuctVersion:processId:), as a client does.
//
// Log lines (fields separated by "|"):
//   started|<bundle id>|<CFBundleVersion>|<pid>
//   locked-out|<bundle id>          another copy holds the lock (exit 3)
//   event|<class>|<selector>|<arg>|<arg>...
//   sent|<class>|<selector>|<status>
//   quit|<version>
//
// An upgrade question (productUpgradeCallBack::::) is answered with
// productReadyToUpgrade:versionID:ready: (its PID, its version, the answer);
// after "YES" the product quits (unless --stay), so that the install tool can
// replace it. A bind-app question (helperAskInstallBindApp::) is answered with
// installApplication:: (its PID, the answer).

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "Bundle.h"
#include "OVHPEventConnection.h"
#include "OVHPHelper.h"
#include "OVHPHelperEventDelegate.h"
#include "OVHPHelperEventReceiver.h"
#include "SingleInstance.h"

namespace {

struct Options {
  QString log;
  QString upgradeAnswer;
  QString bindAnswer;
  QString helperId = QStringLiteral("com.zadovizo.helper_compact");
  bool stay = false;
  bool announce = false;
};

Options parse(QStringList args) {
  Options o;
  o.log = qEnvironmentVariable("ZIVEZOZ_FAKEPRODUCT_LOG");
  if (args.isEmpty())
    args = qEnvironmentVariable("ZIVEZOZ_FAKEPRODUCT_ARGS")
               .split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args.at(i);
    const QString next = args.value(i + 1);
    if (a == QLatin1String("--log")) {
      o.log = next;
      ++i;
    } else if (a == QLatin1String("--upgrade-answer")) {
      o.upgradeAnswer = next;
      ++i;
    } else if (a == QLatin1String("--bind-answer")) {
      o.bindAnswer = next;
      ++i;
    } else if (a == QLatin1String("--helper-id")) {
      o.helperId = next;
      ++i;
    } else if (a == QLatin1String("--stay")) {
      o.stay = true;
    } else if (a == QLatin1String("--announce")) {
      o.announce = true;
    }
  }
  return o;
}

class FakeProduct : public OVHPHelperEventDelegate {
 public:
  explicit FakeProduct(Options options) : options_(std::move(options)) {
    const auto& bundle = platform::Bundle::main();
    bundleId_ = bundle.bundleIdentifier();
    version_ = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
    pid_ = bundle.objectForInfoDictionaryKey(QStringLiteral("PID")).toString();
  }

  QString bundleId() const { return bundleId_; }
  QString version() const { return version_; }
  QString pid() const { return pid_; }
  bool announces() const { return options_.announce; }

  void log(const QStringList& fields) const {
    if (options_.log.isEmpty()) return;
    QFile f(options_.log);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write(fields.join(QLatin1Char('|')).toUtf8() + '\n');
  }

  std::optional<QString> helperEvent(const QString& className, const QString& selector,
                                     const QStringList& args, const QString&) override {
    log(QStringList{QStringLiteral("event"), className, selector} + args);
    if (selector == QLatin1String("productUpgradeCallBack::::") &&
        !options_.upgradeAnswer.isEmpty()) {
      // Answered once this event's reply has left.
      QTimer::singleShot(0, [this] {
        send(QStringLiteral("OVHPUpgradeByHelper"),
             QStringLiteral("productReadyToUpgrade:versionID:ready:"),
             {pid_, version_, options_.upgradeAnswer});
        if (options_.upgradeAnswer == QLatin1String("YES") && !options_.stay) quit();
      });
    } else if (selector == QLatin1String("helperAskInstallBindApp::") &&
               !options_.bindAnswer.isEmpty()) {
      QTimer::singleShot(0, [this] {
        send(QStringLiteral("OVHPHelperControl"), QStringLiteral("installApplication::"),
             {pid_, options_.bindAnswer});
      });
    }
    return std::nullopt;
  }

  void send(const QString& className, const QString& selector, const QStringList& args) const {
    OVHPEventConnection connection;
    OVHPEventConnection::Status status = connection.open(options_.helperId, 0, 10000);
    if (status == OVHPEventConnection::Status::Ok) {
      OVHPEventFrame::Reply reply;
      status = connection.call({className, selector, args, bundleId_}, &reply, 30000);
      if (status == OVHPEventConnection::Status::Ok && reply.isError())
        log({QStringLiteral("refused"), className, selector, reply.text});
    }
    log({QStringLiteral("sent"), className, selector,
         QString::fromLatin1(OVHPEventConnection::statusName(status))});
  }

  void quit() const {
    log({QStringLiteral("quit"), version_});
    QCoreApplication::exit(0);
  }

 private:
  Options options_;
  QString bundleId_;
  QString version_;
  QString pid_;
};

int g_signalPipe[2] = {-1, -1};
void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Its own resources beside it, never those of whoever started it.
  ::unsetenv("RAZODEV_RESOURCES");
  QCoreApplication app(argc, argv);
  const Options options = parse(app.arguments().mid(1));
  FakeProduct product(options);
  if (product.bundleId().isEmpty()) {
    std::fprintf(stderr, "zivezoz-fakeproduct: no resources/Info.plist beside the program\n");
    return 2;
  }

  platform::SingleInstance lock(platform::SingleInstance::keyForIdentifier(product.bundleId()));
  if (!lock.tryBecomePrimary()) {
    product.log({QStringLiteral("locked-out"), product.bundleId()});
    return 3;
  }
  OVHPHelper::writeClientRecord();

  OVHPHelperEventReceiver receiver;
  receiver.setDelegate(&product);
  if (!receiver.listen(product.bundleId())) {
    std::fprintf(stderr, "zivezoz-fakeproduct: cannot listen for the helper's events\n");
    return 4;
  }

  // SIGTERM ends it like a quit.
  if (::pipe(g_signalPipe) == 0) {
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, [&product] { product.quit(); });
    std::signal(SIGTERM, onSignal);
  }

  product.log({QStringLiteral("started"), product.bundleId(), product.version(),
               QString::number(QCoreApplication::applicationPid())});
  if (product.announces())
    QTimer::singleShot(0, [&product] {
      product.send(
          QStringLiteral("OVHPHelperControl"), QStringLiteral("start:prodeuctVersion:processId:"),
          {product.pid(), product.version(), QString::number(QCoreApplication::applicationPid())});
    });
  const int rc = app.exec();
  receiver.setDelegate(nullptr);
  return rc;
}
