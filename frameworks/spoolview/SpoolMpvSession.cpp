#include "SpoolMpvSession.h"

#include <QByteArray>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <atomic>
#include <list>
#include <vector>

#include "IM_Logger.h"
#include "SpoolLibraries.h"
#include "SpoolSwRenderer.h"

namespace {

// libmpv's functions. A core exists only once they are loaded, so every call
// made for a core finds them.
const SpoolMpvFunctions& mpvLib() { return *SpoolLibraries::mpv(); }

// Events handled in one pass before the rest is left to the next turn of
// the event loop, so a flood of reports never starves the user interface.
constexpr int kEventsPerPass = 200;

QVariant variantFromNode(const mpv_node& node) {
  switch (node.format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
      return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
      return bool(node.u.flag);
    case MPV_FORMAT_INT64:
      return qint64(node.u.int64);
    case MPV_FORMAT_DOUBLE:
      return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
      QVariantList list;
      if (node.u.list)
        for (int i = 0; i < node.u.list->num; ++i) list.append(variantFromNode(node.u.list->values[i]));
      return list;
    }
    case MPV_FORMAT_NODE_MAP: {
      QVariantMap map;
      if (node.u.list)
        for (int i = 0; i < node.u.list->num; ++i)
          map.insert(QString::fromUtf8(node.u.list->keys[i]), variantFromNode(node.u.list->values[i]));
      return map;
    }
    default:
      return QVariant();
  }
}

// A value in the form the core takes; keeps what its pointers point to.
struct CoreValue {
  mpv_format format = MPV_FORMAT_NONE;
  int flag = 0;
  int64_t int64 = 0;
  double dbl = 0;
  QByteArray text;
  const char* textPtr = nullptr;

  explicit CoreValue(const QVariant& v) {
    switch (v.typeId()) {
      case QMetaType::Bool:
        format = MPV_FORMAT_FLAG;
        flag = v.toBool() ? 1 : 0;
        break;
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
        format = MPV_FORMAT_INT64;
        int64 = v.toLongLong();
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        format = MPV_FORMAT_DOUBLE;
        dbl = v.toDouble();
        break;
      default:
        format = MPV_FORMAT_STRING;
        text = v.toString().toUtf8();
        textPtr = text.constData();
        break;
    }
  }
  void* data() {
    switch (format) {
      case MPV_FORMAT_FLAG: return &flag;
      case MPV_FORMAT_INT64: return &int64;
      case MPV_FORMAT_DOUBLE: return &dbl;
      default: return &textPtr;
    }
  }
};

// Null-terminated argument vector for the core's command calls.
struct CommandArgs {
  std::vector<QByteArray> bytes;
  std::vector<const char*> ptrs;
  explicit CommandArgs(const QStringList& args) {
    bytes.reserve(args.size());
    for (const QString& a : args) bytes.push_back(a.toUtf8());
    for (const QByteArray& b : bytes) ptrs.push_back(b.constData());
    ptrs.push_back(nullptr);
  }
};

// One private protocol: what the core's stream callbacks reach.
struct StreamProtocol {
  SpoolMpvSession::StreamOpener opener;
};

int64_t streamRead(void* cookie, char* buf, uint64_t nbytes) {
  auto* s = static_cast<SpoolStreamSource*>(cookie);
  const qint64 n = s->read(buf, qint64(qMin<uint64_t>(nbytes, uint64_t(1) << 30)));
  return n < 0 ? -1 : n;
}

int64_t streamSeek(void* cookie, int64_t offset) {
  const qint64 pos = static_cast<SpoolStreamSource*>(cookie)->seek(offset);
  return pos < 0 ? int64_t(MPV_ERROR_GENERIC) : int64_t(pos);
}

int64_t streamSize(void* cookie) {
  const qint64 size = static_cast<SpoolStreamSource*>(cookie)->size();
  return size < 0 ? int64_t(MPV_ERROR_UNSUPPORTED) : int64_t(size);
}

void streamClose(void* cookie) { delete static_cast<SpoolStreamSource*>(cookie); }

int streamOpen(void* userData, char* uri, mpv_stream_cb_info* info) {
  auto* protocol = static_cast<StreamProtocol*>(userData);
  std::unique_ptr<SpoolStreamSource> source;
  try {
    source = protocol->opener(QString::fromUtf8(uri));
  } catch (...) {
    source.reset();
  }
  if (!source) return MPV_ERROR_LOADING_FAILED;
  info->cookie = source.release();
  info->read_fn = streamRead;
  info->seek_fn = streamSeek;
  info->size_fn = streamSize;
  info->close_fn = streamClose;
  return 0;
}

}  // namespace

