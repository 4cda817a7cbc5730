#pragma once
// One pending write of the usage records: a counter document (type 2) or a
// text buffer (any other type; the records use 1) and the file it goes to.
//
// The entry holds the document or buffer itself, not a copy: QDomDocument is
// a shared handle, and the buffer is shared through its pointer, so an edit
// made by a record after the entry was queued is part of the entry.

#include <QDomDocument>
#include <QString>
#include <memory>

class OVHPFileToSave {
 public:
  static constexpr int kXmlType = 2;
  static constexpr int kTextType = 1;

  // The same as OVHPFileToSave(QString(), kXmlType, nullptr, QDomDocument()).
  OVHPFileToSave();
  OVHPFileToSave(const QString& filePath, int fileType, std::shared_ptr<QString> txtData,
                 const QDomDocument& xmlDoc);

  int fileType() const { return fileType_; }
  void setFileType(int type) { fileType_ = type; }
  const QString& filePath() const { return filePath_; }
  void setFilePath(const QString& path) { filePath_ = path; }
  // The text buffer (nullptr when there is none).
  const std::shared_ptr<QString>& txtData() const { return txtData_; }
  void setTxtData(std::shared_ptr<QString> data) { txtData_ = std::move(data); }
  // The counter document (null when there is none).
  const QDomDocument& xmlDoc() const { return xmlDoc_; }
  void setXmlDoc(const QDomDocument& doc) { xmlDoc_ = doc; }

  bool isXml() const { return fileType_ == kXmlType; }

 private:
  int fileType_ = kXmlType;
  QString filePath_;
  std::shared_ptr<QString> txtData_;
  QDomDocument xmlDoc_;
};
