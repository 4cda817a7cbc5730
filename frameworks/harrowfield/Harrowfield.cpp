// The exported C functions: each turns its arguments into the engine's and
// keeps every exception inside the library.

#include "Harrowfield.h"

#include "DVDCopyEngine.h"

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>

namespace {

// Longest path text accepted, in characters.
constexpr size_t kMaxPathChars = 1u << 16;

// UTF-8 of a zero-terminated UTF-32 text; none for a missing text or one
// holding something that is no character.
std::optional<std::string> utf8Path(const char32_t* text) {
  if (!text) return std::nullopt;
  std::string out;
  for (size_t i = 0; text[i] != 0; ++i) {
    if (i >= kMaxPathChars) return std::nullopt;
    const char32_t c = text[i];
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

DVDCopyEngine* engineOf(void* handle) { return static_cast<DVDCopyEngine*>(handle); }

// Runs one operation with a hold on the engine (so that a destroy from the
// copy thread cannot free it under the operation) and no exception leaving.
template <typename F>
int guarded(void* handle, const char* name, F&& f) {
  if (!handle) return 0;
  DVDCopyEngine* engine = engineOf(handle);
  engine->retain();
  int result = 0;
  try {
    result = f(engine) ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Harrowfield: %s failed: %s\n", name, e.what());
  } catch (...) {
    std::fprintf(stderr, "Harrowfield: %s failed\n", name);
  }
  engine->release();
  return result;
}

}  // namespace

extern "C" {

void* DVDCopyCreate(void) {
  return new (std::nothrow) DVDCopyEngine;
}

int DVDCopySetCallBack(void* handle, DVDCopyCallBack callback, void* user) {
  return guarded(handle, "DVDCopySetCallBack", [&](DVDCopyEngine* e) { return e->setCallBack(callback, user); });
}

int DVDCopySetAppPath(void* handle, const char32_t* path) {
  return guarded(handle, "DVDCopySetAppPath", [&](DVDCopyEngine* e) {
    const std::optional<std::string> text = utf8Path(path);
    return text && e->setAppPath(*text);
  });
}

int DVDCopySetTask(void* handle, const char32_t* source, const char32_t* destination) {
  return guarded(handle, "DVDCopySetTask", [&](DVDCopyEngine* e) {
    const std::optional<std::string> from = utf8Path(source);
    const std::optional<std::string> to = utf8Path(destination);
    return from && to && e->setTask(*from, *to);
  });
}

int DVDCopySetMode(void* handle, int mode) {
  return guarded(handle, "DVDCopySetMode", [&](DVDCopyEngine* e) { return e->setMode(mode); });
}

int DVDCopyStart(void* handle) {
  return guarded(handle, "DVDCopyStart", [](DVDCopyEngine* e) { return e->start(); });
}

int DVDCopyStop(void* handle) {
  return guarded(handle, "DVDCopyStop", [](DVDCopyEngine* e) { return e->stop(); });
}

int DVDCopyPause(void* handle) {
  return guarded(handle, "DVDCopyPause", [](DVDCopyEngine* e) { return e->pause(); });
}

int DVDCopyResume(void* handle) {
  return guarded(handle, "DVDCopyResume", [](DVDCopyEngine* e) { return e->resume(); });
}

int DVDCopyDestroy(void* handle) {
  return guarded(handle, "DVDCopyDestroy", [](DVDCopyEngine* e) { return e->destroy(); });
}

int DVDCopySetRunEnd(void* handle, DVDCopyRunEnd ended, void* user) {
  return guarded(handle, "DVDCopySetRunEnd", [&](DVDCopyEngine* e) { return e->setRunEnd(ended, user); });
}

}  // extern "C"