struct SpoolMpvSession::Private {
  SpoolMpvSession* owner = nullptr;
  mpv_handle* core = nullptr;
  SpoolMpvOptions options;
  std::unique_ptr<SpoolSwRenderer> renderer;
  bool rendererTried = false;
  std::atomic_bool drainQueued{false};
  quint64 nextReplyId = 1;
  quint64 nextObserveId = 1;
  std::list<std::unique_ptr<StreamProtocol>> protocols;
};

SpoolMpvSession::SpoolMpvSession(QObject* parent) : QObject(parent), d(new Private) { d->owner = this; }

SpoolMpvSession::~SpoolMpvSession() {
  // The render context must go before the core it draws for.
  d->renderer.reset();
  if (d->core) {
    // Wake-ups that still come while the core shuts down only queue a
    // drain, which Qt drops together with this object.
    mpvLib().mpv_terminate_destroy(d->core);
    d->core = nullptr;
  }
}

void SpoolMpvSession::wakeup(void* context) {
  // Called on a thread of the core: hand over to the main thread, once
  // until the queued drain has started.
  auto* p = static_cast<Private*>(context);
  if (!p->drainQueued.exchange(true)) QMetaObject::invokeMethod(p->owner, "drainEvents", Qt::QueuedConnection);
}

bool SpoolMpvSession::initialize(const SpoolMpvOptions& options, QString* error) {
  if (d->core) return true;
  d->options = options;
  // libmpv comes into the process with the first core.
  QString why;
  if (!SpoolLibraries::mpv(&why)) {
    if (error) *error = QStringLiteral("The player core cannot be created: %1").arg(why);
    return false;
  }
  mpv_handle* core = mpvLib().mpv_create();
  if (!core) {
    if (error) *error = QStringLiteral("The player core cannot be created.");
    return false;
  }
  QString ao = options.audioOutput;
  if (ao.isEmpty()) ao = qEnvironmentVariable("SPOOLVIEW_AO");
  const auto set = [core](const char* name, const QString& value) {
    const int rc = mpvLib().mpv_set_option_string(core, name, value.toUtf8().constData());
    if (rc < 0)
      IM_Logger::share().debug("spoolview: option %s=%s refused: %s", name, qPrintable(value),
                               mpvLib().mpv_error_string(rc));
    return rc;
  };
  set("config", QStringLiteral("no"));
  set("terminal", QStringLiteral("no"));
  set("input-default-bindings", QStringLiteral("no"));
  set("input-vo-keyboard", QStringLiteral("no"));
  set("osc", QStringLiteral("no"));
  set("osd-level", QStringLiteral("0"));
  // None of the core's own scripts: they cost start-up time and threads.
  set("load-scripts", QStringLiteral("no"));
  set("load-stats-overlay", QStringLiteral("no"));
  // "load-osd-console" became "load-console" (libmpv 0.39), its old name a
  // deprecated alias.
  if (set("load-console", QStringLiteral("no")) < 0) set("load-osd-console", QStringLiteral("no"));
  set("load-auto-profiles", QStringLiteral("no"));
  // Built in since libmpv 0.39/0.40: track and playlist selection menus,
  // window positioning, the command palette.
  set("load-select", QStringLiteral("no"));
  set("load-positioning", QStringLiteral("no"));
  set("load-commands", QStringLiteral("no"));
  set("ytdl", QStringLiteral("no"));
  set("idle", QStringLiteral("yes"));
  set("keep-open", options.keepOpen ? QStringLiteral("yes") : QStringLiteral("no"));
  set("pause", options.startPaused ? QStringLiteral("yes") : QStringLiteral("no"));
  set("vo", options.video ? QStringLiteral("libmpv") : QStringLiteral("null"));
  if (!options.video) set("vid", QStringLiteral("no"));
  if (!options.audio) set("aid", QStringLiteral("no"));
  if (!ao.isEmpty()) set("ao", ao);
  set("volume", QString::number(qBound(0, options.volume, 100)));
  set("volume-max", QStringLiteral("100"));
  set("hwdec", QStringLiteral("no"));
  // Local files need little read-ahead; keep the demuxer's memory small.
  set("cache", QStringLiteral("no"));
  set("demuxer-max-bytes", QStringLiteral("32MiB"));
  set("demuxer-max-back-bytes", QStringLiteral("8MiB"));
  set("demuxer-readahead-secs", QStringLiteral("5"));
  // Subtitle files next to the media are the caller's choice, not automatic.
  set("sub-auto", QStringLiteral("no"));
  set("audio-file-auto", QStringLiteral("no"));
  set("screenshot-directory", QString());
  set("screenshot-jpeg-quality", QStringLiteral("92"));
  for (const auto& [name, value] : options.extraOptions) set(name.toUtf8().constData(), value);

  const int rc = mpvLib().mpv_initialize(core);
  if (rc < 0) {
    if (error) *error = QStringLiteral("The player core cannot be started: %1").arg(errorText(rc));
    mpvLib().mpv_terminate_destroy(core);
    return false;
  }
  d->core = core;
  // The core's own messages go to our log at debug level; SPOOLVIEW_LOG
  // ("warn", "info", "v", ...) asks for more than errors.
  const QByteArray logLevel = qgetenv("SPOOLVIEW_LOG");
  mpvLib().mpv_request_log_messages(core, logLevel.isEmpty() ? "error" : logLevel.constData());
  mpvLib().mpv_set_wakeup_callback(core, &SpoolMpvSession::wakeup, d.get());
  return true;
}

