// A libmpv.so.2 for the players' tests that takes "loadfile" as libmpv 0.38
// and later do (client API 2.3: "loadfile <url> <flags> <index> <options>",
// the index an integer) on a machine whose libmpv is older. It reports
// client API 2.5 and hands everything else to the real library, loaded by
// the absolute path the build found (SPOOLVIEW_REAL_LIBMPV); a "loadfile"
// goes to it without its index while the real library is older than 2.3,
// untouched when it is not.
//
// The test program finds it first through LD_LIBRARY_PATH, so the players
// load it by their soname as they would load the real library.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/stream_cb.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef SPOOLVIEW_REAL_LIBMPV
#error "SPOOLVIEW_REAL_LIBMPV must name the real libmpv.so.2"
#endif

#define EXPORT __attribute__((visibility("default")))

// Every function the players look up (SPOOL_MPV_FUNCTIONS of spoolview's
// SpoolLibraries.h, and the client API version).
#define STANDIN_FUNCTIONS(X)                \
  X(mpv_client_api_version)                 \
  X(mpv_create)                             \
  X(mpv_initialize)                         \
  X(mpv_terminate_destroy)                  \
  X(mpv_set_option_string)                  \
  X(mpv_error_string)                       \
  X(mpv_request_log_messages)               \
  X(mpv_set_wakeup_callback)                \
  X(mpv_stream_cb_add_ro)                   \
  X(mpv_command)                            \
  X(mpv_command_async)                      \
  X(mpv_set_property)                       \
  X(mpv_set_property_async)                 \
  X(mpv_get_property)                       \
  X(mpv_get_property_async)                 \
  X(mpv_free_node_contents)                 \
  X(mpv_observe_property)                   \
  X(mpv_wait_event)                         \
  X(mpv_render_context_create)              \
  X(mpv_render_context_set_update_callback) \
  X(mpv_render_context_update)              \
  X(mpv_render_context_render)              \
  X(mpv_render_context_free)

#define STANDIN_POINTER(name) __typeof__(&name) name;
static struct { STANDIN_FUNCTIONS(STANDIN_POINTER) } real;
#undef STANDIN_POINTER

static pthread_once_t loadOnce = PTHREAD_ONCE_INIT;
// The version reported instead of the stand-in's own; 0: its own.
static atomic_ulong reportedVersion;

static void die(const char* what, const char* why) {
  fprintf(stderr, "libmpv stand-in: %s: %s\n", what, why ? why : "");
  abort();
}

