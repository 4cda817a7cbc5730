#pragma once
// Receiver of an IM_Player's (or IM_EffectPlayer's) reports, on the main
// thread, never after the player is destroyed. Every operation is optional.

class IM_Player;

class IM_PlayerDelegate {
 public:
  virtual ~IM_PlayerDelegate() = default;

  // The first picture (or sound) of the item after play().
  virtual void playerDidStartPlay(IM_Player* player) { (void)player; }
  // The position moved (a few times a second while playing, and after a seek).
  virtual void playerDidChangedProgress(IM_Player* player) { (void)player; }
  // Playback reached the end of the item (or of its last kept section), or
  // stop() took effect.
  virtual void playerDidStop(IM_Player* player) { (void)player; }
  // The player replaced its picture view (playerView() answers the new one).
  virtual void playerViewDidRecreate(IM_Player* player) { (void)player; }
};