bool SpoolMpvSession::isValid() const { return d->core != nullptr; }
mpv_handle* SpoolMpvSession::handle() const { return d->core; }
const SpoolMpvOptions& SpoolMpvSession::options() const { return d->options; }

SpoolSwRenderer* SpoolMpvSession::renderer() {
  if (!d->core || !d->options.video) return nullptr;
  if (!d->renderer && !d->rendererTried) {
    d->rendererTried = true;
    QString error;
    d->renderer = SpoolSwRenderer::create(d->core, &error);
    if (!d->renderer) IM_Logger::share().error("spoolview: no picture renderer: %s", qPrintable(error));
  }
  return d->renderer.get();
}

bool SpoolMpvSession::addStreamProtocol(const QString& protocol, StreamOpener opener) {
  if (!d->core || !opener) return false;
  auto entry = std::make_unique<StreamProtocol>();
  entry->opener = std::move(opener);
  const int rc = mpvLib().mpv_stream_cb_add_ro(d->core, protocol.toUtf8().constData(), entry.get(),
                                               streamOpen);
  if (rc < 0) {
    IM_Logger::share().error("spoolview: protocol %s refused: %s", qPrintable(protocol),
                             mpvLib().mpv_error_string(rc));
    return false;
  }
  d->protocols.push_back(std::move(entry));
  return true;
}

quint64 SpoolMpvSession::loadFile(const QString& url, const QString& perFileOptions, int* error) {
  QStringList args{QStringLiteral("loadfile"), url, QStringLiteral("replace")};
  if (!perFileOptions.isEmpty()) {
    // Since client API 2.3 (libmpv 0.38) the third argument is the playlist
    // index of "insert-at" (ignored by "replace"; -1 is its default) and the
    // options come fourth: the older form is refused there ("invalid
    // parameter"), the newer one by older libraries.
    if (clientApiVersion() >= MPV_MAKE_VERSION(2, 3)) args << QStringLiteral("-1");
    args << perFileOptions;
  }
  return commandAsync(args, error);
}

int SpoolMpvSession::command(const QStringList& args) {
  if (!d->core || args.isEmpty()) return MPV_ERROR_UNINITIALIZED;
  CommandArgs a(args);
  return mpvLib().mpv_command(d->core, a.ptrs.data());
}

quint64 SpoolMpvSession::commandAsync(const QStringList& args, int* error) {
  if (!d->core || args.isEmpty()) {
    if (error) *error = MPV_ERROR_UNINITIALIZED;
    return 0;
  }
  CommandArgs a(args);
  const quint64 id = d->nextReplyId++;
  const int rc = mpvLib().mpv_command_async(d->core, id, a.ptrs.data());
  if (error) *error = rc < 0 ? rc : 0;
  return rc < 0 ? 0 : id;
}

bool SpoolMpvSession::setProperty(const QString& name, const QVariant& value) {
  if (!d->core) return false;
  CoreValue v(value);
  return mpvLib().mpv_set_property(d->core, name.toUtf8().constData(), v.format, v.data()) >= 0;
}

quint64 SpoolMpvSession::setPropertyAsync(const QString& name, const QVariant& value) {
  if (!d->core) return 0;
  CoreValue v(value);
  const quint64 id = d->nextReplyId++;
  return mpvLib().mpv_set_property_async(d->core, id, name.toUtf8().constData(), v.format,
                                         v.data()) < 0
             ? 0
             : id;
}

