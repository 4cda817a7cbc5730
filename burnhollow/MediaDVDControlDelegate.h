#pragma once
// What a MediaDVDController tells its client.
//
// Every operation is optional: the defaults do nothing. All are called on
// the main thread, except dvdControlAllReadyToBurn(), which is asked on the
// copy queue's thread (the job waits for the answer; the delegate may block
// there, for example while it asks the user on the main thread).
//
// The controller holds a non-owning pointer: a delegate that goes away
// before the controller calls setDeleate(nullptr) first (on the main
// thread).

#include <QString>
#include <optional>

#include "BurnhollowError.h"

class MediaDVDController;

class MediaDVDControlDelegate {
 public:
  virtual ~MediaDVDControlDelegate() = default;

  // An authoring job started.
  virtual void dvdControlDidStart(MediaDVDController* ctrl) { (void)ctrl; }
  // A disc entered (true) or left (false) the burner's drive while the
  // copier listens for media. stateInfo: why the disc cannot be burned, or
  // empty when it can.
  virtual void dvdControlDvdInOut(MediaDVDController* ctrl, bool inserted,
                                  const QString& stateInfo) {
    (void)ctrl;
    (void)inserted;
    (void)stateInfo;
  }
  // Overall progress of the job, 0 to 100.
  virtual void dvdControlDidRecieveProgress(MediaDVDController* ctrl, double progress) {
    (void)ctrl;
    (void)progress;
  }
  // A step ended: error is null on success, else what went wrong: domain
  // "MediaDVDController", code the state code at that moment, user info the
  // step's keys and MediaDVDErrorDescriptionKey, a sentence for the user.
  virtual void dvdControlDidFinish(MediaDVDController* ctrl, const BurnhollowError* error) {
    (void)ctrl;
    (void)error;
  }
  // Same-drive copy: the image of the disc is made and the source disc can
  // be swapped for a blank one. true burns; false, or no answer (nullopt,
  // the default: the delegate does not take the question), ends the job
  // with dvdControlDidStop() and removes the image.
  virtual std::optional<bool> dvdControlAllReadyToBurn(MediaDVDController* ctrl) {
    (void)ctrl;
    return std::nullopt;
  }
  // The job ended early: a step failed (dvdControlDidFinish() with the
  // error came first) or it was stopped. Everything of the job has stopped
  // by now and nothing was left under the target's name.
  virtual void dvdControlDidStop(MediaDVDController* ctrl) { (void)ctrl; }
  // Every step of the job finished; the target is in place.
  virtual void dvdControlAllFinish(MediaDVDController* ctrl) { (void)ctrl; }
};
