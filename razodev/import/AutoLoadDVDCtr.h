#pragma once
// Offers to load a DVD: the one present when the main window is ready, and
// later each DVD inserted while the window is free (visible, no sheet, no
// modal window). Main thread only.
//
// registerFactory() makes it the application's DVD prompt (AutoLoadDVDPrompt).

#include <QRect>
#include <QString>
#include <functional>
#include <memory>

#include "AutoLoadDVDCtrDelegate.h"
#include "AutoLoadDVDPrompt.h"
#include "UIDVDRomDetectDelegate.h"

class UIDVDRomDetect;
class QWidget;

class AutoLoadDVDCtr : public AutoLoadDVDPrompt, public UIDVDRomDetectDelegate {
 public:
  // The question box, replaceable by tests: message, parent rectangle →
  // 1 (OK), 2 (Cancel) or 0.
  using Question = std::function<int(const QString& message, const QRect& parentRect)>;

  AutoLoadDVDCtr();
  ~AutoLoadDVDCtr() override;

  static void registerFactory();

  void setDelegate(AutoLoadDVDCtrDelegate* delegate) override { delegate_ = delegate; }
  AutoLoadDVDCtrDelegate* delegate() const { return delegate_; }
  void autoLoadDVD() override;

  // The offer of one DVD (asks the delegate, then the user).
  void autoLoadTheDVD(const QString& path);
  // "Do you want to load the following DVD?\r\n\r\nName: <last component>"
  static QString offerMessage(const QString& path);
  // Whether the main window is free for an offer.
  static bool mainWindowIsFree(QWidget* window);

  void setQuestion(Question question) { question_ = std::move(question); }

  void dvdRomDetectorDidDetectNewDVD(const QString& path) override;
  void dvdRomDetectorDidDetectDVDQuit(const QString& path) override;

 private:
  AutoLoadDVDCtrDelegate* delegate_ = nullptr;
  UIDVDRomDetect* dvdRomDetector_ = nullptr;
  QString strDVDPath_;
  Question question_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