QVariant SpoolMpvSession::property(const QString& name) const {
  if (!d->core) return QVariant();
  mpv_node node;
  if (mpvLib().mpv_get_property(d->core, name.toUtf8().constData(), MPV_FORMAT_NODE, &node) < 0)
    return QVariant();
  QVariant v = variantFromNode(node);
  mpvLib().mpv_free_node_contents(&node);
  return v;
}

double SpoolMpvSession::propertyDouble(const QString& name, double fallback) const {
  if (!d->core) return fallback;
  double v = 0;
  return mpvLib().mpv_get_property(d->core, name.toUtf8().constData(), MPV_FORMAT_DOUBLE, &v) < 0
             ? fallback
             : v;
}

quint64 SpoolMpvSession::propertyAsync(const QString& name) {
  if (!d->core) return 0;
  const quint64 id = d->nextReplyId++;
  return mpvLib().mpv_get_property_async(d->core, id, name.toUtf8().constData(), MPV_FORMAT_NODE) <
                 0
             ? 0
             : id;
}

void SpoolMpvSession::observe(const QString& name) {
  if (!d->core) return;
  mpvLib().mpv_observe_property(d->core, d->nextObserveId++, name.toUtf8().constData(),
                                MPV_FORMAT_NODE);
}

void SpoolMpvSession::observeChanges(const QString& name) {
  if (!d->core) return;
  mpvLib().mpv_observe_property(d->core, d->nextObserveId++, name.toUtf8().constData(),
                                MPV_FORMAT_NONE);
}

QString SpoolMpvSession::errorText(int error) {
  const SpoolMpvFunctions* mpv = SpoolLibraries::mpv();
  return mpv ? QString::fromUtf8(mpv->mpv_error_string(error))
             : QStringLiteral("error %1").arg(error);
}

unsigned long SpoolMpvSession::clientApiVersion() {
  const SpoolMpvFunctions* mpv = SpoolLibraries::mpv();
  return mpv ? mpv->mpv_client_api_version() : 0;
}

void SpoolMpvSession::drainEvents() {
  d->drainQueued = false;
  if (!d->core) return;
  QPointer<SpoolMpvSession> self(this);
  for (int handled = 0; handled < kEventsPerPass; ++handled) {
    mpv_event* event = mpvLib().mpv_wait_event(d->core, 0);
    if (!event || event->event_id == MPV_EVENT_NONE) return;
    switch (event->event_id) {
      case MPV_EVENT_START_FILE:
        emit fileStarted();
        break;
      case MPV_EVENT_FILE_LOADED:
        emit fileLoaded();
        break;
      case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event->data);
        emit fileEnded(int(end->reason), end->error);
        break;
      }
      case MPV_EVENT_SEEK:
        emit seekStarted();
        break;
      case MPV_EVENT_PLAYBACK_RESTART:
        emit playbackRestarted();
        break;
      case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* prop = static_cast<const mpv_event_property*>(event->data);
        QVariant value;
        if (prop->format == MPV_FORMAT_NODE && prop->data) value = variantFromNode(*static_cast<mpv_node*>(prop->data));
        emit propertyChanged(QString::fromUtf8(prop->name), value);
        break;
      }
      case MPV_EVENT_GET_PROPERTY_REPLY: {
        const auto* prop = static_cast<const mpv_event_property*>(event->data);
        QVariant value;
        if (event->error >= 0 && prop->format == MPV_FORMAT_NODE && prop->data)
          value = variantFromNode(*static_cast<mpv_node*>(prop->data));
        emit propertyReplied(event->reply_userdata, event->error, value);
        break;
      }
      case MPV_EVENT_SET_PROPERTY_REPLY:
      case MPV_EVENT_COMMAND_REPLY:
        emit commandReplied(event->reply_userdata, event->error);
        break;
      case MPV_EVENT_LOG_MESSAGE: {
        const auto* msg = static_cast<const mpv_event_log_message*>(event->data);
        const QByteArray text = QByteArray(msg->text).trimmed();
        if (qEnvironmentVariableIsEmpty("SPOOLVIEW_LOG"))
          IM_Logger::share().debug("spoolview: [%s] %s", msg->prefix, text.constData());
        else
          IM_Logger::share().info("spoolview: [%s] %s", msg->prefix, text.constData());
        break;
      }
      case MPV_EVENT_SHUTDOWN:
        emit coreShutdown();
        break;
      default:
        break;
    }
    // A receiver may have destroyed the session (closing its player).
    if (!self) return;
  }
  // More events are waiting: continue after the user interface had its turn.
  if (!d->drainQueued.exchange(true)) QMetaObject::invokeMethod(this, "drainEvents", Qt::QueuedConnection);
}
