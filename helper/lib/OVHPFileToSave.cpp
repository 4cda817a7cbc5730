#include "OVHPFileToSave.h"

OVHPFileToSave::OVHPFileToSave() : OVHPFileToSave(QString(), kXmlType, nullptr, QDomDocument()) {}

OVHPFileToSave::OVHPFileToSave(const QString& filePath, int fileType,
                               std::shared_ptr<QString> txtData, const QDomDocument& xmlDoc)
    : fileType_(fileType), filePath_(filePath), txtData_(std::move(txtData)), xmlDoc_(xmlDoc) {}
