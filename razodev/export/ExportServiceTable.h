#pragma once
// The one table of the three video-sharing services: how the export window,
// the conversion list's catalogue, the upload bridge and the sharing script
// number and name each of them. Every place that turns one numbering into
// another asks this table.
//
//   export  row  upload type  script    account key            typeID    link text / success text
//   "yout"  0    1            youtube   YoutubeAuthorInfoKey   Youtube   "Watch it on Youtube now"
//   "facb"  1    0            facebook  FacebookAuthorInfoKey  Facebook  "Watch it on Facebook now"
//   "vmeo"  2    2            vimeo     VimeoAuthorInfoKey     Vimeo     "Watch it on Vimeo now"
//
// "row" is the service's row in the export window's table, its index in the
// upload menu and its social-network number in the format catalogue.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

struct ExportService {
  const char* exportType;   // four-character export-type code
  int row;                  // table row, menu index, catalogue number
  int uploadType;           // the bridge's and the sharing framework's type
  const char* scriptName;   // the sharing script's service name
  const char* accountKey;   // where the bridge keeps the signed-in account
  const char* typeID;       // "typeID" of the Info.plist "UploadAccount" entries
  const char* displayName;  // table row and page tip (translated)
  const char* watchTitle;   // text of the link after a successful upload
  const char* successText;  // text of the congratulation alert
};

class ExportServiceTable {
 public:
  static const std::array<ExportService, 3>& services();

  // nullopt for anything not in the table (e.g. "none").
  static std::optional<ExportService> forExportType(const QString& exportType);
  static std::optional<ExportService> forRow(int row);
  static std::optional<ExportService> forUploadType(int uploadType);
  static std::optional<ExportService> forTypeID(const QString& typeID);

  // The service whose success texts follow an upload of `uploadType`: the
  // Facebook row for every type not in the table.
  static const ExportService& successServiceForUploadType(int uploadType);

  // The four-character code as a 32-bit integer, first character in the
  // most significant byte ("none" for a text that is not four characters).
  static std::uint32_t fourCharCode(const QString& code);
  static QString fourCharText(std::uint32_t code);
};
