#pragma once
// What a program that shows web pages (Qt WebEngine) sets up, and the one
// profile its pages share.
//
// prepareBeforeApplication() must run before the QApplication is made: the
// engine and the widgets then share their OpenGL contexts, and for root (uid
// 0), where Chromium refuses its sandbox, the sandbox is switched off through
// QTWEBENGINE_DISABLE_SANDBOX unless the environment already says otherwise.
// It starts nothing; the engine itself starts with the first profile, so a
// program that never shows a page never pays for it. It is defined here, in
// the header, so that a program whose pages live in a module loaded later
// calls it without linking the web engine's libraries.

#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>

class QWebEngineProfile;

namespace platform {

class WebEngineSetup {
 public:
  WebEngineSetup() = delete;

  static void prepareBeforeApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The views hand the engine's pictures to the window through Qt Quick. On
    // an X server without working OpenGL (Xvfb, remote sessions) its OpenGL
    // back end paints only the parts of a page under the pointer; the software
    // one paints every page, and sign-in pages need no more. A choice made in
    // the environment stands.
    ::setenv("QT_QUICK_BACKEND", "software", 0);
  }

  // The profile of the sign-in pages: off the record (cookies, storage and
  // visited links in memory only, gone with the process), no HTTP cache, no
  // spell checking. Made on the first call (main thread), which starts the
  // engine; never freed.
  static QWebEngineProfile* offTheRecordProfile();

  // True once offTheRecordProfile() has started the engine in this process.
  static bool isEngineStarted();
};

}  // namespace platform
