#include "OVHPHelperEventReceiver.h"

#include "IM_Logger.h"
#include "OVHPEventEndpoint.h"
#include "OVHPHelperEventDelegate.h"

namespace {
struct Event {
  const char* className;
  const char* selector;
};
constexpr Event kEvents[] = {
    {"OVHPHelperControl", "checkServerOpenCallBack::::"},
    {"OVHPHelperControl", "helperExitNotify:"},
    {"OVHPHelperControl", "helperAskInstallBindApp::"},
    {"OVHPHelperControl", "bindAppHasDownloaded::"},
    {"OVHPHelperControl", "uploadProcessPercent::"},
    {"OVHPUpgradeByHelper", "productUpgradeCallBack::::"},
};
}  // namespace

OVHPHelperEventReceiver::OVHPHelperEventReceiver() = default;
OVHPHelperEventReceiver::~OVHPHelperEventReceiver() = default;

bool OVHPHelperEventReceiver::listen(const QString& bundleId) {
  auto endpoint = std::make_unique<OVHPEventEndpoint>();
  endpoint->setHandler([this](const OVHPEventFrame::Request& r) { return handle(r); });
  if (!endpoint->listen(bundleId)) return false;
  endpoint_ = std::move(endpoint);
  return true;
}

void OVHPHelperEventReceiver::close() { endpoint_.reset(); }
bool OVHPHelperEventReceiver::isListening() const { return endpoint_ && endpoint_->isListening(); }
QString OVHPHelperEventReceiver::path() const { return endpoint_ ? endpoint_->path() : QString(); }

OVHPEventFrame::Reply OVHPHelperEventReceiver::handle(const OVHPEventFrame::Request& request) {
  const Event* event = nullptr;
  bool knownClass = false;
  for (const Event& e : kEvents) {
    if (request.className != QLatin1String(e.className)) continue;
    knownClass = true;
    if (request.selector == QLatin1String(e.selector)) event = &e;
  }
  if (!knownClass) return OVHPEventFrame::Reply::error(QStringLiteral("unknown class"));
  if (!event) return OVHPEventFrame::Reply::error(QStringLiteral("unknown selector"));
  const int arity = int(request.selector.count(QLatin1Char(':')));
  if (request.args.size() > arity)
    return OVHPEventFrame::Reply::wrongArity(request.selector, arity, int(request.args.size()));
  QStringList args = request.args;
  while (args.size() < arity) args << QString();
  if (!delegate_) {
    IM_Logger::share().info(
        QStringLiteral("helper event %1 %2 (%3)")
            .arg(request.className, request.selector, args.join(QStringLiteral(", "))));
    return OVHPEventFrame::Reply::none();
  }
  const std::optional<QString> reply =
      delegate_->helperEvent(request.className, request.selector, args, request.sender);
  return reply ? OVHPEventFrame::Reply::withText(*reply) : OVHPEventFrame::Reply::none();
}
