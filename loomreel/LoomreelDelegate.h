#pragma once
// What a menu movie renderer reports to its delegate. Every operation is
// optional (the default bodies do nothing). didCompositeMovieDuraiton() and
// exportProgress() come from the renderer's thread; videoCreatorDidFinish()
// comes from that thread too, exactly once per start(), also after cancel()
// or a failure.

#include <cstdint>

class Loomreel;

class LoomreelDelegate {
 public:
  virtual ~LoomreelDelegate() = default;
  // After every composed frame: the movie time composed so far (never more
  // than duration) and the movie's whole time, in units of 1/30000 s.
  virtual void didCompositeMovieDuraiton(int64_t composed, int64_t duration) {
    (void)composed;
    (void)duration;
  }
  // 0..100 while the output file is being finished.
  virtual void exportProgress(double percent) { (void)percent; }
  // The end of the run. The renderer may be destroyed from inside this call
  // (on the renderer's thread); it touches nothing of itself afterwards.
  virtual void videoCreatorDidFinish(Loomreel* renderer) { (void)renderer; }
};
