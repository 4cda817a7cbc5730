#pragma once
// A web view whose page's script functions can be called from C++, from any
// thread, with the answer returned to the caller, and whose drawing can be
// thinned out to a lower frame rate or switched off.
//
// The frame setting, the drawing switch, the frame counter and the last
// script answer are shared by every view of the process.

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QWebEngineView>

class FSFlashWebView : public QWebEngineView {
  Q_OBJECT
 public:
  explicit FSFlashWebView(QWidget* parent = nullptr);

  // Calls the page's global function `name` with the arguments and answers
  // its result. On the main thread the call waits in a local event loop; from
  // another thread it is started on the main thread while the caller waits;
  // a call thrown away before it starts (the view deleted) answers nothing.
  QVariant callWebScriptMethod(const QString& name, const QVariantList& arguments);
  // Main thread: "name" and "arguments" of the call; stores the answer.
  void callMethod(const QVariantMap& call);

  // 8, 12 or 16 thin the frames out (see shouldDrawFrame); any other value
  // draws every frame.
  static void setFlashFrame(int frameRate);
  static void setCanDrawRect(bool canDraw);
  // Whether the next frame is drawn; counts the frame.
  static bool shouldDrawFrame();
  // The last answer of a script call.
  static QVariant lastScriptResult();
  // Back to the first state (16, drawing on, counter 0), for tests.
  static void resetFrameState();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void childEvent(QChildEvent* event) override;
 private:
  // The script that calls the function of `call` ("name", "arguments").
  static QString scriptFor(const QVariantMap& call);
};