static void loadReal(void) {
  // By its path: the soname would find this library again.
  void* handle = dlopen(SPOOLVIEW_REAL_LIBMPV, RTLD_NOW | RTLD_LOCAL);
  if (!handle) die(SPOOLVIEW_REAL_LIBMPV, dlerror());
#define STANDIN_LOOK_UP(name)                                            \
  real.name = (__typeof__(&name))dlsym(handle, #name);                   \
  if (!real.name) die(SPOOLVIEW_REAL_LIBMPV " lacks " #name, dlerror()); \
  if (real.name == &name) die(SPOOLVIEW_REAL_LIBMPV, "is this stand-in itself");
  STANDIN_FUNCTIONS(STANDIN_LOOK_UP)
#undef STANDIN_LOOK_UP
}

static void ensureReal(void) { pthread_once(&loadOnce, loadReal); }

static int realIsIndexed(void) { return real.mpv_client_api_version() >= MPV_MAKE_VERSION(2, 3); }

// An integer as libmpv's option parser reads one (decimal, or with a C
// prefix).
static int isInteger(const char* text) {
  if (!text || !*text) return 0;
  char* end = NULL;
  errno = 0;
  (void)strtoll(text, &end, 10);
  if (errno == 0 && *end == '\0') return 1;
  errno = 0;
  (void)strtoll(text, &end, 0);
  return errno == 0 && *end == '\0';
}

// The arguments the real library is given for `args`: *out is args itself,
// or a vector the caller frees. 0, or MPV_ERROR_INVALID_PARAMETER for a
// "loadfile" whose third argument is no index.
static int forwardedArgs(const char** args, const char*** out) {
  *out = args;
  if (!args || !args[0] || strcmp(args[0], "loadfile") != 0 || realIsIndexed()) return 0;
  int count = 0;
  while (args[count]) ++count;
  if (count < 4) return 0;  // no index given: the same in both forms
  if (!isInteger(args[3])) return MPV_ERROR_INVALID_PARAMETER;
  const char** older = calloc((size_t)count, sizeof *older);
  if (!older) return MPV_ERROR_NOMEM;
  int n = 0;
  for (int i = 0; i < count; ++i)
    if (i != 3) older[n++] = args[i];
  older[n] = NULL;
  *out = older;
  return 0;
}

// Makes the stand-in report `version` as its client API version (0: its own
// again), e.g. 2.0 so that the players give it a load in the older form,
// which it refuses as libmpv 0.40 does. Answers the version set before.
EXPORT unsigned long spoolview_standin_report_client_api(unsigned long version) {
  const unsigned long before = atomic_exchange(&reportedVersion, version);
  return before;
}

EXPORT unsigned long mpv_client_api_version(void) {
  ensureReal();
  const unsigned long reported = atomic_load(&reportedVersion);
  if (reported) return reported;
  return realIsIndexed() ? real.mpv_client_api_version() : MPV_MAKE_VERSION(2, 5);
}

EXPORT int mpv_command(mpv_handle* ctx, const char** args) {
  ensureReal();
  const char** forwarded = NULL;
  const int refused = forwardedArgs(args, &forwarded);
  if (refused < 0) return refused;
  const int rc = real.mpv_command(ctx, forwarded);
  if (forwarded != args) free((void*)forwarded);
  return rc;
}

EXPORT int mpv_command_async(mpv_handle* ctx, uint64_t reply_userdata, const char** args) {
  ensureReal();
  const char** forwarded = NULL;
  const int refused = forwardedArgs(args, &forwarded);
  if (refused < 0) return refused;
  const int rc = real.mpv_command_async(ctx, reply_userdata, forwarded);
  if (forwarded != args) free((void*)forwarded);
  return rc;
}

// Everything else goes through as it is.

EXPORT mpv_handle* mpv_create(void) {
  ensureReal();
  return real.mpv_create();
}

EXPORT int mpv_initialize(mpv_handle* ctx) {
  ensureReal();
  return real.mpv_initialize(ctx);
}

EXPORT void mpv_terminate_destroy(mpv_handle* ctx) {
  ensureReal();
  real.mpv_terminate_destroy(ctx);
}

EXPORT int mpv_set_option_string(mpv_handle* ctx, const char* name, const char* data) {
  ensureReal();
  return real.mpv_set_option_string(ctx, name, data);
}

EXPORT const char* mpv_error_string(int error) {
  ensureReal();
  return real.mpv_error_string(error);
}

EXPORT int mpv_request_log_messages(mpv_handle* ctx, const char* min_level) {
  ensureReal();
  return real.mpv_request_log_messages(ctx, min_level);
}

EXPORT void mpv_set_wakeup_callback(mpv_handle* ctx, void (*cb)(void* d), void* d) {
  ensureReal();
  real.mpv_set_wakeup_callback(ctx, cb, d);
}

EXPORT int mpv_stream_cb_add_ro(mpv_handle* ctx, const char* protocol, void* user_data,
                                mpv_stream_cb_open_ro_fn open_fn) {
  ensureReal();
  return real.mpv_stream_cb_add_ro(ctx, protocol, user_data, open_fn);
}

EXPORT int mpv_set_property(mpv_handle* ctx, const char* name, mpv_format format, void* data) {
  ensureReal();
  return real.mpv_set_property(ctx, name, format, data);
}

EXPORT int mpv_set_property_async(mpv_handle* ctx, uint64_t reply_userdata, const char* name,
                                  mpv_format format, void* data) {
  ensureReal();
  return real.mpv_set_property_async(ctx, reply_userdata, name, format, data);
}

EXPORT int mpv_get_property(mpv_handle* ctx, const char* name, mpv_format format, void* data) {
  ensureReal();
  return real.mpv_get_property(ctx, name, format, data);
}

EXPORT int mpv_get_property_async(mpv_handle* ctx, uint64_t reply_userdata, const char* name,
                                  mpv_format format) {
  ensureReal();
  return real.mpv_get_property_async(ctx, reply_userdata, name, format);
}

EXPORT void mpv_free_node_contents(mpv_node* node) {
  ensureReal();
  real.mpv_free_node_contents(node);
}

EXPORT int mpv_observe_property(mpv_handle* mpv, uint64_t reply_userdata, const char* name,
                                mpv_format format) {
  ensureReal();
  return real.mpv_observe_property(mpv, reply_userdata, name, format);
}

EXPORT mpv_event* mpv_wait_event(mpv_handle* ctx, double timeout) {
  ensureReal();
  return real.mpv_wait_event(ctx, timeout);
}

EXPORT int mpv_render_context_create(mpv_render_context** res, mpv_handle* mpv,
                                     mpv_render_param* params) {
  ensureReal();
  return real.mpv_render_context_create(res, mpv, params);
}

EXPORT void mpv_render_context_set_update_callback(mpv_render_context* ctx,
                                                   mpv_render_update_fn callback,
                                                   void* callback_ctx) {
  ensureReal();
  real.mpv_render_context_set_update_callback(ctx, callback, callback_ctx);
}

EXPORT uint64_t mpv_render_context_update(mpv_render_context* ctx) {
  ensureReal();
  return real.mpv_render_context_update(ctx);
}

EXPORT int mpv_render_context_render(mpv_render_context* ctx, mpv_render_param* params) {
  ensureReal();
  return real.mpv_render_context_render(ctx, params);
}

EXPORT void mpv_render_context_free(mpv_render_context* ctx) {
  ensureReal();
  real.mpv_render_context_free(ctx);
}
