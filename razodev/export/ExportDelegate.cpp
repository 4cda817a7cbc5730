#include "ExportDelegate.h"

#include "ExportServiceTable.h"

ExportDelegate::~ExportDelegate() = default;

int ExportDelegate::serviceForExportType(const QString& exportType) {
  // The catalogue numbers its social-network formats by the service's row;
  // everything but Facebook and Vimeo takes the first one.
  const std::optional<ExportService> service = ExportServiceTable::forExportType(exportType);
  return service ? service->row : 0;
}
