#include "ExtractDMG.h"

#include <QFile>
#include <QFileInfo>

#include "OVHPComm.h"

ExtractDMG::ExtractDMG(const QString& imagePath, std::function<void(ExtractDMG*)> result)
    : ExtractBase(imagePath), result_(std::move(result)) {
  setTargetPath(QFileInfo(imagePath).absolutePath() + QLatin1Char('/') + OVHPComm::createGUID());
}

ExtractDMG::~ExtractDMG() = default;

bool ExtractDMG::extract() { return startUnpack(ArchiveUnpacker::Kind::Image); }

void ExtractDMG::deliverResult() {
  // A copy: the caller may let go of the unpacker while it is called.
  const std::function<void(ExtractDMG*)> result = result_;
  if (result) result(this);
}

bool ExtractDMG::isUDIFImage(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() < 512) return false;
  if (!f.seek(f.size() - 512)) return false;
  return f.read(4) == QByteArrayLiteral("koly");
}
