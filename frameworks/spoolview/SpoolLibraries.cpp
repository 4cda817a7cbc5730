#include "SpoolLibraries.h"

#include <dlfcn.h>

#include <QFile>
#include <mutex>

#include "IM_Logger.h"

namespace {

// One library: its functions filled from the handle, or the reason it is
// not there.
template <typename Functions>
struct Loaded {
  std::once_flag once;
  Functions functions;
  bool ok = false;
  QString error;
};

// Opens the library fileName() names and looks every function up with
// bind(handle, missing); the library stays loaded when all are there. The
// name is made only for that first call: every call into a library comes
// through here (several per picture shown).
template <typename Functions, typename Bind>
const Functions* load(Loaded<Functions>& state, QString (*fileNameOf)(), Bind bind,
                      QString* error) {
  std::call_once(state.once, [&] {
    const QString fileName = fileNameOf();
    ::dlerror();
    void* handle = ::dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      state.error = QStringLiteral("%1 cannot be loaded: %2")
                        .arg(fileName, why ? QString::fromLocal8Bit(why) : QString());
    } else {
      QStringList missing;
      bind(handle, state.functions, missing);
      if (missing.isEmpty()) {
        state.ok = true;
      } else {
        state.error =
            QStringLiteral("%1 lacks %2").arg(fileName, missing.join(QStringLiteral(", ")));
        state.functions = Functions{};
        ::dlclose(handle);
      }
    }
    if (!state.ok) IM_Logger::share().error(QStringLiteral("spoolview: %1").arg(state.error));
  });
  if (!state.ok && error) *error = state.error;
  return state.ok ? &state.functions : nullptr;
}

template <typename F>
void lookUp(void* handle, const char* name, F& function, QStringList& missing) {
  function = reinterpret_cast<F>(::dlsym(handle, name));
  if (!function) missing << QLatin1String(name);
}

}  // namespace

QString SpoolLibraries::mpvFileName() {
  // The soname's number is the client API's major version.
  return QStringLiteral("libmpv.so.%1").arg(MPV_CLIENT_API_VERSION >> 16);
}

QString SpoolLibraries::avfilterFileName() {
  return QStringLiteral("libavfilter.so.%1").arg(LIBAVFILTER_VERSION_MAJOR);
}

const SpoolMpvFunctions* SpoolLibraries::mpv(QString* error) {
  static Loaded<SpoolMpvFunctions> state;
  return load(
      state, &mpvFileName,
      [](void* handle, SpoolMpvFunctions& f, QStringList& missing) {
#define SPOOL_LOOK_UP(name) lookUp(handle, #name, f.name, missing);
        SPOOL_MPV_FUNCTIONS(SPOOL_LOOK_UP)
#undef SPOOL_LOOK_UP
      },
      error);
}

const SpoolAVFilterFunctions* SpoolLibraries::avfilter(QString* error) {
  static Loaded<SpoolAVFilterFunctions> state;
  return load(
      state, &avfilterFileName,
      [](void* handle, SpoolAVFilterFunctions& f, QStringList& missing) {
#define SPOOL_LOOK_UP(name) lookUp(handle, #name, f.name, missing);
        SPOOL_AVFILTER_FUNCTIONS(SPOOL_LOOK_UP)
#undef SPOOL_LOOK_UP
      },
      error);
}
