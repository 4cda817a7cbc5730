#include "ExportDelegate.h"

ExportDelegate::~ExportDelegate() = default;

int ExportDelegate::serviceForExportType(const QString& exportType) {
  if (exportType == QLatin1String(kExportTypeFacebook)) return 1;
  if (exportType == QLatin1String(kExportTypeVimeo)) return 2;
  return 0;
}
