#pragma once
// The usage records in the first layout. In the day file, common counters
// live in the first "Target" element without attributes (made first when
// there is none; the target is not used), auto-created counters in the
// "Target" whose attribute "name" is the target (appended when new). A key
// is an element named by the key id itself, whose text is the count; key ids
// that are no XML names ("1abc", "a b", "<x>") cannot name an element and
// are not counted.
//
//   <Data type="Number">
//     <Target><Start>2</Start></Target>
//     <Target name="Format"><mp4>1</mp4></Target>
//   </Data>
//
// "head.xml" written by this layout has no version attribute.

#include "OVHPBaseDataRecord.h"

class OVHPOldDataRecord : public OVHPBaseDataRecord {
 public:
  static OVHPOldDataRecord& share();

  void doCommIncrease(const QString& productId, const QString& version, const QString& target,
                      const QString& keyID) override;
  void doAutoCreatedIncrease(const QString& productId, const QString& version,
                             const QString& target, const QString& keyId) override;
  void doCustomStringDataCollect(const QString& productId, const QString& version,
                                 const QString& target, const QString& value) override;

 private:
  OVHPOldDataRecord() = default;
  // Counts the key in the target element that `findTarget` picks or makes.
  template <typename FindTarget>
  void count(const QString& productId, const QString& version, const QString& key,
             FindTarget findTarget);
};
