/*
 * Holds the fixed table that links the different numbers and names of each upload service, and
 * answers lookups by one column with the whole row. The optional lookups share one template that
 * scans the table, while the lookup for success texts always yields a row. The four-character
 * helpers only pass codes on to the shared conversion functions.
 */
#include "ExportServiceTable.h"

#include "VuvavadorFunctions.h"

namespace {

// Row and upload type are different numberings: "yout" is row 0 but type 1, and "facb" is row 1
// but type 0. The order of the entries matters, because successServiceForUploadType() picks its
// fallback by index.
const std::array<ExportService, 3> kServices{{
    {"yout", 0, 1, "youtube", "YoutubeAuthorInfoKey", "Youtube", "YouTube",
     "Watch it on Youtube now", "The file has been successfully uploaded to Youtube."},
    {"facb", 1, 0, "facebook", "FacebookAuthorInfoKey", "Facebook", "Facebook",
     "Watch it on Facebook now", "The file has been successfully uploaded to Facebook."},
    {"vmeo", 2, 2, "vimeo", "VimeoAuthorInfoKey", "Vimeo", "Vimeo", "Watch it on Vimeo now",
     "The file has been successfully uploaded to Vimeo."},
}};

// Returns a copy of the first match. The copied text pointers stay valid because they point to
// string literals.
template <typename Match>
std::optional<ExportService> find(Match match) {
  for (const ExportService& service : kServices)
    if (match(service)) return service;
  return std::nullopt;
}

}  // namespace

const std::array<ExportService, 3>& ExportServiceTable::services() { return kServices; }

std::optional<ExportService> ExportServiceTable::forExportType(const QString& exportType) {
  // The comparison is exact and case-sensitive, so "YOUT" finds nothing.
  return find([&](const ExportService& s) { return exportType == QLatin1String(s.exportType); });
}

std::optional<ExportService> ExportServiceTable::forRow(int row) {
  return find([&](const ExportService& s) { return s.row == row; });
}

std::optional<ExportService> ExportServiceTable::forUploadType(int uploadType) {
  return find([&](const ExportService& s) { return s.uploadType == uploadType; });
}

std::optional<ExportService> ExportServiceTable::forTypeID(const QString& typeID) {
  return find([&](const ExportService& s) { return typeID == QLatin1String(s.typeID); });
}

const ExportService& ExportServiceTable::successServiceForUploadType(int uploadType) {
  for (const ExportService& service : kServices)
    if (service.uploadType == uploadType) return service;
  // Index 1 is the "facb" entry. Type 7 therefore gets that row here, while forUploadType(7) gives
  // nullopt.
  return kServices[1];
}

std::uint32_t ExportServiceTable::fourCharCode(const QString& code) {
  // The size counts UTF-16 units. An empty text and "youtube" both give the code of "none", while
  // "yout" is converted as it is.
  return StringToFourCC(code.size() == 4 ? code : QStringLiteral("none"));
}

QString ExportServiceTable::fourCharText(std::uint32_t code) { return FourCCToString(code); }
