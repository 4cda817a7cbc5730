#pragma once
// The usage records in the current layout (version "1.1"). In the day file,
// counters live in "Target" elements named by the target and typed
// "predefine" (common counters, placed first) or "automatical" (auto-created
// counters, placed last); a key is a "Param" element whose attribute "name"
// holds the key id and whose text is the count. Key ids and targets are
// attribute values, so any text an XML document can hold is fine.
//
//   <Data type="Number">
//     <Target name="Convert" type="predefine"><Param name="Start">2</Param></Target>
//     <Target name="Format" type="automatical"><Param name="mp4">1</Param></Target>
//   </Data>

#include "OVHPBaseDataRecord.h"

class OVHPNewDataRecord : public OVHPBaseDataRecord {
 public:
  static OVHPNewDataRecord& share();

  void doCommIncrease(const QString& productId, const QString& version, const QString& target,
                      const QString& keyID) override;
  void doAutoCreatedIncrease(const QString& productId, const QString& version,
                             const QString& target, const QString& keyId) override;
  void doCustomStringDataCollect(const QString& productId, const QString& version,
                                 const QString& target, const QString& value) override;

 private:
  OVHPNewDataRecord() = default;
  void count(const QString& productId, const QString& version, const QString& target,
             const QString& key, const QString& type);
};
