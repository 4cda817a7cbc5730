#pragma once
// Puts the helper's six handler classes at the event receiver's disposal:
// the shared ones (OVHPHelperControl, OVHPUpgradeByHelper,
// OVHPUserAssistantHelper) are made and register themselves; the other three
// are made by the receiver on their first event.

class OVHPAppleEventProcesser;

class OVHPEventHandlers {
 public:
  OVHPEventHandlers() = delete;

  static void registerAll(OVHPAppleEventProcesser& receiver);
};
