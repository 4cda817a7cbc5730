#pragma once
// The two libraries of the players that nothing else needs, loaded by their
// sonames the first time they are needed: libmpv when the first player core
// is made, libavfilter when the first still picture is filtered. A program
// that never plays anything maps neither of them, nor the many libraries
// they bring (decoders, sound servers, filters, speech synthesis, ...).
//
// Each is loaded once and kept for the life of the process. A library that
// cannot be loaded, or lacks one of the functions, is not used at all: the
// accessor answers nullptr (and the reason). Any thread.

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/stream_cb.h>

#include <QString>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

// The functions of libmpv the players call.
// clang-format off
#define SPOOL_MPV_FUNCTIONS(X)              \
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

// The functions of libavfilter the still pictures need.
#define SPOOL_AVFILTER_FUNCTIONS(X) \
  X(avfilter_graph_alloc)           \
  X(avfilter_graph_free)            \
  X(avfilter_graph_create_filter)   \
  X(avfilter_get_by_name)           \
  X(avfilter_inout_alloc)           \
  X(avfilter_inout_free)            \
  X(avfilter_graph_parse_ptr)       \
  X(avfilter_graph_config)          \
  X(av_buffersrc_add_frame_flags)   \
  X(av_buffersrc_add_frame)         \
  X(av_buffersink_get_frame)
// clang-format on

#define SPOOL_LIBRARY_POINTER(name) decltype(&::name) name = nullptr;

struct SpoolMpvFunctions {
  SPOOL_MPV_FUNCTIONS(SPOOL_LIBRARY_POINTER)
};

struct SpoolAVFilterFunctions {
  SPOOL_AVFILTER_FUNCTIONS(SPOOL_LIBRARY_POINTER)
};

#undef SPOOL_LIBRARY_POINTER

class SpoolLibraries {
 public:
  SpoolLibraries() = delete;

  // The library's functions, the library loaded on the first call; nullptr
  // when it cannot be loaded, with the reason in *error.
  static const SpoolMpvFunctions* mpv(QString* error = nullptr);
  static const SpoolAVFilterFunctions* avfilter(QString* error = nullptr);

  // The sonames looked for ("libmpv.so.2", "libavfilter.so.8"): those of the
  // headers the players were built with.
  static QString mpvFileName();
  static QString avfilterFileName();
};
