#pragma once
// Copies a DVD video file (VOB/VRO, MPEG program stream of 2048-byte packs)
// while dropping damaged packs, on its own thread.
//
// The callback gets code 0 with the progress (0..100) and, at the very end,
// code 1 — also after stopRepair() and after a failure (then value is
// negative). It may come on any thread. A copy that could not be completed
// is removed.

#include <QString>

#include <cstdint>
#include <memory>

using VOBRepairCallBack = int (*)(int code, int64_t value, void* pointer, void* privateData);

enum : int { kVOBRepairProgress = 0, kVOBRepairFinished = 1 };

// The folder repaired copies go to: "VOBRepair" in the application's folder
// of the user's cache ("$XDG_CACHE_HOME/Razodev/VOBRepair"). It is the
// user's own, never a folder that other users share; not created here.
QString DefaultVOBRepairPath();

class OVVOBRepair {
 public:
  OVVOBRepair(const QString& srcFileName, const QString& dstFileName);
  static std::unique_ptr<OVVOBRepair> initVobRepairWithSrcFileName(const QString& src,
                                                                   const QString& dst) {
    return std::make_unique<OVVOBRepair>(src, dst);
  }
  ~OVVOBRepair();  // stops and waits for the thread

  void setCallBack(VOBRepairCallBack callback, void* privateData);
  bool startRepair();   // false when already running
  void stopRepair();
  bool waitForFinished(int timeoutMs);

  // Results, valid once finished.
  bool succeeded() const;
  QString errorString() const;
  qint64 packsRead() const;
  qint64 packsDropped() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
