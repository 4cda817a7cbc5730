#pragma once
// Usage records of the client products: counters in one XML file per day and
// custom strings in one text file per day and target, in the product folder
// "<current room>/<product id>/<version>" (see OVHPProductInfoManager).
//
// Edits stay in the shared autosave queue until its next write pass; the
// first event of a file after a pass reads the file, every further one edits
// the queued document or buffer (no disk access). Values that cannot be
// stored are dropped silently: nothing is reported to the client.
//
// Names from the client are checked before they touch a file: a product id,
// version or custom-string target that is not a plain folder name, or any
// text that an XML document cannot hold, drops the value. The two layouts
// (OVHPOldDataRecord, OVHPNewDataRecord) add their own rules for keys.
//
// Main thread only.

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <memory>

class OVHPDataAutoSaveQueue;
class OVHPProductInfoManager;

class OVHPBaseDataRecord {
 public:
  virtual ~OVHPBaseDataRecord() = default;
  OVHPBaseDataRecord(const OVHPBaseDataRecord&) = delete;
  OVHPBaseDataRecord& operator=(const OVHPBaseDataRecord&) = delete;

  // One more use of the key as a common counter.
  virtual void doCommIncrease(const QString& productId, const QString& version,
                              const QString& target, const QString& keyID);
  // One more use of the key as an auto-created counter of the target.
  virtual void doAutoCreatedIncrease(const QString& productId, const QString& version,
                                     const QString& target, const QString& keyId);
  // One line for the target's text file of the day; an empty value adds nothing.
  virtual void doCustomStringDataCollect(const QString& productId, const QString& version,
                                         const QString& target, const QString& value);

  // The path of today's text file in the folder ("<stamp>.txt"), created
  // empty when missing.
  QString createCurrentDateTxtFile(const QString& folder);
  // Puts the value into the pending buffer of that text file: after the
  // queued buffer's text (with "\n" between), or as a new queued buffer.
  void appendStringToData(const QString& filePath, const QString& appendSting);
  // Makes xmlDoc() the queued document of that file, else the document read
  // from disk; false (and a null document) when neither is there.
  bool LoadXmlFile(const QString& filePath);

  // Whether the user takes part in the improvement programme
  // ("OVHPParticipatePlan", on until chosen): while not, nothing is recorded
  // and nothing is sent.
  static bool isCollecting();

  const QDomDocument& xmlDoc() const { return xmlDoc_; }
  const std::shared_ptr<QString>& txtData() const { return txtData_; }
  OVHPDataAutoSaveQueue& dataAutoSaveQueue() const { return dataAutoSaveQueue_; }
  OVHPProductInfoManager& productInfoMgr() const { return productInfoMgr_; }

 protected:
  OVHPBaseDataRecord();

  // Product id and version usable as folder names and as XML text.
  static bool acceptProduct(const QString& productId, const QString& version);
  // Makes today's counter document of the product version current: folders
  // and "head.xml" (with xmlVersion, null for none) made when missing, the
  // document loaded. The path of the day file, or null when the count must
  // be dropped. While the day file is queued, nothing on disk is looked at.
  QString openCounterDocument(const QString& productId, const QString& version,
                              const QString& xmlVersion);
  // Queues the current document for its day file (nothing when it is queued).
  void queueCounterDocument(const QString& dayFile);
  // The shared custom-string steps.
  void recordCustomString(const QString& productId, const QString& version, const QString& target,
                          const QString& value, const QString& xmlVersion);

  // One more for the counter element: its text read as an integer, plus one.
  static void increment(QDomElement& element);
  // Replaces the element's content by the text.
  static void setElementText(QDomElement& element, const QString& text);
  // A new element with the text "1", appended to the parent.
  static QDomElement appendFirstCount(QDomDocument& doc, QDomElement& parent,
                                      const QString& tagName);

  QDomDocument xmlDoc_;
  std::shared_ptr<QString> txtData_;
  OVHPDataAutoSaveQueue& dataAutoSaveQueue_;
  OVHPProductInfoManager& productInfoMgr_;
};
